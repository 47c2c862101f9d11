// The queue as a web page (--html): what the ANSI bulletin shows, as an HTML table in its
// colours, and what the bulletin has no room for: each destination's files, its oldest
// one and how long that has waited. One self-contained HTML5 page in UTF-8: no script,
// nothing fetched, readable on a phone and printable.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_sink.h"
#include "platform/clock.h"
#include "queue/view.h"

namespace tolvane {

// A colour of the page's text and lines: the DOS colour the ANSI bulletin shows in its
// place (a bright one: the bulletin turns bold on after its first line and never off),
// and the one the page shows, lighter where the DOS one is too faint on black to read.
struct PageColour {
  std::string_view Name;  // the style sheet's name for it
  std::uint32_t Dos = 0;  // 0xRRGGBB
  std::uint32_t Shown = 0;
};

inline constexpr std::uint32_t kPageBackground = 0x000000;
inline constexpr std::array<PageColour, 7> kPageColours = {{
    {"white", 0xFFFFFF, 0xFFFFFF},
    {"light-green", 0x55FF55, 0x55FF55},
    {"light-cyan", 0x55FFFF, 0x55FFFF},
    {"light-red", 0xFF5555, 0xFF5555},
    {"yellow", 0xFFFF55, 0xFFFF55},
    {"light-magenta", 0xFF55FF, 0xFF55FF},
    {"light-blue", 0x5555FF, 0x6666FF},  // the boxes' lines: 4.1:1 on black, 4.9:1 lighter
}};

// The view as a page, written as it is made: the bulletin's table under the view's title,
// the time of the run shown as the bulletins show theirs, and with mailer states a State
// column ("busy since 18-Nov-2024 09:30, on hold until 19-Nov-2024 10:00, 3 failed
// tries"; empty when nothing is said). Gives 0, or the errno value of a failed read of the items.
int WriteQueuePage(const QueueView& view, ByteSink& sink);

// How long a file has waited, in words: "less than a minute", "5 minutes", "1 hour",
// "3 days" (whole units, the largest that fits).
[[nodiscard]] std::string WaitingText(std::int64_t seconds);

// Text as HTML text or attribute value, every character shown and none acting on what
// reads the page: & < > " ' as character references; control characters (C0, DEL, C1)
// as the code page 437 characters of their codes (ESC as the arrow U+2190); characters that
// reorder text or end a line (bidirectional controls, U+2028, U+2029) as their code,
// "<U+202E>". Text that is not valid UTF-8 shows each byte as its code page 437 character.
[[nodiscard]] std::string HtmlEscaped(std::string_view text);

}  // namespace tolvane
