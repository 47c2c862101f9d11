#include "report/write_reports.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/read_configuration.h"
#include "dos/path.h"
#include "dos/replace.h"
#include "failures/failures.h"
#include "report/date_text.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

// Code page 437 box characters.
constexpr char kVertical = '\xB3';
constexpr char kHorizontal = '\xC4';
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kDoubleHorizontal = '\xCD';

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kScreenWidth = 80;
constexpr std::size_t kBoxInnerWidth = 77;
constexpr std::size_t kAddressColumnWidth = 24;
constexpr std::string_view kTitle = "Tolvane -  D'Bridge Outbound Queue Display v1.00";
constexpr std::string_view kHeading =
    " System Address        Netmail    Xmail   A/F     Size   Latest Entry Date";
constexpr std::string_view kAnsiHeading =
    "\x1b[37m System Address        \x1b[32mNetmail    \x1b[36mXmail   \x1b[31mA/F     "
    "\x1b[33mSize   \x1b[35mLatest Entry Date\x1b[34m";
constexpr std::string_view kNoEntries = "No Outbound Queue Entries Found";

constexpr std::string_view kWhiteText = "\x1b[37m";
constexpr std::string_view kGreenText = "\x1b[32m";
constexpr std::string_view kCyanText = "\x1b[36m";
constexpr std::string_view kRedText = "\x1b[31m";
constexpr std::string_view kYellowText = "\x1b[33m";
constexpr std::string_view kMagentaText = "\x1b[35m";
constexpr std::string_view kBlueText = "\x1b[34m";

struct Totals {
  std::int16_t NetmailFlagCount = 0;
  std::int16_t XmailFlagCount = 0;
  std::int16_t FlagACount = 0;
  std::int32_t TotalSize = 0;
};

// Every run of blanks in a report is shorter than a line.
std::string Blanks(std::size_t count) {
  return Spaces(static_cast<std::uint8_t>(std::min(count, kScreenWidth))).Str();
}

// The spaces that centre a text of `length` characters on an 80-column line.
std::string Centring(std::size_t length) {
  return Blanks(length < kScreenWidth ? (kScreenWidth - length) / 2 : 0);
}

// Right-justified in `width`; a longer number is written whole.
std::string RightJustified(std::int32_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return digits.size() < width ? Blanks(width - digits.size()) + digits : digits;
}

void AppendBoth(ReportTexts& reports, std::string_view text) {
  reports.Plain += text;
  reports.Ansi += text;
}

std::string AddressText(const NodeAddress& address, std::size_t zone_width) {
  return RightJustified(address.Zone, zone_width) + ":" + std::to_string(address.Net) + "/" +
         std::to_string(address.Node) + "." + std::to_string(address.Point);
}

void WriteTitle(ReportTexts& reports) {
  reports.Ansi += "\x1b[2J";
  AppendBoth(reports, kLineEnd);
  const std::string indent = Centring(kTitle.size());
  reports.Plain += indent;
  reports.Ansi += indent + "\x1b[1m" + std::string(kGreenText);
  AppendBoth(reports, kTitle);
  AppendBoth(reports, kLineEnd);
  reports.Plain += indent;
  reports.Ansi += indent + std::string(kRedText);
  AppendBoth(reports, std::string(kTitle.size(), kDoubleHorizontal));
  AppendBoth(reports, kLineEnd);
}

void WriteSystemLine(std::string& out, const std::string& address, Clock& clock, bool ansi) {
  constexpr std::string_view kLead = "System Report At ";
  constexpr std::string_view kOn = " On ";
  const Text255 now = CurrentDateTimeText(clock);
  out += Centring(kLead.size() + address.size() + kOn.size() + now.Size());
  if (ansi) out += kCyanText;
  out += kLead;
  if (ansi) out += kYellowText;
  out += address;
  if (ansi) out += kCyanText;
  out += kOn;
  if (ansi) out += kWhiteText;
  out += now.View();
  out += kLineEnd;
}

void WriteHeading(ReportTexts& reports) {
  WriteBoxTop(reports);
  reports.Plain += kVertical;
  reports.Plain += kHeading;
  reports.Ansi += kVertical;
  reports.Ansi += kAnsiHeading;
  AppendBoth(reports, Blanks(3) + kVertical);
  AppendBoth(reports, kLineEnd);
  WriteBoxBottom(reports);
}

