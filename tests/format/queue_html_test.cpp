// The queue as a web page: its table against the plain bulletin of the same queue, names
// from the disk as text, the colours' contrast, the HTML checker; then the page in headless
// Chromium: its document, a screenshot, a phone's width and a print.
#include "format/queue_html.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>

#include "dos/find.h"
#include "format/bulletin.h"
#include "screen/cp437.h"
#include "support/browser/bounded_run.h"
#include "support/browser/headless_browser.h"
#include "support/browser/png_image.h"
#include "support/browser/shown_table.h"
#include "support/child_process.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/queue_view.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ShownTable;

// 18 Nov 2024 09:30:00 in UTC+1; 1731918600 is that instant.
constexpr std::int64_t kNow = 1731918600;
const LocalDateTime kGenerated{2024, 11, 18, 1, 9, 30, 0, kNow, 3600};

HostTime LocalTime(std::int64_t seconds) {
  // The fixture's times lie within the days before kNow, all in UTC+1.
  const std::int64_t local = seconds + 3600;
  const std::int64_t day = local / 86400 - kNow / 86400;  // 0 is 18 Nov 2024
  const auto in_day = static_cast<int>(local % 86400);
  return HostTime{
      2024,    11,  18 + static_cast<int>(day), in_day / 3600, in_day / 60 % 60, in_day % 60,
      seconds, 3600};
}

QueuedFile File(std::string_view name, NodeAddress address, std::int64_t size,
                std::int64_t seconds) {
  QueuedFile file;
  file.Address = address;
  file.NameLength = static_cast<std::uint8_t>(name.size());
  std::copy(name.begin(), name.end(), file.Name.begin());
  file.Xmail = true;
  file.Size = size;
  file.Modified = LocalTime(seconds);
  return file;
}

// A merged queue and the files behind it, as a run leaves them for the reports.
struct Queue {
  QueueTable Table;
  QueueFiles Files;

  void AddRow(QueueEntry row, std::initializer_list<QueuedFile> files) {
    std::int64_t latest = 0;
    for (const QueuedFile& file : files) {
      Files.Files.at(static_cast<std::size_t>(Files.Count++)) = file;
      latest = std::max(latest, file.Modified.Seconds);
    }
    row.Latest = PackDateTime(LocalTime(latest));
    Table.Slots.at(static_cast<std::size_t>(Table.EntryCount++)) = row;
  }
};

QueueEntry Row(NodeAddress address, std::int32_t size) {
  QueueEntry row;
  row.Address = address;
  row.Size = size;
  return row;
}

// Three destinations: a node with hold Xmail and a file attach of 3 GiB (its size capped
// in the bulletin), a point with crash netmail, a node of another zone with everything.
Queue SampleQueue() {
  Queue queue;
  QueueEntry point = Row({2, 250, 1, 7}, 1200);
  point.NetmailC = 1;
  queue.AddRow(point, {File("C-POINT.007", {2, 250, 1, 7}, 1200, kNow - 600)});
  QueueEntry node = Row({2, 250, 100, 0}, 2147483647);
  node.XmailH = 1;
  node.FlagA = 1;
  queue.AddRow(
      node, {File("H-00206Y.02S", {2, 250, 100, 0}, 44032, kNow - std::int64_t{3} * 86400 - 7200),
             File("A-00206Y.02S", {2, 250, 100, 0}, 3LL << 30, kNow - 86400)});
  QueueEntry far = Row({4, 900, 101, 0}, 768);
  far.NetmailN = far.NetmailI = far.XmailH = far.XmailN = far.XmailC = far.XmailI = 1;
  queue.AddRow(far, {File("I-0040P0.02T", {4, 900, 101, 0}, 768, kNow - std::int64_t{5} * 3600)});
  return queue;
}

std::string PlainBulletin(const Queue& queue) {
  FixedClock clock(kGenerated);
  return testing::BulletinText(testing::TableView(queue.Table, NodeAddress{2, 250, 1, 0}),
                               BulletinStyle::kPlain, clock);
}

// The page of the queue; with `states`, of a run with a BinkleyTerm-style outbound whose
// control files say them, one for each of the queue's first rows.
std::string Page(const Queue& queue, const std::vector<MailerState>& states = {},
                 bool with_states = false,
                 const std::function<void(tolvane::QueueView&)>& adjust = {}) {
  MemoryHostFs fs;
  DetailStore store(fs);
  tolvane::QueueView view =
      testing::TableView(queue.Table, queue.Files, NodeAddress{2, 250, 1, 0}, store);
  view.Generated = kGenerated;
  view.MailerStates = with_states;
  for (std::size_t i = 0; i < states.size() && i < view.Rows.size(); ++i) {
    view.Rows[i].State.Edit() = states[i];
  }
  if (adjust) adjust(view);
  testing::StringSink sink;
  EXPECT_EQ(WriteQueuePage(view, sink), 0);
  return sink.Text;
}

std::string PageWithStates(const Queue& queue, const std::vector<MailerState>& states) {
  return Page(queue, states, true);
}

MailerState Busy(std::int64_t since) {
  MailerState state;
  state.BusySince = LocalTime(since);
  return state;
}

MailerState Held(std::optional<std::int64_t> until, std::uint16_t failed_tries) {
  MailerState state;
  state.Held = true;
  state.HoldUntil = until;
  state.Tries = SessionTries{true, 0, failed_tries, ""};
  return state;
}

MailerState Calling(std::int64_t since) {
  MailerState state;
  state.CallingSince = LocalTime(since);
  return state;
}

MailerState Tries(std::uint16_t failed) {
  MailerState state;
  state.Tries = SessionTries{true, 0, failed, ""};
  return state;
}

// Names a D'Bridge outbound cannot hold but a page must survive: markup, quotes, a
// character reference, code page 437 letters and a control byte.
Queue HostileQueue() {
  Queue queue;
  const std::array<std::string_view, 3> names = {"<script>.&\"'", "&lt;b&gt;.A",
                                                 "N-<i>\x81\x07.\xff\"'"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const NodeAddress address{2, 250, static_cast<std::int16_t>(10 + i), 0};
    QueueEntry row = Row(address, 10);
    row.XmailN = 1;
    queue.AddRow(row, {File(names.at(i), address, 10, kNow - 60)});
  }
  return queue;
}

const std::set<std::string> kPageElements = {
    "bdi",  "body",  "caption", "div",   "h1",      "h2",    "head",  "html",  "li",
    "main", "meta",  "ol",      "p",     "section", "span",  "style", "table", "tbody",
    "td",   "tfoot", "th",      "thead", "time",    "title", "tr"};

