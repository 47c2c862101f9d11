#include "format/queue_html.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "base/version.h"
#include "format/bulletin.h"
#include "format/date_text.h"
#include "format/host_text.h"
#include "format/row_text.h"
#include "queue/collecting.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

struct Column {
  std::string_view Heading;
  std::string_view Class;  // its colour and alignment in the style sheet
};

// The bulletin's six columns, then what it has no room for: the system's column only where
// names were read, the last only with states.
constexpr std::array<Column, 12> kColumns = {{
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
    {"System", "system"},
    {"State", "state"},
}};

// The page's colours are named here and given their values in :root, so that every colour
// the page shows is one of kPageColours. The fonts are the reader's own: nothing is fetched.
// Dates, times, figures and addresses never break inside; headings, a long name and the
// state wrap instead, so that the table with its State column fits a wide window and a
// portrait page. A narrow screen shows each destination as a block of labelled lines
// (the labels are made from kColumns below); the table's box scrolls sideways only where
// a window is neither. On paper it is black on white, and its totals are printed once,
// under the last row, not at each page's foot as though a subtotal.
constexpr std::string_view kStyleRules = R"(html{background:var(--black);color:var(--white)}
body{margin:0;padding:1em;font-family:"DejaVu Sans Mono","Liberation Mono",Menlo,Consolas,monospace;line-height:1.4}
h1{font-size:1.2em;font-weight:bold;text-align:center;color:var(--light-green);margin:0.5em 0}
h1 span{border-bottom:0.2em double var(--light-red);white-space:pre-wrap}
p{text-align:center;color:var(--light-cyan);overflow-wrap:anywhere}
.own{color:var(--yellow)}
time{color:var(--white)}
time,.at{white-space:nowrap}
.queue{overflow-x:auto;box-sizing:border-box;width:fit-content;max-width:100%;margin:1em auto;border:2px solid var(--light-blue)}
table{border-collapse:collapse;font-size:0.875em}
caption{color:var(--white);padding:0.4em;text-align:left}
th,td{padding:0.15em 0.4em;text-align:left;font-weight:normal;vertical-align:top}
td,tbody th,tfoot th{white-space:nowrap}
thead th{border-bottom:2px solid var(--light-blue);vertical-align:bottom}
tfoot th,tfoot td{border-top:2px solid var(--light-blue)}
td.oldest,td.state{white-space:normal}
td.oldest{overflow-wrap:anywhere;min-width:12ch}
.address,.oldest,.state{color:var(--white)}
.netmail{color:var(--light-green)}
.xmail{color:var(--light-cyan)}
.attach,.waiting,.empty{color:var(--light-red)}
.size,.files{color:var(--yellow);text-align:right}
.latest,.since{color:var(--light-magenta)}
.latest time,.since time{color:inherit}
.empty{text-align:center;padding:1em}
td.system{white-space:normal;overflow-wrap:anywhere;min-width:14ch}
.name{color:var(--yellow)}
.location,.sysop{color:var(--light-cyan)}
.stale{box-sizing:border-box;width:fit-content;max-width:100%;margin:1em auto}
h2{font-size:1em;font-weight:bold;color:var(--light-red);margin:0.5em 0}
.stale ol{margin:0;padding-left:2.5em;overflow-wrap:anywhere}
.stale .address,.stale .waiting{white-space:nowrap}
)";

// Where a table of up to twelve columns no longer fits: the rows become blocks.
constexpr std::string_view kNarrowScreen = "screen and (max-width:60em)";
constexpr std::string_view kNarrowRules = R"(.queue{width:auto}
table,caption,tbody,tfoot,tr,th,td{display:block}
thead{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%)}
tbody tr,tfoot tr{border-top:2px solid var(--light-blue);padding:0.3em 0}
tbody tr:first-child{border-top:0}
tbody th,tfoot th{font-weight:bold;white-space:normal}
tfoot th,tfoot td{border-top:0}
.queue td{white-space:normal;padding-left:calc(18ch + 0.4em);text-align:left}
td:empty{display:none}
td::before{display:inline-block;width:18ch;margin-left:-18ch;vertical-align:top}
.queue .empty{padding:1em;text-align:center}
.empty::before{display:none}
)";

constexpr std::string_view kPrintRules =
    R"(@media print{html,body{background:#ffffff;color:#000000}*{color:#000000!important;border-color:#000000!important}
body{padding:0;font-size:6.5pt}.queue{overflow:visible}table{font-size:1em}th,td{padding:0.05em 0.2em}
thead th{white-space:normal}td.waiting{white-space:normal;min-width:12ch}
tfoot th{white-space:normal}td.system{min-width:10ch}
tfoot{display:table-row-group}tr{break-inside:avoid}}
)";

