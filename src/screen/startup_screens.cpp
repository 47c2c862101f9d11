#include "screen/startup_screens.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "screen/cp437.h"
#include "screen/screen_primitives.h"

namespace tolvane {
namespace {

constexpr std::string_view kVersion = "v1.00";
constexpr std::size_t kTitleLineLength = 76;
constexpr std::size_t kLogoLineCapacity = 70;
constexpr std::uint16_t kLogoStepMs = 100;

// Whole attribute bytes of the windows, all on a black background.
constexpr std::uint8_t kTitleBarTitleAttr = 0x0C;
constexpr std::uint8_t kTitleBarFrameAttr = 0x0A;
constexpr std::uint8_t kLogoTitleAttr = 0x0B;
constexpr std::uint8_t kLogoFrameAttr = 0x0E;
constexpr std::uint8_t kMessageAttr = 0x0A;

struct ArtLine {
  int Indent;
  std::string_view Art;  // UTF-8 here, code page 437 on the screen
};

// clang-format off
constexpr std::array<ArtLine, kLogoLineCount> kLogoArt = {{
    {1, ""},
    {3, "TOLVANE PROJECT ════════════════════════════════════"},
    {4, "▒ █████ ▄███▄ █     █   █ ▄███▄ ██  █ █████ ▓▒░░···"},
    {4, "▒   █   █   █ █     █   █ █   █ █ █ █ █     ▓▒▒░░░····"},
    {4, "▒   █   █   █ █     ▀▄ ▄▀ █████ █ █ █ ████  ▓▓▒▒▒░░░░····"},
    {4, "▒   █   █   █ █      █ █  █   █ █ █ █ █     ▓▒░·"},
    {4, "▒   █   ▀███▀ █████   ▀   █   █ █  ██ █████ ▓▓▒▒▒▒░░░░······"},
    {29, "·─═ FidoNet Outbound Report ═─·"},
    {1, ""},
}};
// clang-format on

constexpr std::string_view kMakerNotice =
    " The Tolvane Project - Free Software for FidoNet Sysops ";
constexpr std::string_view kMakerContact = "Reach the Tolvane Project by FidoNet netmail.";

}  // namespace

std::array<Text255, kLogoLineCount> LogoLines() {
  std::array<Text255, kLogoLineCount> lines;
  for (std::size_t i = 0; i < kLogoLineCount; ++i) {
    lines[i] = Spaces(static_cast<std::uint8_t>(kLogoArt[i].Indent));
    lines[i].Append(Utf8ToCp437(kLogoArt[i].Art));
    lines[i].Cut(kLogoLineCapacity);
  }
  return lines;
}

Text255 MakerNotice() {
  return Text255(kMakerNotice);
}
Text255 MakerContactLine() {
  return Text255(kMakerContact);
}

void QueryDesqview(Console& console, DesqviewInfo& info) {
  const DesqviewCheck check =
      console.Dv != nullptr ? console.Dv->InstallationCheck() : DesqviewCheck{};
  info = DesqviewInfo{check.Al, check.Bh, check.Bl};
  // Under DESQview console text goes through the video services, which it watches.
  console.DirectWrite = info.Status == 0xFF;
}

void ShowTitleWindow(Console& console, WindowStack& stack, const Text255& title) {
  OpenWindow(console, stack, 1, 1, 80, 3, Text255(), kTitleBarTitleAttr, kTitleBarFrameAttr);
  ClearTextWindow(console);
  MoveCursor(console, 1, 1);
  SetTextColor(console, kLightRed);
  WriteText(console, TitleLineText(title).View());
}

void RedrawTitleLine(Console& console, const Text255& title) {
  const ScreenState saved = SaveScreenState(console);
  SetTextWindow(console, 2, 2, 79, 2);
  // The last cell of the line keeps the attribute the window was cleared with: the title
  // never reaches it.
  const std::uint8_t blank = console.Grid.At(78, 1).Attr;
  PutChars(console, 1, 1, 78, ' ', blank);
  PutText(console, 1, 1, TitleLineText(title),
          static_cast<std::uint8_t>((blank & 0x70U) | kLightRed));
  RestoreScreenState(console, saved);
}

Text255 TitleLineText(const Text255& title) {
  Text255 line("\xFE ");
  line.Append(title.View());
  line.Append(" - ");
  line.Append(kVersion);
  line.Append(" ");
  line.Append(" \xFE");
  line.Cut(kTitleLineLength);
  Text255 shown = Spaces(static_cast<std::uint8_t>((kTitleLineLength - line.Size()) / 2));
  shown.Append(line.View());
  return shown;
}

void ShowLogoWindow(Console& console, WindowStack& stack) {
  const std::array<Text255, kLogoLineCount> lines = LogoLines();
  OpenWindow(console, stack, 6, 4, 75, 15, MakerNotice(), kLogoTitleAttr, kLogoFrameAttr);
  ClearTextWindow(console);
  SetTextColor(console, kWhite);
  MoveCursor(console, 1, 1);
  // One more line end than the interior has rows: the cursor ends on the bottom row.
  for (int i = 0; i < 11; ++i) WriteLineEnd(console);
  for (const Text255& line : lines) {
    WriteLine(console, line.View());
    DelayMs(console, kLogoStepMs);
  }
  SetTextColor(console, kLightMagenta);
  Text255 contact = Spaces(11);
  contact.Append(kMakerContact);
  contact.Append(Spaces(10).View());
  WriteText(console, contact.View());
}

void ShowMessageWindow(Console& console, WindowStack& stack, const DesqviewInfo& info) {
  OpenWindow(console, stack, 6, 17, 75, 24, Text255(), kMessageAttr, kMessageAttr);
  ClearTextWindow(console);
  MoveCursor(console, 1, 1);
  SetTextColor(console, kLightCyan);
  WriteLineEnd(console);
  if (info.Status == 0xFF) return;
  WriteText(console, " \xFE DESQview Version ");
  WriteNumber(console, info.Major);
  WriteText(console, ".");
  WriteNumber(console, info.Minor);
  WriteLine(console, " Detected");
}

}  // namespace tolvane
