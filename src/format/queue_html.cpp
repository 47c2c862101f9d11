#include "format/queue_html.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/text.h"
#include "base/version.h"
#include "format/bso_json.h"
#include "format/date_text.h"
#include "format/queue_json.h"
#include "format/bulletin.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

struct Column {
  std::string_view Heading;
  std::string_view Class;  // its colour and alignment in the style sheet
};

// The bulletin's six columns, then what it has no room for; the last only with states.
constexpr std::array<Column, 11> kColumns = {{
    {"System Address", "address"},
    {"Netmail", "netmail"},
    {"Xmail", "xmail"},
    {"A/F", "attach"},
    {"Size", "size"},
    {"Latest Entry Date", "latest"},
    {"Files", "files"},
    {"Oldest File", "oldest"},
    {"Oldest Entry Date", "since"},
    {"Waiting", "waiting"},
    {"State", "state"},
}};

// The page's colours are named here and given their values in :root, so that every colour
// the page shows is one of kPageColours. The fonts are the reader's own: nothing is fetched.
// The table scrolls sideways in its own box; the page itself never needs to. On paper it is
// small enough for the width of a page, and black on white.
constexpr std::string_view kStyleRules = R"(html{background:var(--black);color:var(--white)}
body{margin:0;padding:1em;font-family:"DejaVu Sans Mono","Liberation Mono",Menlo,Consolas,monospace;line-height:1.4}
h1{font-size:1.2em;font-weight:bold;text-align:center;color:var(--light-green);margin:0.5em 0}
h1 span{border-bottom:0.2em double var(--light-red);white-space:pre-wrap}
p{text-align:center;color:var(--light-cyan);overflow-wrap:anywhere}
.own{color:var(--yellow)}
time{color:var(--white)}
.queue{overflow-x:auto;box-sizing:border-box;width:fit-content;max-width:100%;margin:1em auto;border:2px solid var(--light-blue)}
table{border-collapse:collapse;white-space:nowrap}
caption{color:var(--white);padding:0.4em;text-align:left}
th,td{padding:0.15em 0.5em;text-align:left;font-weight:normal}
thead th{border-bottom:2px solid var(--light-blue)}
tfoot th,tfoot td{border-top:2px solid var(--light-blue)}
.address,.oldest,.state{color:var(--white)}
.netmail{color:var(--light-green)}
.xmail{color:var(--light-cyan)}
.attach,.waiting,.empty{color:var(--light-red)}
.size,.files{color:var(--yellow);text-align:right}
.latest,.since{color:var(--light-magenta)}
.latest time,.since time{color:inherit}
.empty{text-align:center;padding:1em}
@media print{html,body{background:#ffffff;color:#000000}*{color:#000000!important;border-color:#000000!important}
body{padding:0;font-size:7.5pt}.queue{overflow:visible}th,td{padding:0.1em 0.4em}th,.waiting{white-space:normal}}
)";

std::string ColourText(std::uint32_t rgb) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits.at(rgb >> shift & 0xFU);
  return text;
}

std::string StyleSheet() {
  std::string css = ":root{--black:" + ColourText(kPageBackground);
  for (const PageColour& colour : kPageColours) {
    css += ";--" + std::string(colour.Name) + ":" + ColourText(colour.Shown);
  }
  return css + "}\n" + std::string(kStyleRules);
}

// "  2:250/0.0        " -> "2:250/0.0"
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Cell(std::string_view tag, std::string_view css_class, std::string_view html) {
  std::string cell = "<" + std::string(tag);
  if (tag == "th") cell += " scope=\"row\"";
  return cell + " class=\"" + std::string(css_class) + "\">" + std::string(html) + "</" +
         std::string(tag) + ">";
}

std::string TimeElement(const std::string& iso, const Text255& shown) {
  return "<time datetime=\"" + iso + "\">" + HtmlEscaped(shown.View()) + "</time>";
}

std::string IsoText(const HostTime& t) {
  return IsoLocalTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.UtcOffset);
}

// What the page shows of one row beyond the bulletin's columns.
struct RowDetails {
  std::uint64_t FileCount = 0;
  std::int64_t Size = 0;  // the true sum, never capped
  std::optional<HostTime> Oldest;
  std::string OldestName;  // UTF-8
  std::optional<DestinationState> State;
};