std::string ColourText(std::uint32_t rgb) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += kDigits.at(rgb >> shift & 0xFU);
  return text;
}

// On a narrow screen each cell is labelled with its column's heading.
std::string NarrowRules() {
  std::string css = "@media " + std::string(kNarrowScreen) + "{" + std::string(kNarrowRules);
  for (const Column& column : kColumns) {
    css += "td." + std::string(column.Class) + "::before{content:\"" + std::string(column.Heading) +
           "\"}\n";
  }
  return css + "}\n";
}

std::string StyleSheet() {
  std::string css = ":root{--black:" + ColourText(kPageBackground);
  for (const PageColour& colour : kPageColours) {
    css += ";--" + std::string(colour.Name) + ":" + ColourText(colour.Shown);
  }
  return css + "}\n" + std::string(kStyleRules) + NarrowRules() + std::string(kPrintRules);
}

// The length of the UTF-8 sequence a lead byte of valid UTF-8 starts.
std::size_t Utf8Length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0xC0) return 1;
  if (byte < 0xE0) return 2;
  return byte < 0xF0 ? 3 : 4;
}

char32_t CodePoint(std::string_view sequence) {
  constexpr std::array<unsigned, 5> kLeadBits = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = static_cast<unsigned char>(sequence.front()) & kLeadBits.at(sequence.size());
  for (const char next : sequence.substr(1)) {
    code = code << 6U | (static_cast<unsigned char>(next) & 0x3FU);
  }
  return code;
}

// Characters that would reorder the text around them (bidirectional controls) or end its
// line: a name could show "gnp.exe" as "exe.png".
bool TurnsText(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// One character of valid UTF-8 as the page shows it.
void AppendShown(std::string_view sequence, std::string* html) {
  const char32_t code = CodePoint(sequence);
  constexpr std::array<std::pair<char32_t, std::string_view>, 5> kReferences = {
      {{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}}};
  for (const auto& [character, reference] : kReferences) {
    if (code == character) {
      *html += reference;
      return;
    }
  }
  // Control characters as the PC shows their codes: a terminal that is given the page
  // (cat) is never retitled or cleared by a name.
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
    AppendCp437AsUtf8(static_cast<std::uint8_t>(code), html);
  } else if (TurnsText(code)) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    *html += "&lt;U+";
    for (int shift = 12; shift >= 0; shift -= 4) *html += kDigits.at(code >> shift & 0xFU);
    *html += "&gt;";
  } else {
    *html += sequence;
  }
}

// One thing the control files say: its words and the time they name.
struct StatePart {
  std::string Words;
  std::optional<HostTime> At;
};

std::vector<StatePart> StateParts(const MailerState& state, const LocalDateTime& now) {
  std::vector<StatePart> parts;
  if (state.BusySince) parts.push_back({"busy since", state.BusySince});
  if (state.CallingSince) parts.push_back({"being called since", state.CallingSince});
  if (state.Held && !state.HoldUntil) parts.push_back({"on hold", std::nullopt});
  if (state.Held && state.HoldUntil) {
    parts.push_back({*state.HoldUntil > now.Seconds ? "on hold until" : "hold ended",
                     LocalHostTime(*state.HoldUntil)});
  }
  if (state.Tries && state.Tries->Valid && state.Tries->Failed != 0) {
    const int failed = state.Tries->Failed;
    parts.push_back(
        {std::to_string(failed) + (failed == 1 ? " failed try" : " failed tries"), std::nullopt});
  }
  return parts;
}

constexpr std::size_t kSystemColumn = 10;
constexpr std::size_t kStateColumn = 11;

// The system column: what the lists say, or, without them, which of two or more FTN
// domains a row's mail is queued in (a row may hold equal addresses of several).
bool ShowsSystem(const QueueView& view) {
  return NamesRead(view) || view.Domains.size() > 1;
}

// The columns a view's page shows.
std::vector<Column> ShownColumns(const QueueView& view) {
  std::vector<Column> columns(kColumns.begin(), kColumns.begin() + kSystemColumn);
  if (ShowsSystem(view)) columns.push_back(kColumns.at(kSystemColumn));
  if (view.MailerStates) columns.push_back(kColumns.at(kStateColumn));
  return columns;
}

// A page being written.
struct Page {
  const QueueView& View;
  ByteSink& Sink;
  std::vector<Column> Columns = ShownColumns(View);

