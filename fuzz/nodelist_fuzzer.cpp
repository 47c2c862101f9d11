// The nodelist and pointlist reader on arbitrary bytes. The input's first byte sets the
// size of the blocks the file is read in (1 to 64 bytes, so that lines cross blocks); the
// rest is the file.
//
// What must hold: the line stream hands out every line up to the end-of-file byte in
// order, without its CR LF, cut to the longest line and said to be so; its CRC is that
// of every byte after the first line (a byte at a time, written out once more here); read
// as a nodelist and as a pointlist, every wanted address gets at most one entry, whose
// texts have no "_" left, a pointlist's entries only for points, a boss node's entry only
// for a point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/list_file.h"
#include "nodelist/read_nodelists.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"
#include "support/recorded_read_status.h"

namespace {

using tolvane::FtnAddress;
using tolvane::ListFile;

void Require(bool condition) {
  if (!condition) std::abort();
}

std::uint16_t ReferenceCrc(std::string_view bytes) {
  unsigned crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned>(static_cast<std::uint8_t>(c)) << 8U;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x1021U : crc << 1U;
  }
  return static_cast<std::uint16_t>(crc);
}

void CheckLines(std::string_view file, std::size_t block_bytes) {
  const std::string_view list = file.substr(0, file.find('\x1A'));
  tolvane::MemoryHostFs fs;
  fs.AddFile("/list", std::string(file));
  std::unique_ptr<tolvane::HostReader> reader;
  Require(fs.OpenRead("/list", &reader) == 0);
  tolvane::RecordedReadStatus status;
  ListFile lines(*reader, status, static_cast<std::int64_t>(file.size()), block_bytes);
  std::size_t at = 0;
  for (;;) {
    std::string_view line;
    bool too_long = false;
    bool at_end = false;
    Require(lines.Next(&line, &too_long, &at_end) == 0);
    if (at_end) break;
    Require(at < list.size());
    const std::size_t end = std::min(list.find('\n', at), list.size());
    std::string_view raw = list.substr(at, end - at);
    Require(too_long == (raw.size() > ListFile::kLongestLine));
    raw = raw.substr(0, ListFile::kLongestLine);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    Require(line == raw);
    at = end + 1;
  }
  Require(at >= list.size());
  const std::size_t first_end = list.find('\n');
  Require(lines.Crc() ==
          ReferenceCrc(first_end == std::string_view::npos ? "" : list.substr(first_end + 1)));
}

void CheckEntries(std::string_view file) {
  static const std::vector<FtnAddress> kWanted = {
      {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}, {1, 1, 2, 0}, {1, 2, 0, 0},
      {1, 2, 1, 0}, {1, 2, 1, 2}, {2, 2, 0, 0}, {2, 2, 2, 0}, {2, 2, 2, 2}};
  tolvane::MemoryEnvironment env;
  tolvane::MemoryHostFs fs("/bbs");
  fs.AddFile("/bbs/list.txt", std::string(file));
  tolvane::FixedClock clock;
  tolvane::RecordedTerminal terminal;
  const tolvane::Host host{env, fs, clock, terminal};
  for (const bool pointlist : {false, true}) {
    tolvane::RecordedReadStatus status;
    const auto result = tolvane::ReadNodelists(
        {pointlist ? "" : "LIST.TXT", pointlist ? "LIST.TXT" : "", 1}, kWanted, status, host);
    Require(result.Nodes.size() == kWanted.size());
    for (std::size_t i = 0; i < kWanted.size(); ++i) {
      const auto& node = result.Nodes[i];
      if (!node) continue;
      Require(node->NameEnd <= node->LocationEnd && node->LocationEnd <= node->Fields.size());
      Require(node->Fields.find('_') == std::string::npos);
      const bool point = kWanted[i].Point != 0;
      Require(node->From == tolvane::NodeListKind::kPointlist ? pointlist && point : !pointlist);
      Require(!node->Boss || (point && node->From == tolvane::NodeListKind::kNodelist));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckLines(file, 1 + data[0] % 64);
  CheckEntries(file);
  return 0;
}