std::string FlagCells(std::string_view letters, std::initializer_list<std::uint8_t> flags) {
  std::string cells;
  std::size_t i = 0;
  for (const std::uint8_t flag : flags) {
    cells += flag != 0 ? letters[i] : '-';
    cells += ' ';
    ++i;
  }
  return cells + "  ";
}

void CountRow(const QueueEntry& e, Totals& totals) {
  const auto add = [](std::int16_t& count, int flags) {
    count = static_cast<std::int16_t>(count + flags);
  };
  add(totals.NetmailFlagCount, e.NetmailH + e.NetmailN + e.NetmailC + e.NetmailI);
  add(totals.XmailFlagCount, e.XmailH + e.XmailN + e.XmailC + e.XmailI);
  add(totals.FlagACount, e.FlagA);
  totals.TotalSize = AddSizes(totals.TotalSize, e.Size);
}

void WriteRow(ReportTexts& reports, const QueueEntry& e) {
  std::string address = AddressText(e.Address, 3);
  if (address.size() < kAddressColumnWidth) address += Blanks(kAddressColumnWidth - address.size());
  const std::array<std::pair<std::string_view, std::string>, 6> parts = {{
      {kWhiteText, address},
      {kGreenText, FlagCells("HNCI", {e.NetmailH, e.NetmailN, e.NetmailC, e.NetmailI})},
      {kCyanText, FlagCells("HNCI", {e.XmailH, e.XmailN, e.XmailC, e.XmailI})},
      {kRedText, FlagCells("A", {e.FlagA})},
      {kYellowText, RightJustified(e.Size, 7) + Blanks(3)},
      {kMagentaText, PackedDateTimeText(e.Latest).Str()},
  }};
  for (const auto& [colour, text] : parts) {
    reports.Ansi += colour;
    AppendBoth(reports, text);
  }
  AppendBoth(reports, kLineEnd);
}

void WriteEmptyTable(ReportTexts& reports) {
  AppendBoth(reports, kLineEnd);
  AppendBoth(reports, Centring(kNoEntries.size()));
  reports.Ansi += kRedText;
  AppendBoth(reports, kNoEntries);
  AppendBoth(reports, kLineEnd);
  AppendBoth(reports, kLineEnd);
}

void WriteTotals(ReportTexts& reports, std::int16_t entry_count, const Totals& totals) {
  reports.Plain += kVertical;
  reports.Ansi += kVertical;
  reports.Ansi += kWhiteText;
  AppendBoth(reports, " Total Entries : " + RightJustified(entry_count, 3) + Blanks(3));
  reports.Ansi += kGreenText;
  AppendBoth(reports, RightJustified(totals.NetmailFlagCount, 7) + Blanks(3));
  reports.Ansi += kCyanText;
  AppendBoth(reports, RightJustified(totals.XmailFlagCount, 7) + Blanks(2));
  reports.Ansi += kRedText;
  AppendBoth(reports, RightJustified(totals.FlagACount, 2) + Blanks(3));
  reports.Ansi += kYellowText;
  AppendBoth(reports, RightJustified(totals.TotalSize, 7));
  reports.Ansi += kBlueText;
  AppendBoth(reports, Blanks(23) + kVertical);
  AppendBoth(reports, kLineEnd);
}

void WritePausePrompt(ReportTexts& reports) {
  AppendBoth(reports, kLineEnd);
  reports.Plain += "Please Press [ENTER] To Continue\x01";
  reports.Ansi += "\x1b[32mPlease Press \x1b[37m<";
  reports.Ansi += kHorizontal;
  reports.Ansi += kBottomRight;
  reports.Ansi += " \x1b[32mTo Continue\x01\x1b[0m";
}

// How a message names the file `index` of the list WriteReports puts in place.
std::string OutputName(std::span<const ReplacementFile> files, std::span<const ExtraOutput> extras,
                       std::size_t index) {
  const std::size_t bulletins = files.size() - extras.size();
  if (index < bulletins) return HostTextToCp437(files[index].Path);
  const ExtraOutput& extra = extras[index - bulletins];
  return extra.Option + " " + HostTextToCp437(extra.Path);
}

