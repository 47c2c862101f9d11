#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
           Case{{"--vers"}, Action::kVersion, ""},  // an unambiguous abbreviation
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
           Case{{"--json=-", "--js", "-"}, Action::kUsageError, "option '--json' is given twice"},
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

}  // namespace
}  // namespace tolvane
