#include "bso/flow.h"

#include <algorithm>
#include <cstring>

namespace tolvane {
namespace {

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

FlowAction PrefixAction(char c, bool* has_prefix) {
  *has_prefix = true;
  switch (c) {
    case '#':
      return FlowAction::kTruncate;
    case '^':
    case '-':
      return FlowAction::kDelete;
    case '~':
    case '!':
      return FlowAction::kSent;
    case '@':
      return FlowAction::kSend;
    default:
      *has_prefix = false;
      return FlowAction::kSend;
  }
}

}  // namespace

FlowLine ParseFlowLine(std::string_view line) {
  while (!line.empty() && IsWhiteSpace(line.back())) line.remove_suffix(1);
  FlowLine parsed;
  if (line.empty()) return parsed;
  bool has_prefix = false;
  parsed.Action = PrefixAction(line.front(), &has_prefix);
  parsed.Path = has_prefix ? line.substr(1) : line;
  return parsed;
}

FlowPathStart WhereFlowPathStarts(std::string_view path) {
  const bool letter =
      !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (letter && path.size() >= 2 && path[1] == ':') return FlowPathStart::kDrive;
  if (!path.empty() && path[0] == '/') return FlowPathStart::kHostRoot;
  return FlowPathStart::kFlowFolder;
}

LineStream::LineStream(HostReader& reader, std::size_t max_line, std::optional<std::int64_t> size)
    : reader_(reader),
      max_line_(max_line),
      size_(size),
      block_(std::make_unique_for_overwrite<char[]>(kBlockBytes)) {}

int LineStream::Refill() {
  next_ = 0;
  filled_ = 0;
  // A file of known size is at its end once that much is read: no read to find out.
  if (size_ && taken_ >= *size_) {
    end_of_file_ = true;
    return 0;
  }
  std::size_t got = 0;
  if (const int error = reader_.Read(block_.get(), kBlockBytes, &got); error != 0) return error;
  filled_ = got;
  taken_ += static_cast<std::int64_t>(got);
  end_of_file_ = got == 0;
  return 0;
}

int LineStream::Next(std::string_view* line, bool* too_long, bool* at_end) {
  line_.clear();
  *too_long = false;
  bool any = false;  // a character or a line end of this line was read
  for (;;) {
    if (next_ >= filled_) {
      if (!end_of_file_) {
        if (const int error = Refill(); error != 0) return error;
      }
      if (end_of_file_) {
        *at_end = !any;
        *line = line_;
        return 0;
      }
    }
    const char* start = block_.get() + next_;
    const auto* end_of_line = static_cast<const char*>(std::memchr(start, '\n', filled_ - next_));
    const std::size_t length =
        end_of_line != nullptr ? static_cast<std::size_t>(end_of_line - start) : filled_ - next_;
    const std::size_t room = max_line_ - std::min(max_line_, line_.size());
    line_.append(start, std::min(room, length));
    *too_long = *too_long || length > room;
    any = true;
    next_ += length;
    if (end_of_line != nullptr) {
      ++next_;
      *at_end = false;
      *line = line_;
      return 0;
    }
  }
}

}  // namespace tolvane