  void Out(std::string_view html) const { Sink.Write(html); }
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

// A file's time; one the host could not date has no machine-readable form.
std::string HostTimeHtml(const HostTime& time) {
  if (HasIsoDate(time)) return TimeElement(IsoTimeText(time), HostDateTimeText(time));
  return "<span class=\"at\">" + HtmlEscaped(HostDateTimeText(time).View()) + "</span>";
}

std::string StateHtml(const MailerState& state, const LocalDateTime& now) {
  std::string html;
  for (const StatePart& part : StateParts(state, now)) {
    html += (html.empty() ? "" : ", ") + HtmlEscaped(part.Words);
    if (part.At) html += " " + HostTimeHtml(*part.At);
  }
  return html;
}

// The name of the first item listed at the oldest time; none where that time is a flow
// file's that could not be read.
std::string OldestName(const Destination& row) {
  if (!row.Oldest || row.Oldest->Seconds != row.Times.Oldest.Seconds) return {};
  return ItemNameText(row.Oldest->Origin, row.Oldest->Name);
}

// A name from the disk, isolated: one in a right-to-left script does not reorder what
// stands around it.
std::string NameHtml(const std::string& name) {
  return name.empty() ? name : "<bdi>" + HtmlEscaped(name) + "</bdi>";
}

// How long a row's oldest item has waited; a time the JSON has null for is not guessed at.
std::string WaitingHtml(const Destination& row, const LocalDateTime& generated) {
  const auto waiting = WaitingSeconds(row, generated.Seconds);
  if (!waiting || !HasIsoDate(row.Times.Oldest)) return "unknown";
  return HtmlEscaped(WaitingText(*waiting));
}

// The four cells beyond the bulletin's columns.
std::array<std::string, 4> ExtraCells(const Destination& row, const LocalDateTime& generated) {
  const std::string count = std::to_string(row.Files);
  if (!row.Times.Any) return {count, "", "", ""};
  const HostTime& since = row.Times.Oldest;
  const std::string name = NameHtml(OldestName(row));
  if (!HasIsoDate(since)) return {count, name, "no date", WaitingHtml(row, generated)};
  return {count, name, TimeElement(IsoTimeText(since), HostDateTimeText(since)),
          WaitingHtml(row, generated)};
}

// A text of a nodelist (code page 437), isolated: the lists are outside input.
std::string ListTextHtml(std::string_view text, std::string_view css_class) {
  return "<bdi class=\"" + std::string(css_class) + "\">" + HtmlEscaped(Cp437ToUtf8(text)) +
         "</bdi>";
}

// The system's name and, after a comma, its place: the boss node's for a point that its
// pointlist does not list, and then said to be.
std::string SystemNameHtml(const NodeInfo& node) {
  std::string html;
  if (!node.Name().empty()) html = ListTextHtml(node.Name(), "name");
  if (!node.Location().empty()) {
    html += (html.empty() ? "" : ", ") + ListTextHtml(node.Location(), "location");
  }
  if (node.Boss) html += (html.empty() ? "" : " ") + std::string("(its boss node)");
  return html;
}

// What the lists say of a row's standing: "Down in the nodelist", "listed in the
// pointlist", "not in the nodelist"; nothing where no list was read.
std::string StandingText(const QueueView& view, const Destination& row) {
  if (!row.Node) return NamesRead(view) ? "not in the nodelist" : "";
  const std::string_view list =
      row.Node->From == NodeListKind::kPointlist ? "pointlist" : "nodelist";
  const std::string_view keyword = NodeStatusKeyword(row.Node->Status);
  return (keyword.empty() ? std::string("listed") : std::string(keyword)) + " in the " +
         std::string(list);
}

// The system's column: its name and place, sysop and standing, and the FTN domains its
// mail is queued in.
std::string SystemCell(const QueueView& view, const Destination& row) {
  std::string html;
  if (row.Node) {
    html = SystemNameHtml(*row.Node);
    if (!row.Node->Sysop().empty()) {
      html += (html.empty() ? "" : ", ") + ListTextHtml(row.Node->Sysop(), "sysop");
    }
    const std::string_view keyword = NodeStatusKeyword(row.Node->Status);
    if (!keyword.empty()) html += (html.empty() ? "" : ", ") + std::string(keyword);
  } else {
    html = StandingText(view, row);
  }
  const std::vector<std::string_view> domains = DomainNames(view, row);
  for (std::size_t i = 0; i < domains.size(); ++i) {
    html += std::string(i == 0 ? (html.empty() ? "" : "; ") : ", ") +
            (i == 0 ? (domains.size() == 1 ? "domain " : "domains ") : "") +
            NameHtml(std::string(domains[i]));
  }
  return html;
}

// One row of `cells` (HTML), the first the row's header, each in its column's class.
void TableRow(const Page& page, const std::vector<std::string>& cells) {
  std::string row = "<tr>";
  for (std::size_t i = 0; i < cells.size() && i < page.Columns.size(); ++i) {
    row += Cell(i == 0 ? "th" : "td", page.Columns.at(i).Class, cells.at(i));
  }
  page.Out(row + "</tr>\n");
}

void HeadingRow(const Page& page) {
  std::string row = "<tr>";
  for (const Column& column : page.Columns) {
    row += R"(<th scope="col" class=")" + std::string(column.Class) + "\">" +
           HtmlEscaped(column.Heading) + "</th>";
  }
  page.Out(row + "</tr>\n");
}

