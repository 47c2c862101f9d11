#include "config/read_configuration.h"

#include <array>
#include <string>
#include <string_view>

#include "base/run_end.h"
#include "base/text.h"
#include "dos/path.h"
#include "dos/text_file.h"
#include "failures/failures.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

constexpr std::string_view kDefaultPath = "TOLVANE.CFG";

enum class Target : std::uint8_t {
  kZone,
  kNet,
  kNode,
  kPoint,
  kXmailDir,
  kNetmailDir,
  kOutDir,
  kBso,
  kBinkd,
  kNodelist,
  kPointlist,
  kStale,
};

struct Keyword {
  std::string_view Name;
  Target Into;
  ConfigItem Item;         // 0: never named in an error
  bool NamesFile = false;  // its value names a file to read, and may not be empty
};

constexpr ConfigItem kBsoItem = 7;
constexpr std::uint32_t kHighestZone = 65535;
constexpr std::uint32_t kMostStaleDays = 36500;

// In the order each line is tested; none is a prefix of another.
constexpr std::array<Keyword, 12> kKeywords = {{
    {"MYZONE", Target::kZone, 1},
    {"MYNET", Target::kNet, 2},
    {"MYNODE", Target::kNode, 3},
    {"MYPOINT", Target::kPoint, 4},
    {"TOLX", Target::kXmailDir, 5},
    {"TOLP", Target::kNetmailDir, 6},
    {"OUTDIR", Target::kOutDir, 0},
    {"BSO", Target::kBso, kBsoItem},
    {"BINKD", Target::kBinkd, 8, true},
    {"NODELIST", Target::kNodelist, 9, true},
    {"POINTLIST", Target::kPointlist, 10, true},
    {"STALE", Target::kStale, 11},
}};

struct ReadState {
  std::array<bool, 4> NumberSeen{};  // MYZONE, MYNET, MYNODE, MYPOINT
  std::int16_t LineNumber = 0;
};

Text255 UpperCase(const Text255& line) {
  Text255 upper;
  for (const char c : line.View()) upper.Append(UpperAscii(c));
  return upper;
}

std::int16_t* NumberField(Configuration& config, Target target) {
  switch (target) {
    case Target::kZone:
      return &config.OwnAddress.Zone;
    case Target::kNet:
      return &config.OwnAddress.Net;
    case Target::kNode:
      return &config.OwnAddress.Node;
    case Target::kPoint:
      return &config.OwnAddress.Point;
    default:
      return nullptr;
  }
}

Text255& DirectoryField(Configuration& config, Target target) {
  switch (target) {
    case Target::kXmailDir:
      return config.XmailDir;
    case Target::kNetmailDir:
      return config.NetmailDir;
    case Target::kBinkd:
      return config.Binkd;
    case Target::kNodelist:
      return config.Nodelist;
    case Target::kPointlist:
      return config.Pointlist;
    default:
      return config.OutDir;
  }
}

// A whole number of days, 1 to 36500, blanks before it allowed.
std::optional<std::uint16_t> ParseStaleDays(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.empty() || value.size() > 5) return std::nullopt;
  std::uint32_t days = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10U + static_cast<std::uint32_t>(c - '0');
  }
  if (days == 0 || days > kMostStaleDays) return std::nullopt;
  return static_cast<std::uint16_t>(days);
}

// "<path>" or "<zone> <path>": a decimal zone of 1 to 65535 and one blank before the path.
// A value that starts with digits and a blank always gives the zone.
std::optional<BsoBase> ParseBsoValue(std::string_view value) {
  const std::size_t digits = value.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos || value[digits] != ' ') {
    if (value.empty()) return std::nullopt;
    return BsoBase{Text255(value), 0};
  }
  std::uint32_t zone = 0;
  for (const char c : value.substr(0, digits)) {
    zone = zone * 10U + static_cast<std::uint32_t>(c - '0');
    if (zone > kHighestZone) return std::nullopt;
  }
  const std::string_view path = value.substr(digits + 1);
  if (zone == 0 || path.empty()) return std::nullopt;
  return BsoBase{Text255(path), static_cast<std::uint16_t>(zone)};
}

void TakeBsoLine(std::string_view value, Configuration& config, Console& console,
                 const ReadState& state) {
  const std::optional<BsoBase> base = ParseBsoValue(value);
  if (!base) ReportConfigError(console, kBsoItem, state.LineNumber);
  config.Bso.push_back(*base);
}