// `bytes` converted by iconv from one encoding to another; nothing when they are not
// valid in the first.
std::optional<std::string> Converted(const std::string& bytes, const char* from, const char* to) {
  iconv_t convert = ::iconv_open(to, from);
  std::string in = bytes;
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t done = ::iconv(convert, &in_at, &in_left, &out_at, &out_left);
  ::iconv_close(convert);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

bool ValidUtf8(const std::string& text) {
  return Converted(text, "UTF-8", "UTF-32LE").has_value();
}

// One character in UTF-8, from its code: this file holds no bidirectional control as such.
std::string Utf8Of(char32_t code) {
  std::string utf32(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) utf32[i] = static_cast<char>(code >> (8 * i) & 0xFFU);
  return Converted(utf32, "UTF-32LE", "UTF-8").value_or("");
}

TEST(QueueHtmlTest, WaitingIsSaidInWholeUnits) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {{-1, "dated ahead of the clock"},
                                                                   {0, "less than a minute"},
                                                                   {59, "less than a minute"},
                                                                   {60, "1 minute"},
                                                                   {119, "1 minute"},
                                                                   {120, "2 minutes"},
                                                                   {3599, "59 minutes"},
                                                                   {3600, "1 hour"},
                                                                   {86399, "23 hours"},
                                                                   {86400, "1 day"},
                                                                   {3 * 86400 + 7199, "3 days"}};
  for (const auto& [seconds, words] : cases) EXPECT_EQ(WaitingText(seconds), words) << seconds;
}

TEST(QueueHtmlTest, TheTableShowsTheBulletinsRowsAndTotals) {
  const Queue queue = SampleQueue();
  const ShownTable page = testing::ReadPage(Page(queue));
  const ShownTable bulletin = testing::ReadBulletin(PlainBulletin(queue));
  ASSERT_EQ(bulletin.Rows.size(), 3U);
  EXPECT_EQ(testing::BulletinPart(page), bulletin);
  EXPECT_EQ(page.SystemLine, "System Report At 2:250/1.0 On Mon 18-Nov-2024 09:30");
  // What the bulletin has no room for: the files, the oldest of them and its waiting.
  EXPECT_EQ(page.Headings.size(), 10U);
  EXPECT_EQ(page.Rows.at(1),
            (std::vector<std::string>{"2:250/100.0", "- - - -", "H - - -", "A", "2147483647",
                                      "17-Nov-2024 09:30", "2", "H-00206Y.02S", "15-Nov-2024 07:30",
                                      "3 days"}));
  EXPECT_EQ(page.Rows.at(0).at(9), "10 minutes");
  EXPECT_EQ(page.Rows.at(2).at(9), "5 hours");
  EXPECT_EQ(page.Totals.at(6), "4");
  const std::string html = Page(queue);
  EXPECT_NE(html.find("<time datetime=\"2024-11-15T07:30:00+01:00\">"), std::string::npos);
  EXPECT_NE(html.find("In all 4 files of 3221271472 bytes."), std::string::npos);
}

// A file time the host could not turn into a date: no date and no waiting made up.
TEST(QueueHtmlTest, AnUndatedOldestFileHasNoDateOrWaiting) {
  Queue queue;
  QueuedFile undated = File("N-00206Y.001", {2, 250, 1, 0}, 5, kNow);
  undated.Modified = HostTime{kYearBeforeDates, 1, 1, 0, 0, 0, -(std::int64_t{1} << 62), 0};
  queue.AddRow(Row({2, 250, 1, 0}, 5), {undated, File("N-00206Y.002", {2, 250, 1, 0}, 5, kNow)});
  const ShownTable page = testing::ReadPage(Page(queue));
  ASSERT_EQ(page.Rows.size(), 1U);
  EXPECT_EQ(page.Rows.at(0).at(6), "2");
  EXPECT_EQ(page.Rows.at(0).at(7), "N-00206Y.001");
  EXPECT_EQ(page.Rows.at(0).at(8), "no date");
  EXPECT_EQ(page.Rows.at(0).at(9), "unknown");
}