void RefuseSameFiles(std::span<const ReplacementFile> files, std::span<const ExtraOutput> extras,
                     Console& console, const Host& host) {
  if (extras.empty()) return;
  const std::string configuration = ConfigurationPath(host.Env).Str();
  const auto same =
      FindFileClash(files, std::span<const std::string>(&configuration, 1), host.Env, host.Fs);
  if (!same) return;
  ReportRefusedOutput(console, OutputName(files, extras, same->File),
                      same->OtherIsRead ? "The Configuration File " + HostTextToCp437(configuration)
                                        : OutputName(files, extras, same->Other));
}

// In the console's failure colour: standard error in line mode.
void WarnLostReaders(Console& console, const LostReaders& lost) {
  SetTextColor(console, kLightRed);
  WriteText(console, " Warning : " + HostTextToCp437(lost.HostPath) + " Now Belongs To User " +
                         std::to_string(lost.Owner) + ", ");
  if (lost.User) WriteText(console, "User " + std::to_string(*lost.User));
  if (lost.User && lost.Group) WriteText(console, " And ");
  if (lost.Group) WriteText(console, "Group " + std::to_string(*lost.Group));
  WriteLine(console, " Can No Longer Read It");
  SetTextColor(console, kWhite);
}

}  // namespace

void WriteBoxTop(ReportTexts& reports) {
  const std::string line =
      kTopLeft + std::string(kBoxInnerWidth, kHorizontal) + kTopRight + std::string(kLineEnd);
  reports.Plain += line;
  reports.Ansi += kBlueText;
  reports.Ansi += line;
}

void WriteBoxBottom(ReportTexts& reports) {
  AppendBoth(reports, kBottomLeft + std::string(kBoxInnerWidth, kHorizontal) + kBottomRight +
                          std::string(kLineEnd));
}

ReportTexts BuildReports(const QueueTable& queue, const NodeAddress& own_address, Clock& clock) {
  ReportTexts reports;
  WriteTitle(reports);
  const std::string own = AddressText(own_address, 0);
  WriteSystemLine(reports.Plain, own, clock, false);
  WriteSystemLine(reports.Ansi, own, clock, true);
  WriteHeading(reports);
  Totals totals;
  const auto count = static_cast<std::size_t>(std::max<std::int16_t>(queue.EntryCount, 0));
  for (std::size_t i = 0; i < count && i < queue.Slots.size(); ++i) {
    WriteRow(reports, queue.Slots[i]);
    CountRow(queue.Slots[i], totals);
  }
  if (count == 0) WriteEmptyTable(reports);
  WriteBoxTop(reports);
  WriteTotals(reports, queue.EntryCount, totals);
  WriteBoxBottom(reports);
  WritePausePrompt(reports);
  return reports;
}

void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, std::span<const ExtraOutput> extras) {
  std::string directory = config.OutDir.Str();
  if (directory.empty()) {
    directory = CurrentDirectoryText(host.Env, host.Fs);
    WriteLine(console, " No Output Path Defined In Configuration File");
    WriteText(console, " Using : ");
    WriteLine(console, HostTextToCp437(directory));
  }
  directory = WithTrailingSeparator(directory);
  WriteText(console, " Creating ");
  WriteText(console, HostTextToCp437(directory));
  WriteLine(console, "Tolvane.A?? Files");
  const ReportTexts reports = BuildReports(queue, config.OwnAddress, host.Time);
  std::vector<ReplacementFile> files = {{directory + "Tolvane.Asc", reports.Plain},
                                        {directory + "Tolvane.Ans", reports.Ansi}};
  for (const ExtraOutput& extra : extras) {
    files.push_back({extra.Path, extra.Bytes, true, extra.Path == "-", true});
  }
  RefuseSameFiles(files, extras, console, host);
  StagedFiles staged;
  if (const std::uint16_t error = StageFiles(files, host.Env, host.Fs, &staged); error != 0) {
    ReportIoFailure(console, error);
  }
  // The last moment to give up: a Ctrl-C noticed now leaves the previous bulletins (the
  // staged ones go with `staged`); once the first is in place, the second follows.
  CheckBreak(console);
  const std::uint16_t error = CommitStagedFiles(staged, host.Fs);
  for (const LostReaders& lost : staged.Losses()) WarnLostReaders(console, lost);
  if (error != 0) ReportIoFailure(console, error);
}

}  // namespace tolvane
