// A whole run (configuration, both scans, sort, merge, both bulletins) over an
// in-memory file system built from the input:
//
//   <the configuration file's bytes>
//   @@
//   <one entry a line>
//
// An entry line is <where><kind>|<name>|<argument>|<time>, with <where> X (the Xmail
// outbound C:\OUT), P (the netmail packet outbound C:\PKT), B (the bulletin directory
// C:\BBS), S (C:\FTN, for BSO bases such as C:\FTN\OUTB) or R (the root of drive C:),
// and <kind>:
//   f  a file; the argument is its contents, or "#" and a size that a listing reports
//   n  a file of lines (a flow file): the argument with each "\n" a line feed
//   d  a directory          l  a symbolic link to the argument      o  a fifo or device
//   m  many files: the argument's count of names, <name> and three base-36 digits
//   e  an injected failure for the path <name> ("*": every path): the argument is an
//      operation letter (e exists, D open directory, r read directory, s status, o open,
//      R read, c create, i keep a replaced file's identity, w write, C close, n rename,
//      O open a device or fifo, or standard output ("/dev/stdout"), to write into it),
//      the errno value and "@" and the count of bytes or entries that go through first
// <time> is YYYYMMDDhhmmss. Drive C: is /dos; the run starts in /bbs, where the
// configuration file is. <where> W is /www, outside the drive, and a line J|<name> runs
// with --json /www/<name> ("-": --json - , the JSON then on a stream of its own).
//
// What must hold whatever the input: the exit code is one the program documents; the
// console shows only UTF-8 text without control bytes; the only files that change are
// the two bulletins, each holding the complete new text, what they are written into (a
// device, a fifo: "o"), and leftover temporary ones, which may go; no temporary file of
// the run is left; and a run that ends with 0 has written both, with the queue in strict
// address order (the unsigned values' order when BSO destinations are among the rows).
// With --json, the JSON is one more file that may change only to its complete new text,
// and only in a run that ends with 0 or fails to write into a device after the renames
// (101); on standard output it appears only then, complete on 0.
// With TOLVANE_FUZZ_TRACE set, each run's console lines and exit code go to standard error.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/run.h"
#include "dos/path.h"
#include "format/bulletin.h"
#include "format/queue_json.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/queue_view.h"

namespace {

using tolvane::FsOp;
using tolvane::HostTime;
using tolvane::MemoryHostFs;
using Node = MemoryHostFs::Node;

constexpr std::string_view kDriveRoot = "/dos";
constexpr std::size_t kMostGeneratedFiles = 520;  // past the table's 512 slots

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

long long Number(std::string_view text, long long most) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > most) return most;
  }
  return value;
}

HostTime Time(std::string_view digits) {
  if (digits.size() < 14) return {};
  const auto part = [&](std::size_t at, std::size_t n) {
    return static_cast<int>(Number(digits.substr(at, n), 9999));
  };
  return HostTime{part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2), part(12, 2)};
}

std::string Base36(std::size_t n) {
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {kDigits[n / 1296 % 36], kDigits[n / 36 % 36], kDigits[n % 36]};
}

bool InjectFailure(MemoryHostFs& fs, const std::string& path, std::string_view how) {
  static const std::map<char, FsOp> kOps = {
      {'e', FsOp::kExists}, {'D', FsOp::kOpenDirectory}, {'r', FsOp::kReadDirectory},
      {'s', FsOp::kStat},   {'o', FsOp::kOpenRead},      {'R', FsOp::kRead},
      {'c', FsOp::kCreate}, {'i', FsOp::kIdentity},      {'w', FsOp::kWrite},
      {'C', FsOp::kClose},  {'n', FsOp::kRename},        {'O', FsOp::kOpenWrite}};
  if (how.empty() || !kOps.contains(how[0])) return false;
  const int error = static_cast<int>(Number(how.substr(1), 200));
  const std::size_t at = how.find('@');
  const auto after = static_cast<std::size_t>(
      at == std::string_view::npos ? 0 : Number(how.substr(at + 1), 1 << 20));
  // Removing a temporary file cannot be made to fail here: nothing could clean up then.
  if (error != 0) fs.InjectError(kOps.at(how[0]), path, error, after);
  return true;
}

std::string Lines(std::string_view argument) {
  std::string text;
  for (std::size_t i = 0; i < argument.size(); ++i) {
    const bool line_end = argument.substr(i, 2) == "\\n";
    text.push_back(line_end ? '\n' : argument[i]);
    if (line_end) ++i;
  }
  return text;
}

