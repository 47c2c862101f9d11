#include "bso/control.h"

#include <limits>

namespace tolvane {
namespace {

constexpr std::size_t kCounterBytes = 4;

std::string_view FirstLine(std::string_view bytes) {
  const std::size_t end = bytes.find_first_of("\r\n");
  return end == std::string_view::npos ? bytes : bytes.substr(0, end);
}

std::optional<std::int64_t> DecimalLine(std::string_view bytes) {
  std::string_view text = FirstLine(bytes);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::uint16_t LittleEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1]))
                                        << 8U);
}

}  // namespace

SessionTries ParseTries(std::string_view bytes) {
  SessionTries tries;
  if (bytes.size() < kCounterBytes) return tries;
  tries.Valid = true;
  tries.Ok = LittleEndian16(bytes, 0);
  tries.Failed = LittleEndian16(bytes, 2);
  if (bytes.size() > kCounterBytes) {
    const auto length = static_cast<unsigned char>(bytes[kCounterBytes]);
    tries.Comment = std::string(bytes.substr(kCounterBytes + 1, length));
  }
  return tries;
}

std::optional<std::int64_t> ParseHoldUntil(std::string_view bytes) {
  return DecimalLine(bytes);
}

std::optional<std::int64_t> ParseBusyPid(std::string_view bytes) {
  return DecimalLine(bytes);
}

}  // namespace tolvane
