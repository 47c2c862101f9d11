#include "app/options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/version.h"

namespace tolvane {
namespace {

enum OptionId : int { kHelpOption = 1000, kVersionOption, kFirstOutputOption };

// The outputs beside the bulletins, each an option that takes a path: one more output is
// one more entry, with its lines of the help.
struct OutputOption {
  const char* Name;
  OutputRequest::Format Kind;
  std::string_view Help;
};
constexpr std::array<OutputOption, 3> kOutputOptions = {{
    {"json", OutputRequest::Format::kJson,
     "  --json PATH  also write the queue as JSON to PATH (a host path), together\n"
     "               with the bulletins and after them; a device, fifo or pipe\n"
     "               (/dev/stdout) is written into; - writes it to standard output,\n"
     "               and the messages go to standard error\n"},
    {"html", OutputRequest::Format::kHtml,
     "  --html PATH  also write the queue as a web page (HTML) to PATH, as --json does\n"
     "               the JSON; the two may be given together\n"},
    {"metrics", OutputRequest::Format::kMetrics,
     "  --metrics PATH  also write the queue in Prometheus's text format to PATH, as\n"
     "               --json does the JSON: each destination's bytes, files, wait,\n"
     "               busy and hold, the totals, the run's time; for the node\n"
     "               exporter's textfile folder, on Debian\n"
     "               /var/lib/prometheus/node-exporter/tolvane.prom\n"},
}};

constexpr std::array<struct option, 3 + kOutputOptions.size()> kLongOptions = [] {
  std::array<struct option, 3 + kOutputOptions.size()> options = {{
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersionOption},
  }};
  for (std::size_t i = 0; i < kOutputOptions.size(); ++i) {
    options.at(2 + i) = {kOutputOptions.at(i).Name, required_argument, nullptr,
                         kFirstOutputOption + static_cast<int>(i)};
  }
  options.back() = {nullptr, 0, nullptr, 0};
  return options;
}();

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// Whether `word` is `--name`, or `--name=` and a value.
bool Spells(std::string_view word, std::string_view name) {
  if (!word.starts_with("--") || !word.substr(2).starts_with(name)) return false;
  const std::string_view rest = word.substr(2 + name.size());
  return rest.empty() || rest.front() == '=';
}

// The long option that `id` stands for.
const struct option* OptionOf(int id) {
  for (const struct option& option : kLongOptions) {
    if (option.name != nullptr && option.val == id) return &option;
  }
  return nullptr;
}

// Whether `word` is an option of this program as it is written.
bool IsOptionWord(std::string_view word) {
  return std::ranges::any_of(kLongOptions, [word](const struct option& option) {
    return option.name != nullptr && Spells(word, option.name);
  });
}

// The output option `id` stands for, when it is one.
const OutputOption* OutputOf(int id) {
  const int index = id - kFirstOutputOption;
  if (index < 0 || static_cast<std::size_t>(index) >= kOutputOptions.size()) return nullptr;
  return &kOutputOptions.at(static_cast<std::size_t>(index));
}

// Empty, or why `path` cannot be the path of `option`. A path in the next word that looks
// like an option is far more likely a forgotten path than a file's name (`--json --html
// x.html`); such a name is given in the same word, `--json=--name`, or as `./--name`.
std::string PathRefusal(const std::string& option, const char* path, bool same_word) {
  const std::string_view value = path == nullptr ? "" : path;
  if (value.empty()) return "option " + Quoted(option) + " needs a path, or - for standard output";
  if (same_word || !value.starts_with('-') || value == "-") return {};
  if (IsOptionWord(value)) {
    return "option " + Quoted(option) + " needs a path, not the option " + Quoted(value);
  }
  return "option " + Quoted(option) + " needs a path, not " + Quoted(value) +
         "; a path that begins with - is written " + Quoted(option + "=" + std::string(value));
}

// Empty, or what is wrong with the output the option names.
std::string TakeOutput(const OutputOption& output, const char* path, bool same_word,
                       Options& options) {
  const std::string option = std::string("--") + output.Name;
  std::string refusal = PathRefusal(option, path, same_word);
  if (!refusal.empty()) return refusal;
  for (const OutputRequest& taken : options.Outputs) {
    if (taken.Option == option) return "option " + Quoted(option) + " is given twice";
    if (taken.Path == "-" && std::string_view(path) == "-") {
      return "options " + Quoted(taken.Option) + " and " + Quoted(option) +
             " both name standard output";
    }
  }
  options.Outputs.push_back({output.Kind, option, path});
  return {};
}

// Empty, or what is wrong with the option getopt_long returned as `id` for `word`. An
// abbreviation is refused: it would change its meaning when an option is added.
std::string TakeOption(int id, std::string_view word, Options& options) {
  const int named = id == ':' ? optopt : id;
  const struct option* option = id == '?' ? nullptr : OptionOf(named);
  if (option == nullptr || !Spells(word, option->name)) return "unknown option " + Quoted(word);
  if (named == kHelpOption) {
    options.Do = Options::Action::kHelp;
  } else if (named == kVersionOption) {
    if (options.Do != Options::Action::kHelp) options.Do = Options::Action::kVersion;
  } else if (const OutputOption* output = OutputOf(named); output != nullptr) {
    return TakeOutput(*output, id == ':' ? nullptr : optarg,
                      word.find('=') != std::string_view::npos, options);
  }
  return {};
}

// The help around the lines of the outputs.
constexpr std::string_view kHelpIntro =
    "\n"
    "Reports what is waiting in a D'Bridge mailer's outbound queue: lists its Xmail\n"
    "and netmail packet outbound directories and writes the bulletins Tolvane.Asc\n"
    "(code page 437 text) and Tolvane.Ans (ANSI colour) for a BBS. With BSO lines it\n"
    "also reads, or reads instead, the BinkleyTerm-style outbound of binkd, husky,\n"
    "qico and bforce: flow files, packets, requests and the busy, hold and try files.\n"
    "\n"
    "Options:\n";
constexpr std::string_view kHelpRest =
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Options are written in full. A path is the next word or follows = (--json=PATH);\n"
    "one that begins with - is given after = or as ./-NAME, and - alone is standard\n"
    "output. No other argument is taken, before -- or after it.\n"
    "\n"
    "Environment:\n"
    "  TOL                  the configuration file (default: TOLVANE.CFG here)\n"
    "  TOLVANE_DRIVE_A..Z   the host directory that stands for a DOS drive letter\n"
    "  TZ                   local time for file dates and the report's date\n"
    "  NO_COLOR             when set and not empty, the screen is drawn without colour\n"
    "  TERM                 the terminal; without a usable one, plain lines are written\n"
    "\n"
    "Files:\n"
    "  TOLVANE.CFG          MYZONE, MYNET, MYNODE, MYPOINT, TOLX, TOLP, OUTDIR, and\n"
    "                       BSO [zone] <path> once per BSO base; BINKD <path> reads\n"
    "                       binkd's outbounds and file boxes (with either, TOLX and\n"
    "                       TOLP may be left out); NODELIST and POINTLIST name the\n"
    "                       lists whose names --json, --html and --metrics show,\n"
    "                       STALE the days an item may wait before its destination\n"
    "                       is not collecting (14)\n"
    "  Tolvane.Asc, Tolvane.Ans in OUTDIR (or the current directory), replaced whole\n"
    "                       through .Tolvane.Asc.*.tmp and .Tolvane.Ans.*.tmp\n"
    "\n"
    "Exit status:\n"
    "  0 bulletins written; 1 configuration error or queue table full (512 files);\n"
    "  3 an outbound directory or BSO base cannot be listed; 2-162 the DOS error of a\n"
    "  failed file operation (101: a full disk); 203 out of memory; 255 Ctrl-C;\n"
    "  64 an unknown or refused argument.\n"
    "\n"
    "The manual: man tolvane\n";

}  // namespace

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  optind = 0;  // from the start, whatever parsed before
  opterr = 0;  // the messages are this program's own
  for (;;) {
    // With no short options and no reordering, each option starts at the word getopt_long
    // reads next; 0 asks it to start over at word 1.
    const int at = optind == 0 ? 1 : optind;
    // "+": stop at the first word that is no option; "-" alone is no option either.
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread
    const int id = getopt_long(argc, argv, "+:", kLongOptions.data(), nullptr);
    if (id == -1) break;
    options.Error = TakeOption(id, argv[at], options);
    if (!options.Error.empty()) {
      options.Do = Options::Action::kUsageError;
      return options;
    }
  }
  // "--" ends the options; this program takes no other argument, after it or without it.
  if (optind < argc) {
    options.Do = Options::Action::kUsageError;
    options.Error = "unexpected argument " + Quoted(argv[optind]);
  }
  return options;
}

std::string UsageLine() {
  std::string usage = "Usage: tolvane";
  for (const OutputOption& output : kOutputOptions) {
    usage += " [--";
    usage += output.Name;
    usage += " PATH]";
  }
  return usage + " [--help] [--version]\n";
}

std::string VersionText() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

std::string HelpText() {
  std::string help = UsageLine();
  std::size_t size = help.size() + kHelpIntro.size() + kHelpRest.size();
  for (const OutputOption& output : kOutputOptions) size += output.Help.size();
  // Grown once: the help is answered even when little memory is left.
  help.reserve(size);
  help += kHelpIntro;
  for (const OutputOption& output : kOutputOptions) help += output.Help;
  help += kHelpRest;
  return help;
}

}  // namespace tolvane
