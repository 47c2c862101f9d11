#include "app/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tolvane {
namespace {

Options Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tolvane");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return ParseOptions(static_cast<int>(words.size()), argv.data());
}

constexpr const char* kJsonNeedsPath = "option '--json' needs a path, or - for standard output";
constexpr const char* kHtmlNeedsPath = "option '--html' needs a path, or - for standard output";

TEST(OptionsTest, EachArgumentAsksForWhatItNames) {
  using Action = Options::Action;
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::string error;
    std::string json = "";
    std::string html = "";
  };
  for (const Case& c : {
           Case{{}, Action::kRun, ""},
           Case{{"--"}, Action::kRun, ""},
           Case{{"--help"}, Action::kHelp, ""},
           Case{{"--version"}, Action::kVersion, ""},
           Case{{"--version", "--help"}, Action::kHelp, ""},
           // Abbreviations would change their meaning with each option added.
           Case{{"--vers"}, Action::kUsageError, "unknown option '--vers'"},
           Case{{"--h"}, Action::kUsageError, "unknown option '--h'"},
           Case{{"--js"}, Action::kUsageError, "unknown option '--js'"},
           Case{{"--json=-", "--js", "-"}, Action::kUsageError, "unknown option '--js'"},
           Case{{"-json", "x"}, Action::kUsageError, "unknown option '-json'"},
           Case{{"--colour"}, Action::kUsageError, "unknown option '--colour'"},
           Case{{"--help=yes"}, Action::kUsageError, "unknown option '--help=yes'"},
           Case{{"-h"}, Action::kUsageError, "unknown option '-h'"},
           Case{{"TOLVANE.CFG"}, Action::kUsageError, "unexpected argument 'TOLVANE.CFG'"},
           Case{{"--help", "x"}, Action::kUsageError, "unexpected argument 'x'"},
           Case{{"--", "--help"}, Action::kUsageError, "unexpected argument '--help'"},
           Case{{"--json", "/srv/www/queue.json"}, Action::kRun, "", "/srv/www/queue.json"},
           Case{{"--json=-"}, Action::kRun, "", "-"},
           Case{{"--json", "-", "--version"}, Action::kVersion, "", "-"},
           Case{{"--json"}, Action::kUsageError, kJsonNeedsPath},
           Case{{"--json="}, Action::kUsageError, kJsonNeedsPath},
           Case{{"--json", "a", "--json", "b"},
                Action::kUsageError,
                "option '--json' is given twice"},
           // A path in the next word that looks like an option is a forgotten path; a file
           // of such a name is given after "=" or as "./--name".
           Case{{"--json", "--html", "x.html"},
                Action::kUsageError,
                "option '--json' needs a path, not the option '--html'"},
           Case{{"--html", "--json=q.json"},
                Action::kUsageError,
                "option '--html' needs a path, not the option '--json=q.json'"},
           Case{{"--json", "--help"},
                Action::kUsageError,
                "option '--json' needs a path, not the option '--help'"},
           Case{{"--json", "--"},
                Action::kUsageError,
                "option '--json' needs a path, not '--'; a path that begins with - is written "
                "'--json=--'"},
           Case{{"--html", "-x"},
                Action::kUsageError,
                "option '--html' needs a path, not '-x'; a path that begins with - is written "
                "'--html=-x'"},
           Case{{"--json=--html", "--html", "./--json"}, Action::kRun, "", "--html", "./--json"},
           Case{{"--html", "-", "--json", "q.json"}, Action::kRun, "", "q.json", "-"},
           Case{{"--html=/srv/www/queue.html"}, Action::kRun, "", "", "/srv/www/queue.html"},
           Case{{"--html"}, Action::kUsageError, kHtmlNeedsPath},
           Case{{"--json", "q.json", "--html="}, Action::kUsageError, kHtmlNeedsPath},
           Case{{"--html", "a", "--html", "a"},
                Action::kUsageError,
                "option '--html' is given twice"},
           Case{{"--json", "-", "--html", "-"},
                Action::kUsageError,
                "options '--json' and '--html' both name standard output"},
       }) {
    const Options options = Parse(c.words);
    const std::string shown = c.words.empty() ? "(none)" : c.words.front();
    EXPECT_EQ(options.Do, c.action) << shown;
    EXPECT_EQ(options.Error, c.error) << shown;
    if (c.action != Action::kUsageError) {
      const auto path_of = [&options](OutputRequest::Format kind) {
        for (const OutputRequest& output : options.Outputs) {
          if (output.Kind == kind) return output.Path;
        }
        return std::string();
      };
      EXPECT_EQ(path_of(OutputRequest::Format::kJson), c.json) << shown;
      EXPECT_EQ(path_of(OutputRequest::Format::kHtml), c.html) << shown;
      EXPECT_EQ(options.Outputs.size(), (c.json.empty() ? 0U : 1U) + (c.html.empty() ? 0U : 1U))
          << shown;
    }
  }
}

// A row of the README's exit-code table: its codes (none for a row such as "the DOS error
// number") and its cause.
struct ExitCodeRow {
  std::vector<int> Codes;
  std::string Code;
  std::string Cause;
};

std::vector<int> NumbersIn(const std::string& text) {
  std::vector<int> numbers;
  const std::regex number(R"(\d+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi(it->str()));
  }
  return numbers;
}