// Hold times are seconds since 1970, shown in local time: here UTC+1 as the fixture's.
class FixtureTimeZone {
 public:
  FixtureTimeZone() {
    const char* tz = std::getenv("TZ");  // NOLINT(concurrency-mt-unsafe): one thread
    saved_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    ::setenv("TZ", "CET-1", 1);  // NOLINT(concurrency-mt-unsafe): one thread
    ::tzset();
  }
  ~FixtureTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);  // NOLINT(concurrency-mt-unsafe): one thread
    } else {
      ::unsetenv("TZ");  // NOLINT(concurrency-mt-unsafe): one thread
    }
    ::tzset();
  }
  FixtureTimeZone(const FixtureTimeZone&) = delete;
  FixtureTimeZone& operator=(const FixtureTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

class QueueHtmlStateTest : public ::testing::Test {
 protected:
  FixtureTimeZone zone_;
};

// What the State cell of the sample's first row says of `state`.
std::string StateCell(const MailerState& state) {
  const ShownTable page = testing::ReadPage(PageWithStates(SampleQueue(), {state}));
  return page.Rows.empty() ? "no row" : page.Rows.front().back();
}

TEST_F(QueueHtmlStateTest, ControlFilesAreSaidInWords) {
  struct Case {
    MailerState state;
    std::string text;
  };
  MailerState all = Held(kNow + 60, 3);
  all.BusySince = LocalTime(kNow - 120);
  MailerState invalid_tries;
  invalid_tries.Tries = SessionTries{false, 0, 7, ""};
  for (const Case& c : {
           Case{{}, ""},
           Case{Busy(kNow - 120), "busy since 18-Nov-2024 09:28"},
           Case{Calling(kNow - 60), "being called since 18-Nov-2024 09:29"},
           Case{Held(std::nullopt, 0), "on hold"},
           Case{Held(kNow + 86400, 0), "on hold until 19-Nov-2024 09:30"},
           Case{Held(kNow - 3600, 0), "hold ended 18-Nov-2024 08:30"},
           Case{Tries(0), ""},
           Case{Tries(1), "1 failed try"},
           Case{invalid_tries, ""},
           Case{all,
                "busy since 18-Nov-2024 09:28, on hold until 18-Nov-2024 09:31, 3 failed tries"},
       }) {
    EXPECT_EQ(StateCell(c.state), c.text);
  }
}

TEST_F(QueueHtmlStateTest, WithStatesTheTableHasAStateColumn) {
  const Queue queue = SampleQueue();
  const std::vector<MailerState> states = {Busy(kNow - 120), {}, Held(kNow + 86400, 2)};
  const std::string html = PageWithStates(queue, states);
  const ShownTable page = testing::ReadPage(html);
  EXPECT_EQ(testing::BulletinPart(page), testing::ReadBulletin(PlainBulletin(queue)));
  ASSERT_EQ(page.Headings.size(), 11U);
  EXPECT_EQ(page.Headings.back(), "State");
  ASSERT_EQ(page.Rows.size(), 3U);
  EXPECT_EQ(page.Rows.at(0).back(), "busy since 18-Nov-2024 09:28");
  EXPECT_EQ(page.Rows.at(1).back(), "");
  EXPECT_EQ(page.Rows.at(2).back(), "on hold until 19-Nov-2024 09:30, 2 failed tries");
  EXPECT_NE(html.find(R"(on hold until <time datetime="2024-11-19T09:30:00+01:00">)"),
            std::string::npos);
  EXPECT_EQ(page.Totals.size(), 11U);
  const std::string empty = PageWithStates(Queue{}, states);
  EXPECT_EQ(testing::ReadPage(empty).Headings.size(), 11U);
  EXPECT_NE(empty.find(R"(<td colspan="11" class="empty">)"), std::string::npos);
}

TEST(QueueHtmlTest, AnEmptyQueueSaysSo) {
  const Queue queue;
  const ShownTable page = testing::ReadPage(Page(queue));
  EXPECT_EQ(testing::BulletinPart(page), testing::ReadBulletin(PlainBulletin(queue)));
  EXPECT_EQ(page.Empty, "No Outbound Queue Entries Found");
  EXPECT_TRUE(page.Rows.empty());
  EXPECT_EQ(page.Totals.at(0), "Total Entries : 0");
  EXPECT_NE(Page(queue).find("In all 0 files of 0 bytes."), std::string::npos);
}

TEST(QueueHtmlTest, NamesFromTheDiskShowAsTextInUtf8) {
  const std::string html = Page(HostileQueue());
  const ShownTable page = testing::ReadPage(html);
  ASSERT_EQ(page.Rows.size(), 3U);
  EXPECT_EQ(page.Rows.at(0).at(7), "<script>.&\"'");
  EXPECT_EQ(page.Rows.at(1).at(7), "&lt;b&gt;.A");
  EXPECT_EQ(page.Rows.at(2).at(7), "N-<i>\u00FC\u2022.\u00A0\"'");  // code page 437's glyphs
  for (const std::string& element : testing::ElementNames(html)) {
    EXPECT_TRUE(kPageElements.contains(element)) << element;
  }
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<i>"), std::string::npos);
  EXPECT_TRUE(ValidUtf8(html));
}

// A destination of a BinkleyTerm-style outbound whose oldest file is `name`: its bytes
// as the host gave them, not limited to 8.3 names in code page 437 as D'Bridge's are.
Destination BsoRow(std::uint16_t node, std::string_view name) {
  Destination row;
  row.Address = {2, 250, node, 0};
  row.Outbounds = static_cast<OutboundSet>(Outbound::kBso);
  row.Size = row.BulletinSize = 10;
  row.Files = 1;
  row.Times.Take(LocalTime(kNow - 60));
  row.Latest = PackDateTime(LocalTime(kNow - 60));
  row.Oldest =
      OldestItem{kNow - 60, "/var/spool/ftn/outbound/" + std::string(name), ItemOrigin::kBso};
  return row;
}

// The characters no text from the disk may bring into the page as they are: C0 controls
// but the page's own line ends, DEL, C1 controls, and those that reorder text or end a
// line. Gives each one found, as U+XXXX.
std::vector<std::string> RawControls(const std::string& html) {
  const std::optional<std::string> utf32 = Converted(html, "UTF-8", "UTF-32LE");
  if (!utf32) return {"not UTF-8"};
  const std::set<char32_t> turning = {0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B,
                                      0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  std::vector<std::string> found;
  for (std::size_t at = 0; at + 4 <= utf32->size(); at += 4) {
    char32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      code |= static_cast<char32_t>(static_cast<unsigned char>((*utf32)[at + i])) << (8 * i);
    }
    if ((code < 0x20 && code != '\n') || (code >= 0x7F && code <= 0x9F) || turning.contains(code)) {
      std::array<char, 16> text{};
      static_cast<void>(
          std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(code)));
      found.emplace_back(text.data());
    }
  }
  return found;
}

// Names that would act on what reads the page: retitle or clear a terminal that is given
// it (cat), show "gnp.exe" as "exe.png", or close the markup.
struct HostileName {
  std::string Name;   // as the disk has it
  std::string Held;   // what the page's bytes hold of it
  std::string Shown;  // what a reader sees
};

constexpr char kLongName[] =
    "the-nodelist-segment-of-region-25-with-its-daily-differences-since-monday.zip";

// Each bidirectional control, and the line and paragraph separators, in a name of its own.
constexpr std::array<char32_t, 14> kTurning = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E,
                                               0x2066, 0x2067, 0x2068, 0x2069, 0x200E,
                                               0x200F, 0x061C, 0x2028, 0x2029};

const std::vector<HostileName>& HostileNames() {
  static const std::vector<HostileName> names = [] {
    std::vector<HostileName> list = {
        {"\x1B]0;owned\x07.pkt", "\u2190]0;owned\u2022.pkt", "\u2190]0;owned\u2022.pkt"},
        {"\x1B[2J\x1B[H.flo", "\u2190[2J\u2190[H.flo", "\u2190[2J\u2190[H.flo"},
        {"a\tb\nc\rd\x7F", "a\u25CBb\u25D9c\u266Ad\u2302", "a\u25CBb\u25D9c\u266Ad\u2302"},
        {"\xC2\x9B"
         "2J\xC2\x85.zip",
         "\u00A22J\u00E0.zip", "\u00A22J\u00E0.zip"},  // C1: CSI, NEL
        {"photo" + Utf8Of(0x202E) + "gnp.exe", "photo&lt;U+202E&gt;gnp.exe",
         "photo<U+202E>gnp.exe"},
        {"it's \"a\" <b>&amp;<br>", "it&#39;s &quot;a&quot; &lt;b&gt;&amp;amp;&lt;br&gt;",
         "it's \"a\" <b>&amp;<br>"},
        {"\xFF\x1B\x9B.pkt", "\u00A0\u2190\u00A2.pkt", "\u00A0\u2190\u00A2.pkt"},  // not UTF-8
        {"\u05E7\u05D5\u05D1\u05E5.pkt", "\u05E7\u05D5\u05D1\u05E5.pkt",
         "\u05E7\u05D5\u05D1\u05E5.pkt"},   // Hebrew stays itself, isolated
        {kLongName, kLongName, kLongName},  // a file box's: wider than a phone
    };
    for (const char32_t code : kTurning) {
      std::array<char, 8> hex{};
      static_cast<void>(std::snprintf(hex.data(), hex.size(), "%04X", static_cast<unsigned>(code)));
      const std::string mark = "U+" + std::string(hex.data());
      list.push_back({"a" + Utf8Of(code) + "b", "a&lt;" + mark + "&gt;b", "a<" + mark + ">b"});
    }
    return list;
  }();
  return names;
}