// A name the host could hold: no empty, "." or ".." component, none longer than 255.
bool HostName(std::string_view name) {
  for (const std::string_view part : Split(name, '/')) {
    if (part.empty() || part == "." || part == ".." || part.size() > 255) return false;
  }
  return true;
}

void AddEntry(MemoryHostFs& fs, std::string_view line) {
  const std::vector<std::string_view> fields = Split(line, '|');
  if (fields[0].size() != 2 || fields.size() < 2) return;
  if (fields[1] != "*" && !HostName(fields[1])) return;
  static const std::map<char, std::string_view> kPlaces = {{'X', "/dos/OUT/"}, {'P', "/dos/PKT/"},
                                                           {'B', "/dos/BBS/"}, {'S', "/dos/FTN/"},
                                                           {'R', "/dos/"},     {'W', "/www/"}};
  const auto place = kPlaces.find(fields[0][0]);
  if (place == kPlaces.end()) return;
  const std::string path = std::string(place->second) + std::string(fields[1]);
  const std::string_view argument = fields.size() > 2 ? fields[2] : std::string_view();
  const HostTime modified = Time(fields.size() > 3 ? fields[3] : std::string_view());
  switch (fields[0][1]) {
    case 'f':
      fs.AddFile(path, argument.starts_with('#') ? std::string() : std::string(argument), modified);
      if (argument.starts_with('#'))
        fs.SetReportedSize(path, Number(argument.substr(1), 1LL << 40));
      break;
    case 'n':
      fs.AddFile(path, Lines(argument), modified);
      break;
    case 'd':
      fs.AddDirectory(path, modified);
      break;
    case 'l':
      fs.AddSymlink(path, std::string(argument));
      break;
    case 'o':
      fs.AddOther(path);
      break;
    case 'm':
      for (std::size_t i = 0; i < static_cast<std::size_t>(Number(argument, kMostGeneratedFiles));
           ++i) {
        fs.AddFile(path + Base36(i), "x", modified);
      }
      break;
    case 'e':
      (void)InjectFailure(fs, fields[1] == "*" ? "*" : path, argument);
      break;
    default:
      break;
  }
}

// Every entry below `dir`, found through the fake's own listing.
void Collect(const MemoryHostFs& fs, const std::string& dir, std::map<std::string, Node>* out) {
  for (const std::string& name : fs.List(dir)) {
    const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
    const Node* node = fs.Find(path);
    if (node == nullptr) continue;
    (*out)[path] = *node;
    if (node->Kind == MemoryHostFs::NodeKind::kDirectory) Collect(fs, path, out);
  }
}

bool SameNode(const Node& a, const Node& b) {
  const HostTime& x = a.Modified;
  const HostTime& y = b.Modified;
  return a.Kind == b.Kind && a.Data == b.Data && a.ReportedSize == b.ReportedSize &&
         x.Year == y.Year && x.Month == y.Month && x.Day == y.Day && x.Hour == y.Hour &&
         x.Minute == y.Minute && x.Second == y.Second;
}

// UTF-8 that a terminal shows as it is: no control byte but the line feed.
bool PrintableUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return false;
    } else if ((lead & 0xE0U) == 0xC0U && lead >= 0xC2U) {
      length = 2;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3;
    } else {
      return false;  // code page 437 needs nothing beyond the basic plane
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0U) != 0x80U) return false;
    }
    i += length;
  }
  return true;
}

std::string WithoutEscapes(std::string_view ansi) {
  std::string plain;
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\x1b') {
      plain.push_back(ansi[i]);
      continue;
    }
    while (i < ansi.size() &&
           !((ansi[i] >= 'A' && ansi[i] <= 'Z') || (ansi[i] >= 'a' && ansi[i] <= 'z'))) {
      ++i;
    }
  }
  return plain;
}

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string_view::npos; at += 2) {
    ++lines;
  }
  return lines;
}

void CheckQueue(const tolvane::QueueTable& queue) {
  Require(queue.EntryCount >= 0 && queue.EntryCount <= queue.ScanCount &&
          queue.ScanCount < tolvane::kQueueCapacity);
  for (std::size_t i = 0; i < static_cast<std::size_t>(queue.EntryCount); ++i) {
    const tolvane::QueueEntry& e = queue.Slots[i];
    for (const std::uint8_t flag : {e.XmailH, e.XmailN, e.XmailC, e.XmailI, e.NetmailH, e.NetmailN,
                                    e.NetmailC, e.NetmailI, e.FlagA}) {
      Require(flag <= 1);
    }
    Require(e.Size >= 0);
    if (i == 0) continue;
    const tolvane::NodeAddress& a = queue.Slots[i - 1].Address;
    const tolvane::NodeAddress& b = e.Address;
    Require(std::tie(a.Zone, a.Net, a.Node, a.Point) < std::tie(b.Zone, b.Net, b.Node, b.Point));
  }
}

