#include "format/queue_html.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/version.h"
#include "format/bulletin.h"
#include "format/date_text.h"
#include "format/host_text.h"
#include "format/row_text.h"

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

// A page being written.
struct Page {
  const QueueView& View;
  ByteSink& Sink;

  void Out(std::string_view html) const { Sink.Write(html); }
  [[nodiscard]] std::size_t Columns() const {
    return View.MailerStates ? kColumns.size() : kColumns.size() - 1;
  }
};

std::string Cell(std::string_view tag, std::string_view css_class, std::string_view html) {
  std::string cell = "<" + std::string(tag);
  if (tag == "th") cell += " scope=\"row\"";
  return cell + " class=\"" + std::string(css_class) + "\">" + std::string(html) + "</" +
         std::string(tag) + ">";
}

std::string TimeElement(const std::string& iso, const Text255& shown) {
  return "<time datetime=\"" + iso + "\">" + HtmlEscaped(shown.View()) + "</time>";
}

// The name of the first item listed at the oldest time; none where that time is a flow
// file's that could not be read.
std::string OldestName(const Destination& row) {
  if (!row.Oldest || row.Oldest->Seconds != row.Times.Oldest.Seconds) return {};
  return ItemNameText(row.Oldest->Origin, row.Oldest->Name);
}

// The four cells beyond the bulletin's columns.
std::array<std::string, 4> ExtraCells(const Destination& row, const LocalDateTime& generated) {
  const std::string count = std::to_string(row.Files);
  if (!row.Times.Any) return {count, "", "", ""};
  const HostTime& since = row.Times.Oldest;
  const std::string name = HtmlEscaped(OldestName(row));
  // A time the JSON has null for: no date and no waiting is made up.
  if (!HasIsoDate(since)) return {count, name, "no date", "unknown"};
  return {count, name, TimeElement(IsoTimeText(since), HostDateTimeText(since)),
          HtmlEscaped(WaitingText(generated.Seconds - since.Seconds))};
}

// One row of `cells` (HTML), the first the row's header, each in its column's class.
void TableRow(const Page& page, const std::vector<std::string>& cells) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < cells.size() && i < kColumns.size(); ++i) {
    row += Cell(i == 0 ? "th" : "td", kColumns.at(i).Class, cells.at(i));
  }
  page.Out(row + "</tr>\n");
}

void HeadingRow(const Page& page) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < page.Columns(); ++i) {
    row += R"(<th scope="col" class=")" + std::string(kColumns.at(i).Class) + "\">" +
           HtmlEscaped(kColumns.at(i).Heading) + "</th>";
  }
  page.Out(row + "</tr>\n");
}

void BodyRow(const Page& page, const Destination& row) {
  std::vector<std::string> cells = {HtmlEscaped(AddressText(row.Address, row.Shown)),
                                    HtmlEscaped(FlagCellsText(row.Netmail)),
                                    HtmlEscaped(FlagCellsText(row.Xmail)),
                                    HtmlEscaped(AttachCellText(row.FileAttach)),
                                    std::to_string(ShownSize(row)),
                                    HtmlEscaped(PackedDateTimeText(row.Latest).View())};
  for (std::string& cell : ExtraCells(row, page.View.Generated)) cells.push_back(std::move(cell));
  if (page.View.MailerStates) {
    cells.push_back(HtmlEscaped(StateText(row.State, page.View.Generated)));
  }
  TableRow(page, cells);
}

void Body(const Page& page) {
  for (const Destination& row : page.View.Rows) BodyRow(page, row);
  if (page.View.Rows.empty()) {
    page.Out("<tr><td colspan=\"" + std::to_string(page.Columns()) + R"(" class="empty">)" +
             HtmlEscaped(kNoQueueEntries) + "</td></tr>\n");
  }
}

// The bulletin's totals line under its columns, and the number of files.
void TotalsRow(const Page& page) {
  const QueueTotals& totals = page.View.Totals;
  std::vector<std::string> cells = {"Total Entries : " + std::to_string(page.View.Rows.size()),
                                    std::to_string(totals.NetmailCells),
                                    std::to_string(totals.XmailCells),
                                    std::to_string(totals.FileAttach),
                                    std::to_string(totals.BulletinSize),
                                    "",
                                    std::to_string(totals.Files)};
  cells.resize(page.Columns());
  TableRow(page, cells);
}

// The true sum of the files' sizes: the table's are capped as the bulletin's are.
std::string TrueSizeLine(const QueueTotals& totals) {
  return "<p class=\"sum\">In all " + std::to_string(totals.Files) +
         (totals.Files == 1 ? " file of " : " files of ") + std::to_string(totals.Size) +
         (totals.Size == 1 ? " byte" : " bytes") + ".</p>\n";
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
  return R"(<p class="system">System Report At <span class="own">)" + own + "</span> On " +
         TimeElement(IsoTimeText(generated), LocalDateTimeText(generated)) + "</p>\n";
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

std::string StateText(const MailerState& state, const LocalDateTime& now) {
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
  if (state.Tries && state.Tries->Valid && state.Tries->Failed != 0) {
    const int failed = state.Tries->Failed;
    parts.push_back(std::to_string(failed) + (failed == 1 ? " failed try" : " failed tries"));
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

int WriteQueuePage(const QueueView& view, ByteSink& sink) {
  const Page page{view, sink};
  const std::string own = AddressText(view.OwnAddress);
  page.Out(Head(own) + "<body>\n<main>\n<h1><span>" + HtmlEscaped(view.Title) + "</span></h1>\n" +
           SystemLine(own, view.Generated) +
           "<div class=\"queue\" role=\"region\" aria-labelledby=\"queue\" tabindex=\"0\">\n"
           "<table>\n<caption id=\"queue\">Mail and files waiting at " +
           own + ", by destination</caption>\n<thead>\n");
  HeadingRow(page);
  page.Out("</thead>\n<tbody>\n");
  Body(page);
  page.Out("</tbody>\n<tfoot>\n");
  TotalsRow(page);
  page.Out("</tfoot>\n</table>\n</div>\n" + TrueSizeLine(view.Totals) +
           "</main>\n</body>\n</html>\n");
  return 0;
}

}  // namespace tolvane