// The page of a BinkleyTerm-style outbound whose destinations' oldest files have those names.
std::string HostileNamesPage() {
  std::vector<Destination> rows;
  for (std::size_t i = 0; i < HostileNames().size(); ++i) {
    rows.push_back(BsoRow(static_cast<std::uint16_t>(10 + i), HostileNames()[i].Name));
  }
  QueueView view = testing::RowsView(std::move(rows), NodeAddress{2, 250, 1, 0});
  view.Generated = kGenerated;
  testing::StringSink sink;
  EXPECT_EQ(WriteQueuePage(view, sink), 0);
  return sink.Text;
}

// The page holds them shown: control characters as the code page 437 characters of their
// codes, characters that reorder or break text as their code, markup characters as
// references; each name isolated. The page's bytes are checked, not only what a parser
// makes of them: a parser undoes every reference.
TEST(QueueHtmlTest, NamesFromTheDiskReachThePageShownNotObeyed) {
  const std::string html = HostileNamesPage();
  const ShownTable page = testing::ReadPage(html);
  ASSERT_EQ(page.Rows.size(), HostileNames().size());
  for (std::size_t i = 0; i < HostileNames().size(); ++i) {
    const HostileName& name = HostileNames()[i];
    EXPECT_NE(html.find("<td class=\"oldest\"><bdi>" + name.Held + "</bdi></td>"),
              std::string::npos)
        << name.Held;
    EXPECT_EQ(page.Rows[i].at(7), name.Shown);
  }
  EXPECT_EQ(RawControls(html), std::vector<std::string>{});
  for (const char byte : {'\x1B', '\x07', '\x7F'}) {
    EXPECT_EQ(html.find(byte), std::string::npos) << static_cast<int>(byte);
  }
  EXPECT_EQ(html.find(Utf8Of(0x202E)), std::string::npos);
}

// A nodelist entry: name, location and sysop as the list has them (code page 437).
NodeInfo Entry(std::string_view name, std::string_view location, std::string_view sysop,
               NodeStatus status = NodeStatus::kNode) {
  NodeInfo node;
  node.Status = status;
  node.Fields = std::string(name) + std::string(location) + std::string(sysop);
  node.NameEnd = static_cast<std::uint16_t>(name.size());
  node.LocationEnd = static_cast<std::uint16_t>(name.size() + location.size());
  return node;
}

// A time in UTC+1 as the host gives it, weeks before kNow as well.
HostTime DatedTime(std::int64_t seconds) {
  const std::time_t local = seconds + 3600;
  std::tm tm{};
  ::gmtime_r(&local, &tm);
  return HostTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min,         tm.tm_sec,     seconds,    3600};
}

// A destination whose one file has waited `waited` seconds.
Destination WaitingRow(FtnAddress address, std::int64_t waited, std::int64_t size,
                       std::optional<NodeInfo> node) {
  Destination row = BsoRow(0, "x.pkt");
  row.Address = address;
  row.Size = row.BulletinSize = size;
  row.Times = {};
  row.Times.Take(DatedTime(kNow - waited));
  row.Oldest->Seconds = kNow - waited;
  row.Node = std::move(node);
  return row;
}

constexpr std::int64_t kDay = 86400;

// Who is not collecting, as a nodelist names them: a node that left the list, a hostile
// name, one that is Down, a point shown by its boss's entry; one that collects and one
// whose pointlist lists it.
QueueView NamedView() {
  NodeInfo boss = Entry("Harbour Light", "Porto", "Rui Lopes", NodeStatus::kHold);
  boss.Boss = true;
  NodeInfo point = Entry("Deck", "Porto", "Ana Lopes");
  point.From = NodeListKind::kPointlist;
  std::vector<Destination> rows;
  rows.push_back(WaitingRow({2, 250, 20, 0}, 20 * kDay + 60, 1234,
                            Entry("Sea Breeze BBS", "Lisbon", "Ann Smith", NodeStatus::kDown)));
  rows.push_back(WaitingRow({2, 250, 21, 0}, 3 * kDay, 10, Entry("Fresh", "Faro", "Joe")));
  rows.push_back(WaitingRow({2, 250, 22, 3}, 15 * kDay, 1, boss));
  rows.push_back(WaitingRow({2, 250, 23, 0}, 40 * kDay, 99, std::nullopt));
  rows.push_back(
      WaitingRow({2, 250, 24, 0}, 30 * kDay, 77, Entry("<b>\x1B]0;x\x07'\x80", "\x1B[2J", "\x9B")));
  rows.push_back(WaitingRow({2, 250, 22, 1}, kDay, 5, point));
  QueueView view = testing::RowsView(std::move(rows), NodeAddress{2, 250, 1, 0});
  view.Generated = kGenerated;
  view.NodelistPath = "/var/lib/ftn/NODELIST.350";
  view.Domains = {"fidonet", "<fsx>"};
  view.Rows.at(0).Domains = 1;
  view.Rows.at(1).Domains = 3;
  return view;
}

std::string PageOf(const QueueView& view) {
  testing::StringSink sink;
  EXPECT_EQ(WriteQueuePage(view, sink), 0);
  return sink.Text;
}

