// Report texts in tests: expected lines written as they look, and files split into lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvane::testing {

// The box characters in UTF-8 become their code page 437 bytes.
std::string ToCp437(std::string_view utf8);
// The lines of a report file, split at CR LF; the last one has no line end.
std::vector<std::string> SplitReportLines(const std::string& text);
// SplitReportLines with the run's date and time, which end the system line (the fourth),
// written as "Ddd DD-Mmm-YYYY hh:mm": reports of runs in different minutes compare equal,
// and an expected report shows where the time stands.
std::vector<std::string> SplitReportLinesAtAnyTime(const std::string& text);
// The three base-36 digits of n (0 to 46655), as outbound file names hold them.
std::string Base36Text(int n);

}  // namespace tolvane::testing
