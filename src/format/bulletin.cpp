#include "format/bulletin.h"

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
#include "format/date_text.h"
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
constexpr std::string_view kHeading =
    " System Address        Netmail    Xmail   A/F     Size   Latest Entry Date";
constexpr std::string_view kAnsiHeading =
    "\x1b[37m System Address        \x1b[32mNetmail    \x1b[36mXmail   \x1b[31mA/F     "
    "\x1b[33mSize   \x1b[35mLatest Entry Date\x1b[34m";

constexpr std::string_view kWhiteText = "\x1b[37m";
constexpr std::string_view kGreenText = "\x1b[32m";
constexpr std::string_view kCyanText = "\x1b[36m";
constexpr std::string_view kRedText = "\x1b[31m";
constexpr std::string_view kYellowText = "\x1b[33m";
constexpr std::string_view kMagentaText = "\x1b[35m";
constexpr std::string_view kBlueText = "\x1b[34m";

constexpr std::int64_t kLargestSizeShown = 2147483647;

// Every run of blanks in a report is shorter than a line.
std::string Blanks(std::size_t count) {
  return Spaces(static_cast<std::uint8_t>(std::min(count, kScreenWidth))).Str();
}

// The spaces that centre a text of `length` characters on an 80-column line.
std::string Centring(std::size_t length) {
  return Blanks(length < kScreenWidth ? (kScreenWidth - length) / 2 : 0);
}

// Right-justified in `width`; a longer number is written whole.
std::string RightJustified(std::int64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return digits.size() < width ? Blanks(width - digits.size()) + digits : digits;
}

void AppendBoth(ReportTexts& reports, std::string_view text) {
  reports.Plain += text;
  reports.Ansi += text;
}

std::string AddressText(std::int32_t zone, std::int32_t net, std::int32_t node, std::int32_t point,
                        std::size_t zone_width) {
  return RightJustified(zone, zone_width) + ":" + std::to_string(net) + "/" + std::to_string(node) +
         "." + std::to_string(point);
}

std::string RowAddressText(const QueueRow& row) {
  const NodeAddress& a = row.Address;
  return AddressText(ShownNumber(row, a.Zone), ShownNumber(row, a.Net), ShownNumber(row, a.Node),
                     ShownNumber(row, a.Point), 3);
}

void WriteTitle(ReportTexts& reports, std::string_view title) {
  reports.Ansi += "\x1b[2J";
  AppendBoth(reports, kLineEnd);
  const std::string indent = Centring(title.size());
  reports.Plain += indent;
  reports.Ansi += indent + "\x1b[1m" + std::string(kGreenText);
  AppendBoth(reports, title);
  AppendBoth(reports, kLineEnd);
  reports.Plain += indent;
  reports.Ansi += indent + std::string(kRedText);
  AppendBoth(reports, std::string(title.size(), kDoubleHorizontal));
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

// The letters H, N, C and I; the crash cell shows "D" for direct alone, and "C" when both
// are set (the JSON tells them apart).
std::string FlagCells(std::uint8_t flavours) {
  const auto has = [flavours](BsoFlavour f) { return (flavours & FlavourBit(f)) != 0; };
  const char crash = has(BsoFlavour::kCrash) ? 'C' : has(BsoFlavour::kDirect) ? 'D' : '-';
  const std::array<char, 4> cells = {has(BsoFlavour::kHold) ? 'H' : '-',
                                     has(BsoFlavour::kNormal) ? 'N' : '-', crash,
                                     has(BsoFlavour::kImmediate) ? 'I' : '-'};
  std::string text;
  for (const char cell : cells) {
    text += cell;
    text += ' ';
  }
  return text + "  ";
}

void CountRow(const QueueRow& row, ReportTotals& totals) {
  totals.NetmailFlagCount += CellsShown(row.Netmail);
  totals.XmailFlagCount += CellsShown(row.Xmail);
  totals.FlagACount += row.FileAttach ? 1 : 0;
  totals.TotalSize =
      std::min(totals.TotalSize + std::min(row.Size, kLargestSizeShown), kLargestSizeShown);
}

void WriteRow(ReportTexts& reports, const QueueRow& row) {
  constexpr std::array<std::string_view, 6> kColours = {kWhiteText, kGreenText,  kCyanText,
                                                        kRedText,   kYellowText, kMagentaText};
  const ReportColumns columns = RowColumns(row);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    reports.Ansi += kColours.at(i);
    AppendBoth(reports, columns.at(i));
  }
  AppendBoth(reports, kLineEnd);
}