// Above the table, the destinations whose oldest item waited longer than the threshold,
// the longest waiting first, each with what the nodelist says of it; the list's texts are
// outside input and are shown as the file names are.
TEST(QueueHtmlTest, WhoIsNotCollectingComesFirstOldestFirst) {
  const std::string html = PageOf(NamedView());
  const std::string section =
      "<section class=\"stale\" aria-labelledby=\"stale\">\n"
      "<h2 id=\"stale\">Not collecting: waiting longer than 14 days</h2>\n<ol>\n"
      "<li><span class=\"address\">2:250/23.0</span>: waiting <span class=\"waiting\">40 "
      "days</span>, 99 bytes, not in the nodelist</li>\n"
      "<li><span class=\"address\">2:250/24.0</span> <bdi class=\"name\">&lt;b&gt;\u2190]0;x"
      "\u2022&#39;\u00C7</bdi>, <bdi class=\"location\">\u2190[2J</bdi>: waiting <span "
      "class=\"waiting\">30 days</span>, 77 bytes, listed in the nodelist</li>\n"
      "<li><span class=\"address\">2:250/20.0</span> <bdi class=\"name\">Sea Breeze BBS</bdi>, "
      "<bdi class=\"location\">Lisbon</bdi>: waiting <span class=\"waiting\">20 days</span>, 1234 "
      "bytes, Down in the nodelist</li>\n"
      "<li><span class=\"address\">2:250/22.3</span> <bdi class=\"name\">Harbour Light</bdi>, "
      "<bdi class=\"location\">Porto</bdi> (its boss node): waiting <span class=\"waiting\">15 "
      "days</span>, 1 byte, Hold in the nodelist</li>\n</ol>\n</section>\n";
  const std::size_t at = html.find(section);
  ASSERT_NE(at, std::string::npos) << html;
  EXPECT_LT(at, html.find("<div class=\"queue\""));
  EXPECT_EQ(RawControls(html), std::vector<std::string>{});
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

// The threshold's line when none waited longer, and the page without a nodelist: no
// standing said and no system column.
TEST(QueueHtmlTest, WithoutStaleDestinationsOneLineSaysSo) {
  struct Case {
    std::uint16_t days;
    bool names;
    std::string says;
  };
  for (const Case& c : {Case{41, true, "No destination has waited longer than 41 days."},
                        Case{1, false, "Not collecting: waiting longer than 1 day"}}) {
    QueueView view = NamedView();
    view.StaleDays = c.days;
    if (!c.names) {
      view.NodelistPath.clear();
      view.Domains.resize(1);
      for (Destination& row : view.Rows) {
        row.Node.reset();
        row.Domains &= 1U;
      }
    }
    const std::string html = PageOf(view);
    EXPECT_NE(html.find(c.says), std::string::npos) << c.days;
    EXPECT_EQ(html.find("<section") != std::string::npos, !c.names) << c.days;
    EXPECT_EQ(html.find("in the nodelist") != std::string::npos, c.names) << c.days;
    EXPECT_EQ(testing::ReadPage(html).Headings.size(), c.names ? 11U : 10U) << c.days;
  }
  QueueView one = NamedView();
  one.StaleDays = 1;
  one.Rows.resize(2);
  one.Rows.at(1).Times = {};
  one.Rows.at(1).Times.Take(DatedTime(kNow - 2 * kDay));
  EXPECT_NE(PageOf(one).find("waiting <span class=\"waiting\">2 days</span>, 10 bytes, listed in "
                             "the nodelist</li>\n</ol>"),
            std::string::npos);
}

// The table's system column: name, place, sysop and standing from the lists, and the
// row's FTN domains.
TEST(QueueHtmlTest, TheSystemColumnSaysWhatTheListsSay) {
  const std::string html = PageOf(NamedView());
  const ShownTable page = testing::ReadPage(html);
  ASSERT_EQ(page.Headings.size(), 11U);
  EXPECT_EQ(page.Headings.at(10), "System");
  ASSERT_EQ(page.Rows.size(), 6U);
  const std::vector<std::string> shown = {"Sea Breeze BBS, Lisbon, Ann Smith, Down; domain fidonet",
                                          "Fresh, Faro, Joe; domains fidonet, <fsx>",
                                          "Harbour Light, Porto (its boss node), Rui Lopes, Hold",
                                          "not in the nodelist",
                                          "<b>\u2190]0;x\u2022'\u00C7, \u2190[2J, \u00A2",
                                          "Deck, Porto, Ana Lopes"};
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(page.Rows.at(i).at(10), shown[i]) << i;
  EXPECT_NE(html.find("domains <bdi>fidonet</bdi>, <bdi>&lt;fsx&gt;</bdi></td>"),
            std::string::npos);
  EXPECT_EQ(page.Totals.size(), 11U);

  // Without lists the column stays where two domains meet, and says only that.
  QueueView unnamed = NamedView();
  unnamed.NodelistPath.clear();
  for (Destination& row : unnamed.Rows) row.Node.reset();
  const ShownTable domains = testing::ReadPage(PageOf(unnamed));
  ASSERT_EQ(domains.Headings.size(), 11U);
  ASSERT_EQ(domains.Rows.size(), 6U);
  const std::vector<std::string> said = {
      "domain fidonet", "domains fidonet, <fsx>", "", "", "", ""};
  for (std::size_t i = 0; i < said.size(); ++i) {
    EXPECT_EQ(domains.Rows.at(i).at(10), said[i]) << i;
  }
}

// WCAG 2's relative luminance and contrast ratio.
double Luminance(std::uint32_t rgb) {
  double sum = 0;
  const std::array<double, 3> weights = {0.2126, 0.7152, 0.0722};
  for (std::size_t i = 0; i < 3; ++i) {
    const double c = static_cast<double>(rgb >> (16 - 8 * i) & 0xFFU) / 255.0;
    sum += weights.at(i) * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Hue in degrees and lightness (0 to 1) of HSL.
std::pair<double, double> HueAndLightness(std::uint32_t rgb) {
  const double r = (rgb >> 16U & 0xFFU) / 255.0;
  const double g = (rgb >> 8U & 0xFFU) / 255.0;
  const double b = (rgb & 0xFFU) / 255.0;
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  const double span = high - low;
  double hue = 0;
  if (span > 0 && high == r) hue = std::fmod((g - b) / span + 6, 6);
  if (span > 0 && high == g) hue = (b - r) / span + 2;
  if (span > 0 && high == b) hue = (r - g) / span + 4;
  return {hue * 60, (high + low) / 2};
}

TEST(QueueHtmlTest, EveryColourReadsOnBlackAndIsTheBulletinsWherePossible) {
  // The formula against known values first.
  EXPECT_NEAR(Contrast(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(0x777777, 0xFFFFFF), 4.48, 0.005);
  std::set<std::string> raised;
  for (const PageColour& colour : kPageColours) {
    EXPECT_GE(Contrast(colour.Shown, kPageBackground), 4.5) << colour.Name;
    if (Contrast(colour.Dos, kPageBackground) >= 4.5) {
      EXPECT_EQ(colour.Shown, colour.Dos) << colour.Name;
      continue;
    }
    raised.insert(std::string(colour.Name));
    const auto [dos_hue, dos_lightness] = HueAndLightness(colour.Dos);
    const auto [hue, lightness] = HueAndLightness(colour.Shown);
    EXPECT_NEAR(hue, dos_hue, 0.5) << colour.Name;
    EXPECT_GT(lightness, dos_lightness) << colour.Name;
  }
  EXPECT_EQ(raised, (std::set<std::string>{"light-blue"}));  // as the README says
}

TEST(QueueHtmlTest, TheStyleSheetUsesOnlyThoseColours) {
  const std::string css = testing::StyleText(Page(SampleQueue()));
  const std::size_t print = css.find("@media print");
  ASSERT_NE(print, std::string::npos);
  std::set<std::string> shown = {"#000000"};
  std::set<std::string> names = {"black"};
  for (const PageColour& colour : kPageColours) {
    std::array<char, 8> text{};
    static_cast<void>(std::snprintf(text.data(), text.size(), "#%06x", colour.Shown));
    shown.insert(text.data());
    names.insert(std::string(colour.Name));
  }
  const std::regex hex("#[0-9a-fA-F]{3,8}\\b");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), hex); it != std::sregex_iterator();
       ++it) {
    const bool printing = static_cast<std::size_t>(it->position()) > print;
    const std::set<std::string>& allowed =
        printing ? std::set<std::string>{"#000000", "#ffffff"} : shown;
    EXPECT_TRUE(allowed.contains(it->str())) << it->str();
  }
  const std::regex var("var\\(--([a-z-]+)\\)");
  for (auto it = std::sregex_iterator(css.begin(), css.end(), var); it != std::sregex_iterator();
       ++it) {
    EXPECT_TRUE(names.contains((*it)[1].str())) << (*it)[1].str();
  }
  EXPECT_EQ(css.find("rgb"), std::string::npos);  // no colour but by its #hex
  EXPECT_EQ(css.find("url("), std::string::npos);
  EXPECT_EQ(css.find("@import"), std::string::npos);
}

// The page written to a file of a test's own folder.
fs::path WritePage(const testing::TemporaryDirectory& dir, const std::string& name,
                   const std::string& html) {
  fs::path path = dir.Path() / name;
  testing::WriteWholeFile(path, html);
  return path;
}

TEST(QueueHtmlTest, TheHtmlCheckerFindsNothing) {
  if (testing::FindOnPath("tidy").empty()) GTEST_SKIP() << "tidy is not installed";
  const testing::TemporaryDirectory dir;
  const Queue sample = SampleQueue();
  for (const std::string& html :
       {Page(sample), Page(Queue{}), Page(HostileQueue()), HostileNamesPage(),
        PageWithStates(sample, {Held({}, 1)}), PageOf(NamedView())}) {
    const fs::path page = WritePage(dir, "queue.html", html);
    const testing::BoundedResult tidy =
        testing::RunBounded({"tidy", "-q", "-e", page.string()}, {}, std::chrono::seconds(30));
    EXPECT_EQ(tidy.ExitCode, 0) << tidy.Err;  // 1: warnings, 2: errors
    EXPECT_EQ(tidy.Err, "");
  }
}

// Whether a process runs (a zombie whose parent is gone runs no more).
bool Running(const std::string& pid) {
  const std::optional<testing::ProcessStat> stat = testing::StatOf(std::stoi(pid));
  return stat && stat->State != 'Z';
}

// The browser's runner: a program past its limit is ended, and whatever a program leaves
// running in its group is ended with it.
TEST(BoundedRunTest, TheRunnerEndsWhatItStarted) {
  const testing::TemporaryDirectory dir;
  const std::string pid_file = (dir.Path() / "pid").string();
  for (const bool hangs : {true, false}) {
    const auto start = std::chrono::steady_clock::now();
    const testing::BoundedResult result = testing::RunBounded(
        {"/bin/sh", "-c", "sleep 60 & echo $! >" + pid_file + (hangs ? "; sleep 60" : "")}, {},
        std::chrono::seconds(2));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.TimedOut, hangs);
    EXPECT_EQ(result.ExitCode, hangs ? -1 : 0);
    std::string pid = testing::ReadWholeFile(pid_file);
    pid.erase(pid.find_last_not_of('\n') + 1);
    ASSERT_FALSE(pid.empty());
    EXPECT_FALSE(Running(pid)) << pid;
  }
}

class QueueHtmlBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::ChromiumPath().empty()) GTEST_SKIP() << "chromium is not installed";
  }
  testing::TemporaryDirectory dir_;
};

TEST_F(QueueHtmlBrowserTest, TheBrowserShowsTheBulletinsTableAndNamesAsText) {
  for (const Queue& queue : {SampleQueue(), HostileQueue()}) {
    const std::string html = Page(queue);
    const std::optional<std::string> dom = testing::DumpDom(WritePage(dir_, "queue.html", html));
    ASSERT_TRUE(dom.has_value());
    const ShownTable shown = testing::ReadPage(*dom);
    EXPECT_EQ(testing::BulletinPart(shown), testing::ReadBulletin(PlainBulletin(queue)));
    EXPECT_EQ(shown, testing::ReadPage(html));  // the extra columns and hostile names too
    for (const std::string& element : testing::ElementNames(*dom)) {
      EXPECT_TRUE(kPageElements.contains(element)) << element;
    }
  }
  const std::string names = HostileNamesPage();
  const std::optional<std::string> dom = testing::DumpDom(WritePage(dir_, "names.html", names));
  ASSERT_TRUE(dom.has_value());
  EXPECT_EQ(testing::ReadPage(*dom), testing::ReadPage(names));
  EXPECT_EQ(testing::ElementNames(*dom), testing::ElementNames(names));
}

TEST_F(QueueHtmlBrowserTest, AScreenshotShowsThePageInTheBulletinsColours) {
  const fs::path png = dir_.Path() / "shown.png";
  ASSERT_TRUE(
      testing::Screenshot(WritePage(dir_, "queue.html", Page(SampleQueue())), 1000, 600, png));
  const std::optional<testing::PngSize> size = testing::ReadPngHeader(png);
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->Width, 1000U);
  EXPECT_EQ(size->Height, 600U);
  const std::optional<testing::RgbImage> image = testing::ReadPng(png);
  ASSERT_TRUE(image.has_value());
  const std::size_t pixels = std::size_t{1000} * 600;
  // Mostly the black background, and solid strokes of the title's light green and of the
  // box's lightened blue.
  EXPECT_GT(image->Count(kPageBackground), pixels / 2);
  EXPECT_LT(image->Count(kPageBackground), pixels);
  EXPECT_GT(image->Count(0x55FF55), 50U);
  EXPECT_GT(image->Count(0x6666FF), 1000U);
  EXPECT_EQ(image->Count(0x5555FF), 0U);
}

// A copy of the page with a probe that answers `questions` (script expressions) in
// squares of 20 pixels along its top left, green for yes and red for no; the first asks
// whether the window is `width` wide. The page itself has no script: only this copy has.
std::string WithLayoutProbe(std::string html, int width,
                            const std::vector<std::string>& questions) {
  std::string answers = "[window.innerWidth===" + std::to_string(width);
  for (const std::string& question : questions) answers += ",(" + question + ")";
  const std::string probe =
      "<script>function probe(){var root=document.documentElement,"
      "box=document.querySelector('.queue');" +
      answers +
      "].forEach(function(yes,i){var m=document.getElementById('probe'+i);"
      "if(!m){m=document.createElement('div');m.id='probe'+i;document.body.appendChild(m);}"
      "m.style.cssText='position:fixed;top:0;width:20px;height:20px;left:'+(20*i)+'px;"
      "background:'+(yes?'#00ff00':'#ff0000');});requestAnimationFrame(probe);}probe();</script>";
  html.insert(html.find("</body>"), probe);
  return html;
}

