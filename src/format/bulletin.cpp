#include "format/bulletin.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "base/text.h"
#include "format/date_text.h"
#include "format/row_text.h"
#include "queue/address.h"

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

// One bulletin being written: both share every text, the ANSI one adds its colours.
struct Bulletin {
  ByteSink& Sink;
  bool Ansi = false;

  void Text(std::string_view text) const { Sink.Write(text); }
  void Colour(std::string_view escape) const {
    if (Ansi) Sink.Write(escape);
  }
  void LineEnd() const { Sink.Write(kLineEnd); }
};

// Every run of blanks in a bulletin is shorter than a line.
std::string Blanks(std::size_t count) {
  return Spaces(static_cast<std::uint8_t>(std::min(count, kScreenWidth))).Str();
}

// The spaces that centre a text of `length` characters on an 80-column line.
std::string Centring(std::size_t length) {
  return Blanks(length < kScreenWidth ? (kScreenWidth - length) / 2 : 0);
}

// Right-justified in `width`; a longer number is written whole.
void AppendRightJustified(std::string& text, std::int64_t value, std::size_t width) {
  std::array<char, 24> digits{};
  const char* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  const auto size = static_cast<std::size_t>(end - digits.data());
  if (size < width) text.append(width - size, ' ');
  text.append(digits.data(), size);
}

std::string RightJustified(std::int64_t value, std::size_t width) {
  std::string text;
  AppendRightJustified(text, value, width);
  return text;
}

void WriteBoxTop(const Bulletin& out) {
  out.Colour(kBlueText);
  out.Text(kTopLeft + std::string(kBoxInnerWidth, kHorizontal) + kTopRight);
  out.LineEnd();
}

void WriteBoxBottom(const Bulletin& out) {
  out.Text(kBottomLeft + std::string(kBoxInnerWidth, kHorizontal) + kBottomRight);
  out.LineEnd();
}

void WriteTitle(const Bulletin& out, std::string_view title) {
  out.Colour("\x1b[2J");
  out.LineEnd();
  const std::string indent = Centring(title.size());
  out.Text(indent);
  out.Colour("\x1b[1m");
  out.Colour(kGreenText);
  out.Text(title);
  out.LineEnd();
  out.Text(indent);
  out.Colour(kRedText);
  out.Text(std::string(title.size(), kDoubleHorizontal));
  out.LineEnd();
}

void WriteSystemLine(const Bulletin& out, const std::string& address, Clock& clock) {
  constexpr std::string_view kLead = "System Report At ";
  constexpr std::string_view kOn = " On ";
  const Text255 now = CurrentDateTimeText(clock);
  out.Text(Centring(kLead.size() + address.size() + kOn.size() + now.Size()));
  out.Colour(kCyanText);
  out.Text(kLead);
  out.Colour(kYellowText);
  out.Text(address);
  out.Colour(kCyanText);
  out.Text(kOn);
  out.Colour(kWhiteText);
  out.Text(now.View());
  out.LineEnd();
}

void WriteHeading(const Bulletin& out) {
  WriteBoxTop(out);
  out.Text(std::string(1, kVertical));
  out.Text(out.Ansi ? kAnsiHeading : kHeading);
  out.Text(Blanks(3) + kVertical);
  out.LineEnd();
  WriteBoxBottom(out);
}

// A row is made whole in `line`, kept for every row, and written at once: the rows are
// nearly all of a bulletin.
void WriteRow(const Bulletin& out, const Destination& row, std::string& line) {
  line.clear();
  const auto colour = [&out, &line](std::string_view escape) {
    if (out.Ansi) line += escape;
  };
  const auto cell = [&line](std::string_view text) {
    line += text;
    line.append(3, ' ');
  };
  colour(kWhiteText);
  const std::size_t address_at = line.size();
  line += AddressText(row.Address, row.Shown, 3);
  if (line.size() < address_at + kAddressColumnWidth) {
    line.resize(address_at + kAddressColumnWidth, ' ');
  }
  colour(kGreenText);
  cell(FlagCellsText(row.Netmail));
  colour(kCyanText);
  cell(FlagCellsText(row.Xmail));
  colour(kRedText);
  cell(AttachCellText(row.FileAttach));
  colour(kYellowText);
  AppendRightJustified(line, ShownSize(row), 7);
  line.append(3, ' ');
  colour(kMagentaText);
  line += PackedDateTimeText(row.Latest).View();
  line += kLineEnd;
  out.Text(line);
}

void WriteEmptyTable(const Bulletin& out) {
  out.LineEnd();
  out.Text(Centring(kNoQueueEntries.size()));
  out.Colour(kRedText);
  out.Text(kNoQueueEntries);
  out.LineEnd();
  out.LineEnd();
}

// Figures wider than their columns widen the totals line of D'Bridge's outbound alone.
// With BinkleyTerm-style outbounds, which have no limit of 511 rows, they take their room
// from the blanks before the box's right edge: the box stays whole, every figure true.
void WriteTotals(const Bulletin& out, std::size_t entry_count, const QueueTotals& totals,
                 bool keep_box) {
  const std::array<std::string, 5> figures = {
      RightJustified(static_cast<std::int64_t>(entry_count), 3),
      RightJustified(totals.NetmailCells, 7), RightJustified(totals.XmailCells, 7),
      RightJustified(totals.FileAttach, 2), RightJustified(totals.BulletinSize, 7)};
  constexpr std::size_t kWidths = 3 + 7 + 7 + 2 + 7;
  std::size_t used = 0;
  for (const std::string& figure : figures) used += figure.size();
  const std::size_t filler = keep_box ? 23 - std::min<std::size_t>(23, used - kWidths) : 23;
  out.Text(std::string(1, kVertical));
  out.Colour(kWhiteText);
  out.Text(" Total Entries : " + figures[0] + Blanks(3));
  out.Colour(kGreenText);
  out.Text(figures[1] + Blanks(3));
  out.Colour(kCyanText);
  out.Text(figures[2] + Blanks(2));
  out.Colour(kRedText);
  out.Text(figures[3] + Blanks(3));
  out.Colour(kYellowText);
  out.Text(figures[4]);
  out.Colour(kBlueText);
  out.Text(Blanks(filler) + kVertical);
  out.LineEnd();
}

void WritePausePrompt(const Bulletin& out) {
  out.LineEnd();
  if (!out.Ansi) {
    out.Text("Please Press [ENTER] To Continue\x01");
    return;
  }
  out.Text("\x1b[32mPlease Press \x1b[37m<");
  out.Text(std::string{kHorizontal, kBottomRight});
  out.Text(" \x1b[32mTo Continue\x01\x1b[0m");
}

}  // namespace

std::string_view BulletinTitle(const Configuration& config) {
  return BsoOnly(config) ? kBsoReportTitle : kReportTitle;
}

void WriteBulletin(const QueueView& view, BulletinStyle style, Clock& clock, ByteSink& sink) {
  const Bulletin out{sink, style == BulletinStyle::kAnsi};
  WriteTitle(out, view.Title);
  WriteSystemLine(out, AddressText(view.OwnAddress), clock);
  WriteHeading(out);
  std::string line;
  for (const Destination& row : view.Rows) WriteRow(out, row, line);
  if (view.Rows.empty()) WriteEmptyTable(out);
  WriteBoxTop(out);
  WriteTotals(out, view.Rows.size(), view.Totals, view.MailerStates);
  WriteBoxBottom(out);
  WritePausePrompt(out);
}

}  // namespace tolvane