void WriteEmptyTable(ReportTexts& reports) {
  AppendBoth(reports, kLineEnd);
  AppendBoth(reports, Centring(kNoQueueEntries.size()));
  reports.Ansi += kRedText;
  AppendBoth(reports, kNoQueueEntries);
  AppendBoth(reports, kLineEnd);
  AppendBoth(reports, kLineEnd);
}

void WriteTotals(ReportTexts& reports, std::size_t entry_count, const ReportTotals& totals) {
  reports.Plain += kVertical;
  reports.Ansi += kVertical;
  reports.Ansi += kWhiteText;
  AppendBoth(reports, " Total Entries : " +
                          RightJustified(static_cast<std::int64_t>(entry_count), 3) + Blanks(3));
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

ReportColumns RowColumns(const QueueRow& row) {
  std::string address = RowAddressText(row);
  if (address.size() < kAddressColumnWidth) address += Blanks(kAddressColumnWidth - address.size());
  return {address,
          FlagCells(row.Netmail),
          FlagCells(row.Xmail),
          std::string(row.FileAttach ? "A " : "- ") + "  ",
          RightJustified(std::min(row.Size, kLargestSizeShown), 7) + Blanks(3),
          PackedDateTimeText(row.Latest).Str()};
}

ReportColumns RowColumns(const QueueEntry& entry) {
  return RowColumns(DbridgeRow(entry));
}

ReportTotals SumRows(std::span<const QueueRow> rows) {
  ReportTotals totals;
  for (const QueueRow& row : rows) CountRow(row, totals);
  return totals;
}

ReportTotals SumRows(const QueueTable& queue) {
  return SumRows(BuildQueueRows(queue, BsoQueue{}));
}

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

std::string_view ReportTitle(const Configuration& config) {
  return BsoOnly(config) ? kBsoReportTitle : kReportTitle;
}

ReportTexts BuildReports(const std::vector<QueueRow>& rows, const NodeAddress& own_address,
                         Clock& clock, std::string_view title) {
  ReportTexts reports;
  WriteTitle(reports, title);
  const std::string own =
      AddressText(own_address.Zone, own_address.Net, own_address.Node, own_address.Point, 0);
  WriteSystemLine(reports.Plain, own, clock, false);
  WriteSystemLine(reports.Ansi, own, clock, true);
  WriteHeading(reports);
  for (const QueueRow& row : rows) WriteRow(reports, row);
  if (rows.empty()) WriteEmptyTable(reports);
  WriteBoxTop(reports);
  WriteTotals(reports, rows.size(), SumRows(rows));
  WriteBoxBottom(reports);
  WritePausePrompt(reports);
  return reports;
}

ReportTexts BuildReports(const QueueTable& queue, const NodeAddress& own_address, Clock& clock) {
  return BuildReports(BuildQueueRows(queue, BsoQueue{}), own_address, clock);
}

void WriteReports(const QueueTable& queue, const Configuration& config, Console& console,
                  const Host& host, std::span<const ExtraOutput> extras) {
  WriteReports(BuildQueueRows(queue, BsoQueue{}), config, console, host, extras);
}

void WriteReports(const std::vector<QueueRow>& rows, const Configuration& config, Console& console,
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
  const ReportTexts reports = BuildReports(rows, config.OwnAddress, host.Time, ReportTitle(config));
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
