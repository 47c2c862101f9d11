// What a run shows before it starts its work: the DESQview question, a title bar across
// the top, a logo window whose art rises line by line, and the message window that
// receives every later progress and failure message.
#pragma once

#include <array>
#include <cstdint>

#include "base/text255.h"
#include "screen/console.h"
#include "screen/window_stack.h"

namespace tolvane {

struct DesqviewInfo {
  std::uint8_t Status = 0xFF;  // 0xFF: absent; any other value: present
  std::uint8_t Major = 0;
  std::uint8_t Minor = 0;
};

// The maker's texts of the logo window.
inline constexpr std::size_t kLogoLineCount = 9;
[[nodiscard]] std::array<Text255, kLogoLineCount> LogoLines();
[[nodiscard]] Text255 MakerNotice();
[[nodiscard]] Text255 MakerContactLine();

// Sets DirectWrite from the answer: off under DESQview.
void QueryDesqview(Console& console, DesqviewInfo& info);
void ShowTitleWindow(Console& console, WindowStack& stack, const Text255& title);
// The title bar's line with another title, drawn in place as ShowTitleWindow draws it,
// whatever windows lie above; the console's window, cursor and colour stay.
void RedrawTitleLine(Console& console, const Text255& title);
// "■ <title> - v1.00  ■", centred in the title bar's 76 columns.
[[nodiscard]] Text255 TitleLineText(const Text255& title);
// Plays the rising logo: nine pauses of 100 ms.
void ShowLogoWindow(Console& console, WindowStack& stack);
// Leaves the message window current, in light cyan.
void ShowMessageWindow(Console& console, WindowStack& stack, const DesqviewInfo& info);

}  // namespace tolvane