// The host path of a bulletin, as the run would have replaced it.
std::string BulletinPath(const tolvane::RunState& run, const tolvane::Platform& platform,
                         std::string_view name) {
  std::string dir = run.Job.Config.OutDir.Str();
  if (dir.empty()) dir = tolvane::CurrentDirectoryText(platform.Env, platform.Fs);
  const tolvane::ResolvedPath path = tolvane::ResolveDosPath(
      tolvane::WithTrailingSeparator(dir) + std::string(name), platform.Env, platform.Fs);
  Require(path.Error == 0 && path.Found);
  return path.HostPath;
}

// With BSO destinations the rows stand in ascending order of their values read unsigned.
void CheckRows(const std::vector<tolvane::Destination>& rows) {
  for (std::size_t i = 1; i < rows.size(); ++i) Require(rows[i - 1].Address < rows[i].Address);
}

// The bulletins as the run's view gives them.
struct Bulletins {
  std::string Plain;
  std::string Ansi;
};

void CheckSuccess(const tolvane::RunState& run, const tolvane::Platform& platform, MemoryHostFs& fs,
                  const Bulletins& expected, const std::string& json) {
  CheckQueue(run.Job.Table);
  const std::vector<tolvane::Destination>& queue_rows = run.View.Rows;
  const bool unsigned_rows = std::any_of(
      queue_rows.begin(), queue_rows.end(),
      [](const tolvane::Destination& d) { return d.Shown == tolvane::AddressShown::kUnsigned; });
  if (unsigned_rows) CheckRows(queue_rows);
  // A bulletin may be a link, followed to the file that was replaced or written into.
  // What is no regular file (a device, a fifo) may be shared by both, written in turn.
  for (const auto& [name, text] :
       {std::pair{"Tolvane.Asc", &expected.Plain}, std::pair{"Tolvane.Ans", &expected.Ansi}}) {
    const Node* file = fs.FindThroughLinks(BulletinPath(run, platform, name));
    Require(file != nullptr);
    Require(file->Data == *text ||
            (file->Kind == MemoryHostFs::NodeKind::kOther &&
             (file->Data == expected.Plain || file->Data == expected.Ansi || file->Data == json)));
  }
  const std::string& plain = expected.Plain;
  const std::string& ansi = expected.Ansi;
  Require(plain.ends_with("\r\n\r\nPlease Press [ENTER] To Continue\x01"));
  Require(ansi.ends_with("To Continue\x01\x1b[0m") && ansi.starts_with("\x1b[2J\r\n"));
  const std::size_t rows = queue_rows.size();
  Require(LineCount(plain) == 12 + (rows == 0 ? 3 : rows));
  // The same lines in both, but for the pause prompt.
  const std::string ansi_text = WithoutEscapes(ansi);
  const std::size_t plain_body = plain.rfind("\r\n");
  Require(ansi_text.substr(0, ansi_text.rfind("\r\n")) == plain.substr(0, plain_body));
}

// A temporary file as a run names it (".Tolvane.Asc.1.tmp", ".TOLVANE.ANS.7.tmp", for the
// JSON ".queue.json.2.tmp", or for a file that a bulletin's link leads to, that file's
// name): "." and a name, "." and letters and digits, ".tmp".
bool TemporaryFile(const std::string& path, const std::string& json_name,
                   const std::map<std::string, Node>& after) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = path.substr(slash + 1);
  const std::size_t text = name.find_last_of('.', name.size() - 5);
  if (!name.starts_with('.') || !name.ends_with(".tmp") || text == std::string::npos || text < 2) {
    return false;
  }
  std::string target = name.substr(1, text - 1);
  if (after.contains(path.substr(0, slash + 1) + target) || target == json_name) return true;
  for (char& c : target) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return target == "tolvane.asc" || target == "tolvane.ans";
}

bool Prefix(const std::string& data, const std::string& text) {
  return text.starts_with(data);
}

