#include "app/options.h"

#include <getopt.h>

#include <array>
#include <string_view>

#include "base/version.h"

namespace tolvane {
namespace {

enum OptionId : int { kHelpOption = 1000, kVersionOption, kFirstOutputOption };

// The outputs beside the bulletins, each an option that takes a path.
struct OutputOption {
  const char* Name;
  OutputRequest::Format Kind;
};
constexpr std::array<OutputOption, 2> kOutputOptions = {{
    {"json", OutputRequest::Format::kJson},
    {"html", OutputRequest::Format::kHtml},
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

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// The output option `id` stands for, when it is one.
const OutputOption* OutputOf(int id) {
  const int index = id - kFirstOutputOption;
  if (index < 0 || static_cast<std::size_t>(index) >= kOutputOptions.size()) return nullptr;
  return &kOutputOptions.at(static_cast<std::size_t>(index));
}

// Empty, or what is wrong with the output the option names.
std::string TakeOutput(const OutputOption& output, const char* path, Options& options) {
  const std::string option = std::string("--") + output.Name;
  if (path == nullptr || *path == '\0') {
    return "option " + Quoted(option) + " needs a path, or - for standard output";
  }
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

// The option that getopt_long passed over as unknown: a short option is named by optopt;
// a long one (optopt 0, or its id when it was given a value it takes none of) is the word
// it just passed.
std::string UnknownOption(char* argv[]) {
  const bool short_option = optopt > 0 && optopt < kHelpOption;
  return "unknown option " + Quoted(short_option ? std::string{'-', static_cast<char>(optopt)}
                                                 : std::string(argv[optind - 1]));
}

}  // namespace

Options ParseOptions(int argc, char* argv[]) {
  Options options;
  optind = 0;  // from the start, whatever parsed before
  opterr = 0;  // the messages are this program's own
  for (;;) {
    // "+": stop at the first word that is no option; "-" alone is no option either.
    // NOLINTNEXTLINE(concurrency-mt-unsafe): one thread
    const int id = getopt_long(argc, argv, "+:", kLongOptions.data(), nullptr);
    if (id == -1) break;
    const OutputOption* output = OutputOf(id == ':' ? optopt : id);
    if (id == kHelpOption) {
      options.Do = Options::Action::kHelp;
    } else if (id == kVersionOption) {
      if (options.Do != Options::Action::kHelp) options.Do = Options::Action::kVersion;
    } else {
      options.Error = output != nullptr ? TakeOutput(*output, id == ':' ? nullptr : optarg, options)
                                        : UnknownOption(argv);
    }
    if (!options.Error.empty()) {
      options.Do = Options::Action::kUsageError;
      return options;
    }
  }
  if (optind < argc) {
    options.Do = Options::Action::kUsageError;
    options.Error = "unexpected argument " + Quoted(argv[optind]);
  }
  return options;
}

std::string UsageLine() {
  return "Usage: tolvane [--json PATH] [--html PATH] [--help] [--version]\n";
}

std::string VersionText() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

std::string HelpText() {
  return UsageLine() +
         "\n"
         "Reports what is waiting in a D'Bridge mailer's outbound queue: lists its Xmail\n"
         "and netmail packet outbound directories and writes the bulletins Tolvane.Asc\n"
         "(code page 437 text) and Tolvane.Ans (ANSI colour) for a BBS. With BSO lines it\n"
         "also reads, or reads instead, the BinkleyTerm-style outbound of binkd, husky,\n"
         "qico and bforce: flow files, packets, requests and the busy, hold and try files.\n"
         "\n"
         "Options:\n"
         "  --json PATH  also write the queue as JSON to PATH (a host path), together\n"
         "               with the bulletins and after them; a device, fifo or pipe\n"
         "               (/dev/stdout) is written into; - writes it to standard output,\n"
         "               and the messages go to standard error\n"
         "  --html PATH  also write the queue as a web page (HTML) to PATH, as --json does\n"
         "               the JSON; the two may be given together\n"
         "  --help       show this help and exit\n"
         "  --version    show the version and exit\n"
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
         "                       BSO [zone] <path> once per BSO base (then TOLX and TOLP\n"
         "                       may be left out)\n"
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
}

}  // namespace tolvane
