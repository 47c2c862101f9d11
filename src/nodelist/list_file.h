// A nodelist or pointlist file read as a stream of lines, one block at a time, with the
// check sum its first line names: a list of any size costs one block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_fs.h"
#include "queue/read_status.h"

namespace tolvane {

// The CRC-16 of the lists (polynomial 0x1021, high bit first, starting from 0, as XMODEM
// checks its blocks), carried on over `bytes`.
[[nodiscard]] std::uint16_t UpdateListCrc(std::uint16_t crc, std::string_view bytes);

// The check sum the first line of a list names: ";A ... Day number 123 : 45678", the
// decimal number after its last colon; none when the line names none.
[[nodiscard]] std::optional<std::uint16_t> NamedListCrc(std::string_view first_line);

class ListFile {
 public:
  static constexpr std::size_t kBlockBytes = 65536;
  // Longer lines are no list lines: FTS-5000 allows 157 characters.
  static constexpr std::size_t kLongestLine = 1024;

  // `size`: the file's size as opened, after which no read is tried. `block_bytes`: how
  // much is read at a time (smaller only to test lines that cross blocks).
  ListFile(HostReader& reader, ReadStatus& status, std::int64_t size,
           std::size_t block_bytes = kBlockBytes);
  // 0 with the next line (without its CR LF) or `*at_end`, else the errno value of the
  // failed read. The byte 0x1A ends the file. A line longer than kLongestLine (its CR
  // counted) comes with `*too_long` and its first kLongestLine characters.
  int Next(std::string_view* line, bool* too_long, bool* at_end);
  // The CRC of every byte after the first line's line end, up to the end of the file
  // (0x1A not included): once at the end, the sum the first line names.
  [[nodiscard]] std::uint16_t Crc() const { return crc_; }

 private:
  int Refill();
  // Takes `bytes` of the file, which end a line when `line_end`.
  void Consume(std::string_view bytes, bool line_end);

  HostReader& reader_;
  ReadStatus& status_;
  std::int64_t size_;
  std::int64_t taken_ = 0;
  std::size_t block_bytes_;
  std::unique_ptr<char[]> block_;  // not zeroed: every byte used is read first
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool end_of_file_ = false;
  bool past_first_line_ = false;
  std::uint16_t crc_ = 0;
  std::string carried_;  // a line that runs over the end of a block
};

}  // namespace tolvane
