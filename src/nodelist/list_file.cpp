#include "nodelist/list_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace tolvane {
namespace {

// Eight bytes at a time: table k gives the CRC of a byte followed by k zero bytes, so the
// eight bytes' parts can be looked up apart and joined. A nodelist of megabytes is summed
// in a fraction of the time a byte at a time takes.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr CrcTables kCrcTables = [] {
  CrcTables tables{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte << 8U;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x1021U : crc << 1U;
    tables[0][byte] = static_cast<std::uint16_t>(crc);
  }
  for (std::size_t k = 1; k < tables.size(); ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      const unsigned previous = tables[k - 1][byte];
      tables[k][byte] = static_cast<std::uint16_t>((previous << 8U) ^ tables[0][previous >> 8U]);
    }
  }
  return tables;
}();

std::uint8_t Byte(const char* bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

constexpr char kEndOfFile = 0x1A;

std::string_view WithoutCr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::uint16_t UpdateListCrc(std::uint16_t crc, std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  for (; left >= 8; left -= 8, next += 8) {
    const auto& t = kCrcTables;
    crc = static_cast<std::uint16_t>(
        t[7][Byte(next, 0) ^ (crc >> 8U)] ^ t[6][Byte(next, 1) ^ (crc & 0xFFU)] ^
        t[5][Byte(next, 2)] ^ t[4][Byte(next, 3)] ^ t[3][Byte(next, 4)] ^ t[2][Byte(next, 5)] ^
        t[1][Byte(next, 6)] ^ t[0][Byte(next, 7)]);
  }
  for (; left > 0; --left, ++next) {
    crc = static_cast<std::uint16_t>((crc << 8U) ^ kCrcTables[0][Byte(next, 0) ^ (crc >> 8U)]);
  }
  return crc;
}

std::optional<std::uint16_t> NamedListCrc(std::string_view first_line) {
  if (first_line.empty() || first_line.front() != ';') return std::nullopt;
  const std::size_t colon = first_line.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view digits = first_line.substr(colon + 1);
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) {
    digits.remove_prefix(1);
  }
  while (!digits.empty() &&
         (digits.back() == ' ' || digits.back() == '\t' || digits.back() == '\r')) {
    digits.remove_suffix(1);
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value > 0xFFFFU) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

ListFile::ListFile(HostReader& reader, ReadStatus& status, std::int64_t size,
                   std::size_t block_bytes)
    : reader_(reader),
      status_(status),
      size_(size),
      block_bytes_(block_bytes),
      block_(std::make_unique_for_overwrite<char[]>(block_bytes)) {}

int ListFile::Refill() {
  next_ = 0;
  filled_ = 0;
  if (taken_ >= size_) {
    end_of_file_ = true;
    return 0;
  }
  status_.CheckStop();
  std::size_t got = 0;
  if (const int error = reader_.Read(block_.get(), block_bytes_, &got); error != 0) return error;
  taken_ += static_cast<std::int64_t>(got);
  end_of_file_ = got == 0;
  // Whatever follows the end-of-file byte is no part of the list.
  if (const void* end = std::memchr(block_.get(), kEndOfFile, got); end != nullptr) {
    got = static_cast<std::size_t>(static_cast<const char*>(end) - block_.get());
    end_of_file_ = true;
  }
  filled_ = got;
  return 0;
}

void ListFile::Consume(std::string_view bytes, bool line_end) {
  if (past_first_line_) crc_ = UpdateListCrc(crc_, bytes);
  past_first_line_ = past_first_line_ || line_end;
  next_ += bytes.size();
}

int ListFile::Next(std::string_view* line, bool* too_long, bool* at_end) {
  carried_.clear();
  *too_long = false;
  bool any = false;  // a byte of this line was read
  for (;;) {
    if (next_ >= filled_) {
      if (!end_of_file_) {
        if (const int error = Refill(); error != 0) return error;
      }
      if (next_ >= filled_) {
        *at_end = !any;
        *line = WithoutCr(carried_);
        return 0;
      }
    }
    const char* start = block_.get() + next_;
    const std::size_t left = filled_ - next_;
    const auto* line_end = static_cast<const char*>(std::memchr(start, '\n', left));
    const std::size_t length =
        line_end != nullptr ? static_cast<std::size_t>(line_end - start) : left;
    Consume({start, line_end != nullptr ? length + 1 : length}, line_end != nullptr);
    any = true;
    const std::size_t room = kLongestLine - std::min(kLongestLine, carried_.size());
    *too_long = *too_long || length > room;
    if (line_end != nullptr && carried_.empty()) {
      // The whole line lies in the block: no copy.
      *line = {start, std::min(length, room)};
    } else {
      carried_.append(start, std::min(length, room));
      *line = carried_;
    }
    if (line_end != nullptr) {
      *at_end = false;
      *line = WithoutCr(*line);
      return 0;
    }
  }
}

}  // namespace tolvane