// The probe's answers, as a screenshot of `width` x 800 shows them; "" when all are yes,
// else the first question answered no.
std::string ProbeAnswers(const testing::TemporaryDirectory& dir, const std::string& html, int width,
                         const std::vector<std::string>& questions) {
  const fs::path png = dir.Path() / "probe.png";
  std::filesystem::remove(png);
  if (!testing::Screenshot(WritePage(dir, "probe.html", WithLayoutProbe(html, width, questions)),
                           width, 800, png)) {
    return "no screenshot";
  }
  const std::optional<testing::RgbImage> image = testing::ReadPng(png);
  if (!image || image->Width != static_cast<std::uint32_t>(width)) return "no picture that wide";
  for (std::size_t i = 0; i <= questions.size(); ++i) {
    if (image->Pixel(static_cast<std::uint32_t>(20 * i + 10), 10) != 0x00FF00U) {
      return i == 0 ? "the window is not " + std::to_string(width) + " wide" : questions[i - 1];
    }
  }
  return "";
}

// The sample queue with a destination whose oldest file came in seconds ago, and the
// mailer's states of a BinkleyTerm-style outbound, the longest that can be said first.
std::string PageWithLongStates() {
  Queue queue = SampleQueue();
  const NodeAddress fresh{4, 5020, 1042, 15};  // after the sample's rows
  QueueEntry row = Row(fresh, 2147483647);
  row.NetmailC = row.XmailC = 1;
  queue.AddRow(row, {File("C-POINT.00F", fresh, 64, kNow - 30)});
  MailerState all = Held(kNow + 86400 + 1800, 3);
  all.BusySince = LocalTime(kNow - 120);
  all.CallingSince = LocalTime(kNow - 60);
  return PageWithStates(queue, {all, Held(kNow + 86400 + 1800, 3), Busy(kNow - 120), Tries(12)});
}

// Neither the page nor the table's box scrolls sideways; who is not collecting (or the
// line that says none is) stands above the table, in the first screenful.
const std::vector<std::string> kNoSidewaysScroll = {
    "root.scrollWidth<=root.clientWidth", "box.scrollWidth<=box.clientWidth",
    "(function(s){return s.getBoundingClientRect().bottom<=box.getBoundingClientRect().top&&"
    "s.getBoundingClientRect().top<window.innerHeight;})"
    "(document.querySelector('.stale,.collecting'))"};

// The named destinations with the mailer's longest states, and a system whose name,
// place and sysop are as long as a nodelist's fields come.
std::string NamedPageWithLongStates() {
  QueueView view = NamedView();
  view.MailerStates = true;
  view.Rows.at(1).Node = Entry("The Lighthouse Keepers Bulletin Board System of Region 25",
                               "Vila Nova de Famalicao, Portugal",
                               "Maria-Joao Albuquerque-Vasconcelos", NodeStatus::kHub);
  MailerState all = Held(kNow + 86400 + 1800, 3);
  all.BusySince = LocalTime(kNow - 120);
  all.CallingSince = LocalTime(kNow - 60);
  view.Rows.at(0).State.Edit() = all;
  view.Rows.at(1).State.Edit() = all;
  return PageOf(view);
}

TEST_F(QueueHtmlBrowserTest, AWideWindowShowsTheWholeTableWithItsStates) {
  const FixtureTimeZone zone;
  std::vector<std::string> questions = kNoSidewaysScroll;
  questions.emplace_back("getComputedStyle(document.querySelector('table')).display==='table'");
  for (const std::string& html : {PageWithLongStates(), Page(SampleQueue()), HostileNamesPage(),
                                  Page(Queue{}), NamedPageWithLongStates()}) {
    EXPECT_EQ(ProbeAnswers(dir_, html, 1280, questions), "");
  }
}

// On a phone each destination is a block of lines, each cell under its column's heading
// as a label; no date or time is broken inside.
TEST_F(QueueHtmlBrowserTest, OnAPhoneTheRowsReadWithoutScrollingSideways) {
  const FixtureTimeZone zone;
  std::vector<std::string> questions = kNoSidewaysScroll;
  questions.emplace_back(
      "Array.from(document.querySelectorAll('time')).every(function(t){"
      "return t.getClientRects().length===1;})");
  // Every cell that shows anything is labelled with its column's heading.
  questions.emplace_back(
      "Array.from(document.querySelectorAll('tbody td,tfoot td')).every(function(td){"
      "if(!td.textContent||td.className==='empty')return true;"
      "var th=document.querySelector('thead th.'+td.className);"
      "return getComputedStyle(td,'::before').content==='\"'+th.textContent+'\"';})");
  // A row's cells stand one under another.
  questions.emplace_back(
      "Array.from(document.querySelectorAll('tbody tr')).every(function(tr){"
      "var c=tr.querySelectorAll('th,td');return c.length<2||"
      "c[1].getBoundingClientRect().top>=c[0].getBoundingClientRect().bottom;})");
  for (const int width : {360, 390}) {
    for (const std::string& html :
         {PageWithLongStates(), HostileNamesPage(), Page(Queue{}), NamedPageWithLongStates()}) {
      EXPECT_EQ(ProbeAnswers(dir_, html, width, questions), "") << width;
    }
  }
}

// A PDF as pdftotext -bbox reads it: its pages, and its words with their left and right
// edges and the width of their page, in points.
struct PrintedWord {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double PageWidth = 0;
  std::string Text;
};
struct Printed {
  std::size_t Pages = 0;
  std::vector<PrintedWord> Words;

  // On how many lines the first run of words that is `phrase` stands; 0 when there is none.
  [[nodiscard]] std::size_t LinesOf(const std::vector<std::string>& phrase) const {
    for (std::size_t at = 0; at + phrase.size() <= Words.size(); ++at) {
      std::set<double> tops;
      for (std::size_t i = 0; i < phrase.size() && Words[at + i].Text == phrase[i]; ++i) {
        tops.insert(Words[at + i].Top);
        if (i + 1 == phrase.size()) return tops.size();
      }
    }
    return 0;
  }
  // The width of the first word that is `text`; 0 when there is none.
  [[nodiscard]] double WidthOf(const std::string& text) const {
    for (const PrintedWord& word : Words) {
      if (word.Text == text) return word.Right - word.Left;
    }
    return 0;
  }
};

// Where the last of `parts` begins when each stands in `text` after the one before it.
std::size_t InOrder(const std::string& text, const std::vector<std::string_view>& parts) {
  std::size_t at = 0;
  for (const std::string_view part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) break;
  }
  return at;
}

// A copy of the page printed on A4 portrait, the paper the copy asks for.
std::optional<Printed> PrintOnA4(const testing::TemporaryDirectory& dir, std::string html) {
  html.insert(html.find("</style>"), "@page{size:A4 portrait}\n");
  const fs::path pdf = dir.Path() / "printed.pdf";
  std::filesystem::remove(pdf);
  if (!testing::PrintToPdf(WritePage(dir, "printed.html", html), pdf)) return std::nullopt;
  const testing::BoundedResult boxes =
      testing::RunBounded({"pdftotext", "-bbox", pdf.string(), "-"}, {}, std::chrono::seconds(30));
  Printed printed;
  const std::regex page_or_word(
      R"re(<page width="([0-9.]+)"|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  double width = 0;
  for (auto it = std::sregex_iterator(boxes.Out.begin(), boxes.Out.end(), page_or_word);
       it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      width = std::stod((*it)[1].str());
      ++printed.Pages;
    } else {
      printed.Words.push_back({std::stod((*it)[2].str()), std::stod((*it)[3].str()),
                               std::stod((*it)[4].str()), width, (*it)[5].str()});
    }
  }
  return printed;
}

