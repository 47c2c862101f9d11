#include "support/report_text.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace tolvane::testing {

std::string ToCp437(std::string_view utf8) {
  static constexpr std::array<std::pair<std::string_view, char>, 7> kBoxes = {{
      {"│", '\xB3'},
      {"─", '\xC4'},
      {"┌", '\xDA'},
      {"┐", '\xBF'},
      {"└", '\xC0'},
      {"┘", '\xD9'},
      {"═", '\xCD'},
  }};
  std::string out;
  while (!utf8.empty()) {
    if (static_cast<unsigned char>(utf8.front()) < 0x80) {
      out.push_back(utf8.front());
      utf8.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const auto& [glyph, byte] : kBoxes) {
      if (utf8.starts_with(glyph)) {
        out.push_back(byte);
        utf8.remove_prefix(glyph.size());
        known = true;
        break;
      }
    }
    if (!known) throw std::invalid_argument("no code page 437 byte for this text");
  }
  return out;
}

std::vector<std::string> SplitReportLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitReportLinesAtAnyTime(const std::string& text) {
  constexpr std::string_view kAnyTime = "Ddd DD-Mmm-YYYY hh:mm";
  std::vector<std::string> lines = SplitReportLines(text);
  if (lines.size() > 3 && lines[3].size() >= kAnyTime.size()) {
    lines[3].replace(lines[3].size() - kAnyTime.size(), kAnyTime.size(), kAnyTime);
  }
  return lines;
}

std::string Base36Text(int n) {
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(3, '0');
  for (int i = 2; i >= 0; --i, n /= 36) {
    text[static_cast<std::size_t>(i)] = kDigits[static_cast<std::size_t>(n % 36)];
  }
  return text;
}

}  // namespace tolvane::testing
