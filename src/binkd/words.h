// The words of one line of binkd's configuration, split the way binkd splits them:
// blanks (space, tab, CR, LF) part words; a word that starts with "#" begins a comment
// that runs to the end of the line; a double quote, anywhere, toggles quoting (blanks
// inside quotes belong to the word, the quotes themselves to nothing); a backslash
// escapes the next character (\a \b \f \n \r \t \E as in C, \ooo octal, \xhh
// hexadecimal, any other character itself), so a DOS path is written "d:\\fido"; and
// "%NAME%" is the environment variable NAME (looked up in upper case, empty when unset),
// "%%" a percent sign. No line continues on the next.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace tolvane {

// The most words binkd takes from a line; any further ones are not read.
inline constexpr std::size_t kMaxBinkdWords = 64;

// `line` as binkd reads it, its line end included; it ends at a NUL byte as binkd's
// reading does.
[[nodiscard]] std::vector<std::string> BinkdWords(std::string_view line, const Environment& env);

}  // namespace tolvane
