#include "platform/terminfo.h"

#include <unistd.h>

// terminfo's header defines a macro for every capability name; keep it to this file.
#include <term.h>

namespace tolvane {
namespace {

constexpr int kBrightColours = 16;
constexpr int kBaseColours = 8;

// Drops padding ("$<5>", "$<2*/>"): delays for terminals that need them are long gone,
// and the bytes would otherwise reach the screen.
std::string WithoutPadding(std::string text) {
  std::string::size_type start = 0;
  while ((start = text.find("$<", start)) != std::string::npos) {
    const std::string::size_type end = text.find('>', start);
    if (end == std::string::npos) break;
    text.erase(start, end - start + 1);
  }
  return text;
}

std::string StringCapability(const char* name) {
  const char* value = tigetstr(name);
  // -1 marks a name that is not a string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};  // NOLINT
  return WithoutPadding(value);
}

TerminfoStrings ReadStrings() {
  TerminfoStrings strings;
  strings.CursorAddress = StringCapability("cup");
  strings.ExitAttributes = StringCapability("sgr0");
  strings.EnterBlink = StringCapability("blink");
  strings.Foreground = StringCapability("setaf");
  strings.Background = StringCapability("setab");
  strings.HideCursor = StringCapability("civis");
  strings.ShowCursor = StringCapability("cnorm");
  strings.EnterScreen = StringCapability("smcup");
  strings.LeaveScreen = StringCapability("rmcup");
  strings.ClearScreen = StringCapability("clear");
  strings.Bell = StringCapability("bel");
  strings.Colours = tigetnum("colors");
  return strings;
}

std::string Expand(const std::string& capability, int p1, int p2 = 0) {
  if (capability.empty()) return {};
  const char* text = tiparm(capability.c_str(), p1, p2);
  return text != nullptr ? std::string(text) : std::string();
}

void ExpandColours(const TerminfoStrings& strings, TerminalCaps& caps) {
  for (int colour = 0; colour < kBaseColours; ++colour) {
    const auto i = static_cast<std::size_t>(colour);
    caps.Foreground.at(i) = Expand(strings.Foreground, colour);
    caps.Background.at(i) = Expand(strings.Background, colour);
    // Eight-colour descriptions have no bright colours; the aixterm codes are understood
    // by every terminal that has colour at all.
    caps.Foreground.at(i + kBaseColours) = strings.Colours >= kBrightColours
                                               ? Expand(strings.Foreground, colour + kBaseColours)
                                               : "\x1B[" + std::to_string(90 + colour) + "m";
  }
}

}  // namespace

TerminalCaps ExpandTerminalCaps(const TerminfoStrings& strings, bool colour, int grid_columns,
                                int grid_rows) {
  TerminalCaps caps;
  caps.Columns = grid_columns;
  caps.CursorAddress.reserve(static_cast<std::size_t>(grid_columns) *
                             static_cast<std::size_t>(grid_rows));
  for (int row = 0; row < grid_rows; ++row) {
    for (int column = 0; column < grid_columns; ++column) {
      caps.CursorAddress.push_back(Expand(strings.CursorAddress, row, column));
    }
  }
  caps.ExitAttributes = strings.ExitAttributes;
  caps.EnterBlink = strings.EnterBlink;
  caps.HideCursor = strings.HideCursor;
  caps.ShowCursor = strings.ShowCursor;
  caps.EnterScreen = strings.EnterScreen;
  caps.LeaveScreen = strings.LeaveScreen;
  caps.ClearScreen = strings.ClearScreen;
  caps.Bell = strings.Bell;
  caps.Colour = colour && strings.Colours >= kBaseColours && !strings.Foreground.empty() &&
                !strings.Background.empty();
  if (caps.Colour) ExpandColours(strings, caps);
  return caps;
}

std::optional<TerminalCaps> LoadTerminalCaps(bool colour, int grid_columns, int grid_rows) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return std::nullopt;  // 0: OK
  const TerminfoStrings strings = ReadStrings();
  TerminalCaps caps = ExpandTerminalCaps(strings, colour, grid_columns, grid_rows);
  del_curterm(cur_term);
  if (strings.CursorAddress.empty()) return std::nullopt;
  return caps;
}

}  // namespace tolvane
