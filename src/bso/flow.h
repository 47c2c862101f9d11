// Flow files (.?lo): one file to send a line, LF or CR LF, its first character saying
// what becomes of the file once sent. The file is read as a stream, one block at a time,
// so a flow file of any size, with lines of any length, costs one block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host_fs.h"
#include "queue/item.h"

namespace tolvane {

struct FlowLine {
  FlowAction Action = FlowAction::kSend;
  std::string_view Path;  // what follows the prefix; may be empty
};

// `line` without its line end. "#": truncate after sending; "^" or "-": delete after
// sending; "@" or no prefix: send and leave; "~" or "!": already sent. Trailing white
// space is no part of the path.
[[nodiscard]] FlowLine ParseFlowLine(std::string_view line);

// Where a path in a flow file starts from.
enum class FlowPathStart : std::uint8_t {
  kDrive,       // "C:...": a DOS path, through the drive mapping
  kHostRoot,    // "/...": a host path
  kFlowFolder,  // anything else: relative to the flow file's folder
};
[[nodiscard]] FlowPathStart WhereFlowPathStarts(std::string_view path);

// The lines of a host file, read block by block. A line keeps at most `max_line`
// characters; a longer one is reported as such, with its first `max_line` characters.
class LineStream {
 public:
  static constexpr std::size_t kBlockBytes = 65536;

  // `size`: the file's size when it was opened, after which no read is tried; none: read
  // until a read gives nothing.
  LineStream(HostReader& reader, std::size_t max_line,
             std::optional<std::int64_t> size = std::nullopt);
  // 0 with the next line (without its LF, a CR before it kept) or `*at_end`; else the
  // errno value of the failed read. The last line needs no line end; a file that ends
  // with a line end has no empty line after it.
  int Next(std::string_view* line, bool* too_long, bool* at_end);

 private:
  int Refill();

  HostReader& reader_;
  std::size_t max_line_;
  std::optional<std::int64_t> size_;
  std::int64_t taken_ = 0;         // bytes read so far
  std::unique_ptr<char[]> block_;  // not zeroed: every byte used is read first
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  bool end_of_file_ = false;
  std::string line_;
};

}  // namespace tolvane