// Files that a run may change: the two bulletins and the JSON, each only to its complete
// new text, and what is written into instead (a device, a fifo), to a part of one. A
// file with a temporary file's name, which a killed run would have left, may go.
void CheckFiles(const std::map<std::string, Node>& before, const std::map<std::string, Node>& after,
                const Bulletins& expected, const std::string& json, const std::string& json_name) {
  std::set<std::string> paths;
  for (const auto& [path, node] : before) paths.insert(path);
  for (const auto& [path, node] : after) paths.insert(path);
  for (const std::string& path : paths) {
    const auto was = before.find(path);
    const auto is = after.find(path);
    if (was != before.end() && is != after.end() && SameNode(was->second, is->second)) continue;
    if (std::getenv("TOLVANE_FUZZ_TRACE") != nullptr) {
      std::fprintf(stderr, "== %s %s\n", path.c_str(),
                   was == before.end() ? "created"
                   : is == after.end() ? "removed"
                                       : "changed");
    }
    if (is == after.end() && was->second.Kind == MemoryHostFs::NodeKind::kFile &&
        TemporaryFile(path, json_name, after)) {
      continue;
    }
    Require(is != after.end());
    const std::string& data = is->second.Data;
    if (is->second.Kind == MemoryHostFs::NodeKind::kOther) {
      Require(was != before.end() && was->second.Kind == MemoryHostFs::NodeKind::kOther);
      Require(Prefix(data, expected.Plain) || Prefix(data, expected.Ansi) || Prefix(data, json));
      continue;
    }
    Require(is->second.Kind == MemoryHostFs::NodeKind::kFile);
    Require(data == expected.Plain || data == expected.Ansi || (!json.empty() && data == json));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find("\n@@\n");
  tolvane::MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_C", std::string(kDriveRoot));
  MemoryHostFs fs{"/bbs"};
  for (const char* dir : {"/dos/OUT", "/dos/PKT", "/dos/BBS", "/www"}) fs.AddDirectory(dir);
  fs.AddFile("/bbs/TOLVANE.CFG", std::string(input.substr(0, split)));
  std::string json_name;  // --json /www/<name>, or "-"
  if (split != std::string_view::npos) {
    for (const std::string_view line : Split(input.substr(split + 4), '\n')) {
      if (line.starts_with("J|") && (line.substr(2) == "-" || HostName(line.substr(2)))) {
        json_name = line.substr(2);
      } else {
        AddEntry(fs, line);
      }
    }
  }
  tolvane::FixedClock clock{tolvane::LocalDateTime{1991, 1, 5, 6, 13, 45, 10}};
  tolvane::RecordedTerminal terminal;
  tolvane::FakeDesqview desqview;
  tolvane::RecordedDisplay display;
  const tolvane::Platform platform{{env, fs, clock, terminal}, desqview, display};

  std::map<std::string, Node> before;
  Collect(fs, "/", &before);
  auto run = std::make_unique<tolvane::RunState>();
  if (!json_name.empty()) {
    run->Options.Outputs = {{tolvane::OutputRequest::Format::kJson, "--json",
                             json_name == "-" ? "-" : "/www/" + json_name}};
  }
  const int exit_code = tolvane::RunTolvane(platform, *run);
  std::map<std::string, Node> after;
  Collect(fs, "/", &after);

  if (std::getenv("TOLVANE_FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "%s%s== exit code %d\n", terminal.out.c_str(), terminal.err.c_str(),
                 exit_code);
  }
  static const std::set<int> kDocumented = {0, 1, 2, 3, 4, 5, 6, 15, 64, 100, 101, 152, 162, 203};
  Require(kDocumented.contains(exit_code));
  Require(PrintableUtf8(terminal.out) && PrintableUtf8(terminal.err));
  const tolvane::QueueView& view = run->View;
  const Bulletins expected = {
      tolvane::testing::BulletinText(view, tolvane::BulletinStyle::kPlain, clock),
      tolvane::testing::BulletinText(view, tolvane::BulletinStyle::kAnsi, clock)};
  tolvane::testing::StringSink json_sink;
  if (!json_name.empty()) (void)tolvane::WriteQueueJson(view, json_sink);
  const std::string& json = json_sink.Text;
  // The JSON goes in place with the bulletins: a run that fails after that failed to write
  // into a device or fifo (101).
  CheckFiles(before, after, expected, exit_code == 0 || exit_code == 101 ? json : std::string(),
             json_name == "-" ? std::string() : json_name);
  // Standard output gets the JSON once the bulletins are in place: a failure before that
  // leaves it empty, one while it is written a part of it.
  const std::string& out = fs.StandardOutput();
  Require(exit_code == 0 && json_name == "-"
              ? out == json
              : out.empty() || (json_name == "-" && json.starts_with(out)));
  if (exit_code != 0) return 0;
  CheckSuccess(*run, platform, fs, expected, json);
  if (json_name.empty() || json_name == "-") return 0;
  const Node* written = fs.FindThroughLinks("/www/" + json_name);
  Require(written != nullptr && written->Data == json);
  const auto document = nlohmann::json::parse(json);
  if (!view.MailerStates) Require(document["totals"]["files"] == run->Job.Table.ScanCount);
  return 0;
}