DestinationState PageState(const BsoState& state) {
  DestinationState shown;
  if (state.Busy) shown.BusySince = state.BusySince;
  if (state.Calling) shown.CallingSince = state.CallingSince;
  shown.Held = state.Held;
  shown.HoldUntil = state.HoldUntil;
  if (state.HasTries && state.Tries.Valid) shown.FailedTries = state.Tries.Failed;
  return shown;
}

// The first file listed at the oldest time, D'Bridge's before the BinkleyTerm-style
// outbound's; none where that time is a flow file's that could not be read.
std::string OldestName(const RowFiles& found) {
  const std::int64_t oldest = found.Times.Oldest.Seconds;
  for (const QueuedFile* file : found.Dbridge) {
    if (file->Modified.Seconds == oldest) return Cp437ToUtf8(file->NameView());
  }
  if (found.Details == nullptr) return {};
  for (const BsoItem& item : found.Details->Items) {
    if (item.Modified.Seconds == oldest) return HostTextToUtf8(BaseName(item.Path));
  }
  return {};
}

RowDetails DetailsOf(const QueueRow& row, const QueueFiles& files, const BsoQueue* bso) {
  const RowFiles found = FilesOfRow(row, files, bso);
  RowDetails details{found.Count, found.Size, {}, {}, {}};
  if (found.Times.Any) {
    details.Oldest = found.Times.Oldest;
    details.OldestName = OldestName(found);
  }
  if (found.Details != nullptr) details.State = PageState(found.Details->State);
  return details;
}

// The four cells beyond the bulletin's columns.
std::array<std::string, 4> ExtraCells(const RowDetails& d, const LocalDateTime& generated) {
  const std::string count = std::to_string(d.FileCount);
  if (!d.Oldest) return {count, "", "", ""};
  const HostTime& since = *d.Oldest;
  const std::string name = HtmlEscaped(d.OldestName);
  // A time the JSON has null for: no date and no waiting is made up.
  if (!IsoDated(since)) return {count, name, "no date", "unknown"};
  return {count, name, TimeElement(IsoText(since), HostDateTimeText(since)),
          HtmlEscaped(WaitingText(generated.Seconds - since.Seconds))};
}

// One row of `cells` (HTML), the first the row's header, each in its column's class.
std::string TableRow(const std::vector<std::string>& cells) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < cells.size() && i < kColumns.size(); ++i) {
    row += Cell(i == 0 ? "th" : "td", kColumns.at(i).Class, cells.at(i));
  }
  return row + "</tr>\n";
}

std::string HeadingRow(std::size_t columns) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < columns; ++i) {
    row += R"(<th scope="col" class=")" + std::string(kColumns.at(i).Class) + "\">" +
           HtmlEscaped(kColumns.at(i).Heading) + "</th>";
  }
  return row + "</tr>\n";
}

// The rows of a page and what it shows of each beyond the bulletin.
struct PageRows {
  std::span<const QueueRow> Rows;
  std::vector<RowDetails> Details;  // one for each row
  bool WithStates = false;          // the State column is shown

  [[nodiscard]] std::size_t Columns() const {
    return WithStates ? kColumns.size() : kColumns.size() - 1;
  }
};

std::string Body(const PageRows& page, const LocalDateTime& generated) {
  std::string rows;
  for (std::size_t i = 0; i < page.Rows.size(); ++i) {
    std::vector<std::string> cells;
    for (const std::string& column : RowColumns(page.Rows[i])) {
      cells.push_back(HtmlEscaped(Trimmed(column)));
    }
    const RowDetails& details = page.Details.at(i);
    for (std::string& cell : ExtraCells(details, generated)) cells.push_back(std::move(cell));
    if (page.WithStates) {
      cells.push_back(details.State ? HtmlEscaped(StateText(*details.State, generated)) : "");
    }
    rows += TableRow(cells);
  }
  if (page.Rows.empty()) {
    rows = "<tr><td colspan=\"" + std::to_string(page.Columns()) + R"(" class="empty">)" +
           HtmlEscaped(kNoQueueEntries) + "</td></tr>\n";
  }
  return rows;
}

struct FileSum {
  std::uint64_t Count = 0;
  std::int64_t Size = 0;
};

FileSum SumFiles(const PageRows& page) {
  FileSum sum;
  for (const RowDetails& details : page.Details) {
    sum.Count += details.FileCount;
    sum.Size += details.Size;
  }
  return sum;
}