// A queue longer than a page, printed on A4 portrait: every column whole within the
// paper's width (a browser cuts what goes beyond), and in the type the page asks for (it
// scales down a page too wide for the paper, so the report's date must print as wide as
// it does without the table); the totals once, under the last row.
TEST_F(QueueHtmlBrowserTest, PrintedOnA4EveryColumnIsWholeAndTheTotalsComeOnce) {
  if (testing::FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  const FixtureTimeZone zone;
  Queue queue = SampleQueue();
  std::vector<MailerState> states = {Held(kNow + 86400 + 1800, 3), Busy(kNow - 120)};
  for (std::int16_t node = 300; node < 420; ++node) {
    const NodeAddress address{5, 250, node, 0};  // after the sample's rows
    QueueEntry row = Row(address, 100);
    row.XmailN = 1;
    queue.AddRow(row, {File("N-ROW.PKT", address, 100, kNow - 30)});
  }
  MailerState all = Held(kNow + 86400 + 1800, 3);
  all.BusySince = LocalTime(kNow - 120);
  all.CallingSince = LocalTime(kNow - 60);
  states.resize(20, all);
  // Names from a nodelist, the longest it holds on the last rows; a threshold of a day,
  // which the sample's second row has passed.
  const auto named = [](QueueView& view) {
    view.NodelistPath = "NODELIST.350";
    view.StaleDays = 1;
    view.Rows.at(1).Node = Entry("Harbour Light", "Porto", "Rui Lopes", NodeStatus::kHold);
    for (std::size_t i = 3; i < view.Rows.size(); i += 2) {
      view.Rows[i].Node = Entry("The Lighthouse Keepers Bulletin Board System of Region 25",
                                "Vila Nova de Famalicao, Portugal",
                                "Maria-Joao Albuquerque-Vasconcelos", NodeStatus::kHub);
    }
  };
  const std::string html = Page(queue, states, true, named);
  std::string bare = html;
  const std::size_t table = bare.find("<div class=\"queue\"");
  bare.erase(table, bare.find("</div>") + 6 - table);
  const std::optional<Printed> without_table = PrintOnA4(dir_, bare);
  ASSERT_TRUE(without_table.has_value());
  const std::optional<Printed> with_table = PrintOnA4(dir_, html);
  ASSERT_TRUE(with_table.has_value());
  const Printed& printed = *with_table;
  EXPECT_GE(printed.Pages, 3U);
  const double date = without_table->WidthOf("18-Nov-2024");
  ASSERT_GT(date, 0);
  EXPECT_NEAR(printed.WidthOf("18-Nov-2024"), date, date / 100) << "scaled down to fit";
  std::string all_words;
  std::size_t totals = 0;
  for (const PrintedWord& word : printed.Words) {
    EXPECT_NEAR(word.PageWidth, 595.3, 1.0) << "not A4";
    EXPECT_LE(word.Right, word.PageWidth) << word.Text;
    all_words += (all_words.empty() ? "" : " ") + word.Text;
    totals += word.Text == "Total" ? 1 : 0;
  }
  // The last column and the one that wraps most, whole.
  EXPECT_NE(all_words.find("on hold until 19-Nov-2024 10:00, 3 failed tries"), std::string::npos);
  EXPECT_NE(all_words.find("N-ROW.PKT 18-Nov-2024 09:29 less than a minute"), std::string::npos);
  const std::size_t lines = printed.LinesOf({"less", "than", "a", "minute"});
  EXPECT_TRUE(lines == 1 || lines == 2) << lines;
  // Where the system's column wraps beside it, their lines interleave in the text.
  EXPECT_NE(InOrder(all_words,
                    {"busy since", "18-Nov-2024 09:28,", "being called since", "18-Nov-2024 09:29,",
                     "on hold until", "19-Nov-2024 10:00,", "3 failed tries"}),
            std::string::npos);
  EXPECT_EQ(totals, 1U);
  EXPECT_LT(
      all_words.find("Not collecting: waiting longer than 1 day 1. 2:250/100.0 Harbour Light, "
                     "Porto: waiting 3 days, 3221269504 bytes, Hold in the nodelist"),
      all_words.find("System Address"));
  EXPECT_NE(InOrder(all_words, {"5:250/300.0", "The", "Lighthouse", "Keepers", "Region", "25,",
                                "Portugal,", "Hub"}),
            std::string::npos);
  // The totals' label wraps in its cell, beside their figures.
  EXPECT_NE(InOrder(all_words, {"5:250/419.0", "Total", "Entries", ":", "123"}), std::string::npos);
}

TEST_F(QueueHtmlBrowserTest, ItPrintsBlackOnWhite) {
  if (testing::FindOnPath("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  const fs::path pdf = dir_.Path() / "printed.pdf";
  ASSERT_TRUE(testing::PrintToPdf(WritePage(dir_, "queue.html", Page(SampleQueue())), pdf));
  const fs::path png = dir_.Path() / "printed";
  const testing::BoundedResult convert = testing::RunBounded(
      {"pdftoppm", "-r", "50", "-png", "-singlefile", pdf.string(), png.string()}, {},
      std::chrono::seconds(30));
  ASSERT_EQ(convert.ExitCode, 0) << convert.Err;
  const std::optional<testing::RgbImage> image = testing::ReadPng(png.string() + ".png");
  ASSERT_TRUE(image.has_value());
  std::size_t white = 0;
  std::size_t dark = 0;
  std::size_t coloured = 0;
  for (std::uint32_t y = 0; y < image->Height; ++y) {
    for (std::uint32_t x = 0; x < image->Width; ++x) {
      const std::uint32_t p = image->Pixel(x, y);
      const int r = static_cast<int>(p >> 16U);
      const int g = static_cast<int>(p >> 8U & 0xFFU);
      const int b = static_cast<int>(p & 0xFFU);
      white += p == 0xFFFFFF ? 1 : 0;
      dark += r < 100 && g < 100 && b < 100 ? 1 : 0;
      coloured += std::max({std::abs(r - g), std::abs(g - b), std::abs(r - b)}) > 8 ? 1 : 0;
    }
  }
  const std::size_t pixels = std::size_t{image->Width} * image->Height;
  EXPECT_GT(white, pixels / 2);
  EXPECT_GT(dark, 200U);  // the text is there
  EXPECT_EQ(coloured, 0U);
}

}  // namespace
}  // namespace tolvane