// Whose oldest item has waited longer than the threshold, the longest waiting first.
std::vector<const Destination*> NotCollecting(const QueueView& view) {
  std::vector<const Destination*> rows;
  for (const Destination& row : view.Rows) {
    if (IsStale(row, view.Generated.Seconds, view.StaleDays)) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Destination* a, const Destination* b) {
    return a->Times.Oldest.Seconds < b->Times.Oldest.Seconds;
  });
  return rows;
}

std::string DaysText(std::uint16_t days) {
  return std::to_string(days) + (days == 1 ? " day" : " days");
}

std::string BytesText(std::int64_t bytes) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// A destination that is not collecting: who, how long its oldest item has waited, how
// much waits, and what the lists say of it.
std::string NotCollectingItem(const QueueView& view, const Destination& row) {
  std::string html =
      "<li><span class=\"address\">" + HtmlEscaped(AddressText(row.Address, row.Shown)) + "</span>";
  if (row.Node) {
    const std::string name = SystemNameHtml(*row.Node);
    if (!name.empty()) html += " " + name;
  }
  html += R"(: waiting <span class="waiting">)" + WaitingHtml(row, view.Generated) + "</span>, " +
          BytesText(row.Size);
  const std::string standing = StandingText(view, row);
  if (!standing.empty()) html += ", " + standing;
  return html + "</li>\n";
}

// Above the table, what a sysop asks first: who is not collecting their mail.
void NotCollectingSection(const Page& page) {
  const std::vector<const Destination*> rows = NotCollecting(page.View);
  const std::string days = DaysText(page.View.StaleDays);
  if (rows.empty()) {
    page.Out("<p class=\"collecting\">No destination has waited longer than " + days + ".</p>\n");
    return;
  }
  page.Out(R"(<section class="stale" aria-labelledby="stale">)"
           "\n<h2 id=\"stale\">Not collecting: waiting longer than " +
           days + "</h2>\n<ol>\n");
  for (const Destination* row : rows) page.Out(NotCollectingItem(page.View, *row));
  page.Out("</ol>\n</section>\n");
}

void BodyRow(const Page& page, const Destination& row) {
  std::vector<std::string> cells = {HtmlEscaped(AddressText(row.Address, row.Shown)),
                                    HtmlEscaped(FlagCellsText(row.Netmail)),
                                    HtmlEscaped(FlagCellsText(row.Xmail)),
                                    HtmlEscaped(AttachCellText(row.FileAttach)),
                                    std::to_string(ShownSize(row)),
                                    HtmlEscaped(PackedDateTimeText(row.Latest).View())};
  for (std::string& cell : ExtraCells(row, page.View.Generated)) cells.push_back(std::move(cell));
  if (ShowsSystem(page.View)) cells.push_back(SystemCell(page.View, row));
  if (page.View.MailerStates) {
    cells.push_back(StateHtml(*row.State, page.View.Generated));
  }
  TableRow(page, cells);
}

void Body(const Page& page) {
  for (const Destination& row : page.View.Rows) BodyRow(page, row);
  if (page.View.Rows.empty()) {
    page.Out("<tr><td colspan=\"" + std::to_string(page.Columns.size()) + R"(" class="empty">)" +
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
  cells.resize(page.Columns.size());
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

std::string HtmlEscaped(std::string_view text) {
  const std::string utf8 = HostTextToUtf8(text);
  std::string html;
  html.reserve(utf8.size());
  for (std::string_view rest = utf8; !rest.empty();) {
    const std::size_t length = Utf8Length(rest.front());
    AppendShown(rest.substr(0, length), &html);
    rest.remove_prefix(length);
  }
  return html;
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
           SystemLine(own, view.Generated));
  NotCollectingSection(page);
  page.Out(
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