// The bulletin's totals line under its columns, and the number of files.
std::string TotalsRow(const PageRows& page, const FileSum& files) {
  const ReportTotals totals = SumRows(page.Rows);
  std::vector<std::string> cells = {"Total Entries : " + std::to_string(page.Rows.size()),
                                    std::to_string(totals.NetmailFlagCount),
                                    std::to_string(totals.XmailFlagCount),
                                    std::to_string(totals.FlagACount),
                                    std::to_string(totals.TotalSize),
                                    "",
                                    std::to_string(files.Count)};
  cells.resize(page.Columns());
  return TableRow(cells);
}

// The true sum of the files' sizes: the table's are capped as the bulletin's are.
std::string TrueSizeLine(const FileSum& sum) {
  return "<p class=\"sum\">In all " + std::to_string(sum.Count) +
         (sum.Count == 1 ? " file of " : " files of ") + std::to_string(sum.Size) +
         (sum.Size == 1 ? " byte" : " bytes") + ".</p>\n";
}

std::string Head(const std::string& own) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"generator\" content=\"" +
         std::string(kProgramName) + " " + std::string(kProgramVersion) +
         "\">\n<title>Outbound queue of " + own + "</title>\n<style>\n" + StyleSheet() +
         "</style>\n</head>\n";
}

std::string SystemLine(const std::string& own, const LocalDateTime& generated) {
  const std::string iso =
      IsoLocalTime(generated.Year, generated.Month, generated.Day, generated.Hour, generated.Minute,
                   generated.Second, generated.UtcOffset);
  return R"(<p class="system">System Report At <span class="own">)" + own + "</span> On " +
         TimeElement(iso, LocalDateTimeText(generated)) + "</p>\n";
}

std::string AddressText(const NodeAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node) + "." +
         std::to_string(a.Point);
}

std::string Page(const PageRows& page, const NodeAddress& own_address,
                 const LocalDateTime& generated, std::string_view title) {
  const std::string own = AddressText(own_address);
  const FileSum files = SumFiles(page);
  return Head(own) + "<body>\n<main>\n<h1><span>" + HtmlEscaped(title) + "</span></h1>\n" +
         SystemLine(own, generated) +
         "<div class=\"queue\" role=\"region\" aria-labelledby=\"queue\" tabindex=\"0\">\n"
         "<table>\n<caption id=\"queue\">Mail and files waiting at " +
         own + ", by destination</caption>\n<thead>\n" + HeadingRow(page.Columns()) +
         "</thead>\n<tbody>\n" + Body(page, generated) + "</tbody>\n<tfoot>\n" +
         TotalsRow(page, files) + "</tfoot>\n</table>\n</div>\n" + TrueSizeLine(files) +
         "</main>\n</body>\n</html>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
  std::string html;
  html.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string StateText(const DestinationState& state, const LocalDateTime& now) {
  std::vector<std::string> parts;
  const auto at = [](const HostTime& t) { return std::string(HostDateTimeText(t).View()); };
  if (state.BusySince) parts.push_back("busy since " + at(*state.BusySince));
  if (state.CallingSince) parts.push_back("being called since " + at(*state.CallingSince));
  if (state.Held && !state.HoldUntil) parts.emplace_back("on hold");
  if (state.Held && state.HoldUntil) {
    const HostTime until = LocalHostTime(*state.HoldUntil);
    parts.push_back((*state.HoldUntil > now.Seconds ? "on hold until " : "hold ended ") +
                    at(until));
  }
  if (state.FailedTries && *state.FailedTries != 0) {
    parts.push_back(std::to_string(*state.FailedTries) +
                    (*state.FailedTries == 1 ? " failed try" : " failed tries"));
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

std::string WaitingText(std::int64_t seconds) {
  if (seconds < 0) return "dated ahead of the clock";
  if (seconds < 60) return "less than a minute";
  constexpr std::array<std::pair<std::int64_t, std::string_view>, 3> kUnits = {
      {{86400, "day"}, {3600, "hour"}, {60, "minute"}}};
  for (const auto& [length, unit] : kUnits) {
    const std::int64_t count = seconds / length;
    if (count == 0) continue;
    return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
  }
  return {};
}

std::string QueueHtml(const std::vector<QueueRow>& rows, const QueueFiles& files,
                      const BsoQueue* bso, const NodeAddress& own_address,
                      const LocalDateTime& generated, std::string_view title) {
  PageRows page{rows, {}, bso != nullptr};
  for (const QueueRow& row : rows) page.Details.push_back(DetailsOf(row, files, bso));
  return Page(page, own_address, generated, title);
}

}  // namespace tolvane