std::vector<ExitCodeRow> ReadmeExitCodes() {
  std::ifstream readme(std::string(TOLVANE_SOURCE_DIR) + "/README.md");
  std::vector<ExitCodeRow> rows;
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) in_section = line == "## Output and exit codes";
    const std::regex row(R"(^\| ([^|]+) \| (.+) \|$)");
    std::smatch cells;
    if (!in_section || !std::regex_match(line, cells, row) || cells[1] == "exit code") continue;
    const bool numbers_only = std::regex_match(cells[1].str(), std::regex(R"(\d+(, \d+)*)"));
    rows.push_back({numbers_only ? NumbersIn(cells[1]) : std::vector<int>{}, cells[1], cells[2]});
  }
  return rows;
}

// One code or range of the help's "Exit status" block and what it says of it.
struct HelpExitCode {
  int Low = 0;
  int High = 0;
  std::string Meaning;
};

std::vector<HelpExitCode> HelpExitCodes(const std::string& help) {
  const std::size_t start = help.find("Exit status:\n");
  const std::size_t end = help.find("\n\n", start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::istringstream block(help.substr(start + 13, end - start - 13));
  std::string text;
  for (std::string word; block >> word;) text += (text.empty() ? "" : " ") + word;
  std::vector<HelpExitCode> codes;
  const std::regex entry(R"(\s*(\d+)(?:-(\d+))? ([^;]*[^;.])[;.]?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
       it != std::sregex_iterator(); ++it) {
    const int low = std::stoi((*it)[1]);
    codes.push_back({low, (*it)[2].matched ? std::stoi((*it)[2]) : low, (*it)[3]});
  }
  return codes;
}

// Whether two descriptions have a word of four letters or more in common.
bool ShareAWord(const std::string& one, const std::string& other) {
  const auto words = [](const std::string& text) {
    std::set<std::string> found;
    std::string word;
    for (const char c : text + " ") {
      if (std::isalpha(static_cast<unsigned char>(c)) != 0) {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else {
        if (word.size() >= 4) found.insert(word);
        word.clear();
      }
    }
    return found;
  };
  const std::set<std::string> theirs = words(other);
  for (const std::string& word : words(one)) {
    if (theirs.contains(word)) return true;
  }
  return false;
}

// --help lists the exit codes of the README's table, the README being the truth: every code
// of the table, and nothing it does not say, each with the meaning the table gives it (and
// the numbers in it, such as the size of the queue table).
TEST(OptionsTest, TheHelpListsTheExitCodesOfTheReadme) {
  const std::vector<ExitCodeRow> rows = ReadmeExitCodes();
  ASSERT_GE(rows.size(), 8U);
  const testing::TemporaryDirectory temp;
  const testing::ChildResult help =
      testing::RunChild({{TOLVANE_BINARY, "--help"}, {}, temp.Path()});
  ASSERT_EQ(help.ExitCode, 0);
  const std::vector<HelpExitCode> listed = HelpExitCodes(help.Out);
  ASSERT_GE(listed.size(), 6U) << help.Out;

  const auto matches = [&](int code, const std::string& meaning) {
    for (const ExitCodeRow& row : rows) {
      const bool has_code = std::find(row.Codes.begin(), row.Codes.end(), code) != row.Codes.end();
      if (!has_code || !ShareAWord(meaning, row.Cause)) continue;
      bool numbers_agree = true;
      for (const int number : NumbersIn(meaning)) {
        numbers_agree = numbers_agree && (NumbersIn(row.Cause) == std::vector<int>{number});
      }
      if (numbers_agree) return true;
    }
    return false;
  };
  for (const HelpExitCode& code : listed) {
    if (code.Low != code.High) {  // a range: a row of the table without a number of its own
      bool described = false;
      for (const ExitCodeRow& row : rows) {
        described = described || (row.Codes.empty() && ShareAWord(code.Meaning, row.Code));
      }
      EXPECT_TRUE(described) << code.Low << "-" << code.High << " " << code.Meaning;
      // The codes named inside it, "(101: a full disk)".
      const std::regex named(R"(\((\d+): ([^)]*)\))");
      std::smatch inner;
      if (std::regex_search(code.Meaning, inner, named)) {
        EXPECT_TRUE(matches(std::stoi(inner[1]), inner[2])) << inner[0];
      }
    } else {
      // Without what the help puts in parentheses, unless it is the only number there.
      EXPECT_TRUE(matches(code.Low, code.Meaning)) << code.Low << " " << code.Meaning;
    }
  }
  // Every code of the table is listed: on its own, or in a range that says what it is.
  const auto without_notes = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"( ?\([^)]*\))"), "");
  };
  for (const ExitCodeRow& row : rows) {
    for (const int code : row.Codes) {
      bool listed_here = false;
      for (const HelpExitCode& entry : listed) {
        const bool alone = entry.Low == code && entry.High == code;
        const bool in_range = entry.Low < entry.High && entry.Low <= code && code <= entry.High &&
                              ShareAWord(without_notes(entry.Meaning), without_notes(row.Cause));
        listed_here = listed_here || alone || in_range;
      }
      EXPECT_TRUE(listed_here) << "exit code " << code << " (" << row.Cause << ")";
    }
  }
}

}  // namespace
}  // namespace tolvane