void TakeLine(const Text255& line, Configuration& config, Console& console, ReadState& state) {
  const Text255 upper = UpperCase(line);
  for (const Keyword& keyword : kKeywords) {
    if (!upper.View().starts_with(keyword.Name)) continue;
    const std::size_t start =
        keyword.Name.size() + 1;  // the character after the keyword is skipped
    const Text255 value = start < upper.Size() ? upper.View().substr(start) : std::string_view();
    if (keyword.Into == Target::kBso) {
      TakeBsoLine(value.View(), config, console, state);
    } else if (keyword.Into == Target::kStale) {
      const auto days = ParseStaleDays(value.View());
      if (!days) ReportConfigError(console, keyword.Item, state.LineNumber);
      config.StaleDays = *days;
    } else if (keyword.NamesFile && value.Empty()) {
      ReportConfigError(console, keyword.Item, state.LineNumber);
    } else if (std::int16_t* field = NumberField(config, keyword.Into)) {
      const auto number = ParseNumber(value);
      if (!number) ReportConfigError(console, keyword.Item, state.LineNumber);
      *field = static_cast<std::int16_t>(*number);
      state.NumberSeen[static_cast<std::size_t>(keyword.Item - 1)] = true;
    } else {
      DirectoryField(config, keyword.Into) = value;
    }
    return;
  }
}

// With a BSO base, TOLX and TOLP may both be left out, but not one of them alone.
void CheckRequiredItems(const Configuration& config, Console& console, const ReadState& state) {
  if (config.XmailDir.Empty() && !BsoOnly(config)) ReportConfigError(console, 5, 0);
  if (config.NetmailDir.Empty() && !BsoOnly(config)) ReportConfigError(console, 6, 0);
  for (std::size_t i = 0; i < state.NumberSeen.size(); ++i) {
    if (!state.NumberSeen[i]) ReportConfigError(console, static_cast<ConfigItem>(i + 1), 0);
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::uint32_t> ParseHex(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0 || (value & 0xF0000000U) != 0) return std::nullopt;
    value = value * 16U + static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::optional<std::uint32_t> ParseDecimal(std::string_view digits) {
  constexpr std::uint32_t kMax = 2147483647U;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    if (value > (kMax - digit) / 10U) return std::nullopt;
    value = value * 10U + digit;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> ParseNumber(const Text255& text) {
  std::string_view rest = text.View();
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  const bool negative = rest.front() == '-';
  if (negative || rest.front() == '+') {
    rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
  }
  std::optional<std::uint32_t> value;
  if (rest.front() == '$') {
    rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    value = ParseHex(rest);
  } else {
    value = ParseDecimal(rest);
  }
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(negative ? 0U - *value : *value);
}

Text255 ConfigurationPath(const Environment& env) {
  const auto value = env.Get("TOL");
  if (!value || value->empty()) return Text255(kDefaultPath);
  return Text255(*value);
}

void ClearConfiguration(Configuration& config) {
  config.XmailDir = Text255();
  config.NetmailDir = Text255();
  config.OutDir = Text255();
  config.Bso.clear();
  config.Binkd = Text255();
  config.Nodelist = Text255();
  config.Pointlist = Text255();
  config.StaleDays = kDefaultStaleDays;
}

void ReadConfiguration(Configuration& config, Console& console, const Host& host) {
  ReadState state;
  const Text255 path = ConfigurationPath(host.Env);
  DosTextFile file;
  if (const std::uint16_t error = file.Open(path.View(), host.Env, host.Fs); error != 0) {
    CheckBreak(console);  // an open that Ctrl-C cut short
    SetLineKind(console, LineKind::kFailure);
    WriteLine(console, " Problem Locating/Using Config File");
    ReportIoFailure(console, error, UnmappedDriveLine(path.View(), host.Env));
  }
  WriteText(console, " Reading Configuration File : ");
  WriteText(console, HostTextToCp437(path.View()));
  WriteLineEnd(console);
  bool at_end = false;
  do {
    Text255 line;
    if (const std::uint16_t error = file.ReadLine(&line); error != 0) {
      ReportIoFailure(console, error);
    }
    state.LineNumber = static_cast<std::int16_t>(state.LineNumber + 1);
    TakeLine(line, config, console, state);
    if (const std::uint16_t error = file.AtEnd(&at_end); error != 0) {
      CheckBreak(console);  // a read that Ctrl-C cut short
      FatalStop(error);
    }
  } while (!at_end);
  if (const std::uint16_t error = file.Close(); error != 0) FatalStop(error);
  CheckRequiredItems(config, console, state);
  for (BsoBase& base : config.Bso) {
    if (base.Zone == 0) base.Zone = static_cast<std::uint16_t>(config.OwnAddress.Zone);
  }
}

}  // namespace tolvane
