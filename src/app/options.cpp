#include "app/options.h"

#include <getopt.h>

#include <array>

#include "base/version.h"

namespace tolvane {
namespace {

enum OptionId : int { kHelpOption = 1000, kVersionOption, kJsonOption };

constexpr std::array<struct option, 4> kLongOptions = {{
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {"json", required_argument, nullptr, kJsonOption},
    {nullptr, 0, nullptr, 0},
}};

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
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
    if (id == kHelpOption) {
      options.Do = Options::Action::kHelp;
    } else if (id == kVersionOption) {
      if (options.Do != Options::Action::kHelp) options.Do = Options::Action::kVersion;
    } else if (id == kJsonOption && optarg != nullptr && *optarg != '\0') {
      options.JsonPath = optarg;
    } else if (id == kJsonOption || id == ':') {
      options.Do = Options::Action::kUsageError;
      options.Error = "option '--json' needs a path, or - for standard output";
      return options;
    } else {
      options.Do = Options::Action::kUsageError;
      // A short option is named by optopt; a long one (optopt 0, or its id when it was
      // given a value it takes none of) is the word getopt_long just passed.
      const bool short_option = optopt > 0 && optopt < kHelpOption;
      options.Error =
          "unknown option " + Quoted(short_option ? std::string{'-', static_cast<char>(optopt)}
                                                  : std::string(argv[optind - 1]));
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
  return "Usage: tolvane [--json PATH] [--help] [--version]\n";
}

std::string VersionText() {
  return std::string(kProgramName) + " " + std::string(kProgramVersion) + "\n";
}

std::string HelpText() {
  return UsageLine() +
         "\n"
         "Reports what is waiting in a D'Bridge mailer's outbound queue: lists its Xmail\n"
         "and netmail packet outbound directories and writes the bulletins Tolvane.Asc\n"
         "(code page 437 text) and Tolvane.Ans (ANSI colour) for a BBS.\n"
         "\n"
         "Options:\n"
         "  --json PATH  also write the queue as JSON to PATH (a host path), together\n"
         "               with the bulletins; - writes it to standard output, and the\n"
         "               messages go to standard error\n"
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
         "  TOLVANE.CFG          MYZONE, MYNET, MYNODE, MYPOINT, TOLX, TOLP, OUTDIR\n"
         "  Tolvane.Asc, Tolvane.Ans in OUTDIR (or the current directory), replaced whole\n"
         "                       through .Tolvane.Asc.N.tmp and .Tolvane.Ans.N.tmp\n"
         "\n"
         "Exit status:\n"
         "  0 bulletins written; 1 configuration error or queue table full (512 files);\n"
         "  3 an outbound directory cannot be listed; 2-162 the DOS error number of a\n"
         "  failed file operation (101: a full disk); 203 out of memory; 255 Ctrl-C;\n"
         "  64 an unknown argument.\n"
         "\n"
         "The manual: man tolvane\n";
}

}  // namespace tolvane
