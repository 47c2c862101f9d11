#include "platform/terminfo.h"

#include <unistd.h>

// terminfo's header defines a macro for every capability name; keep it to this file.
#include <term.h>

namespace tolvane {
namespace {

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

TerminalCaps ReadCaps(bool colour) {
  TerminalCaps caps;
  caps.CursorAddress = StringCapability("cup");
  caps.ExitAttributes = StringCapability("sgr0");
  caps.EnterBlink = StringCapability("blink");
  caps.Foreground = StringCapability("setaf");
  caps.Background = StringCapability("setab");
  caps.HideCursor = StringCapability("civis");
  caps.ShowCursor = StringCapability("cnorm");
  caps.EnterScreen = StringCapability("smcup");
  caps.LeaveScreen = StringCapability("rmcup");
  caps.ClearScreen = StringCapability("clear");
  caps.Bell = StringCapability("bel");
  const int colours = tigetnum("colors");
  const bool has_colour = colours >= 8 && !caps.Foreground.empty() && !caps.Background.empty();
  caps.Colours = colour && has_colour ? colours : 0;
  return caps;
}

}  // namespace

std::optional<TerminalCaps> LoadTerminalCaps(bool colour) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != 0) return std::nullopt;  // 0: OK
  TerminalCaps caps = ReadCaps(colour);
  del_curterm(cur_term);
  if (caps.CursorAddress.empty()) return std::nullopt;
  return caps;
}

std::string ExpandCapability(const std::string& capability, int p1, int p2) {
  if (capability.empty()) return {};
  const char* text = tiparm(capability.c_str(), p1, p2);
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace tolvane
