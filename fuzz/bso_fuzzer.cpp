// The BinkleyTerm-style outbound's names and flow-file lines on arbitrary bytes. The
// input's first byte picks what is tried on the rest:
//   N  an entry name, in a zone folder and in a point folder
//   Z  a zone folder's name beside the base "outb"
//   L  a flow file: the next byte sets the longest line kept (1 to 256), the rest is the
//      file, read through the line stream in blocks; any other first byte: the whole
//      input is such a file, with lines of up to 64 bytes
//
// What must hold: a name is taken exactly when it has the shape the rules give (written
// out once more here), with the address its digits give; the line stream hands out
// every line of the file in order, each whole or cut to the longest line and said to be
// so; a line's path is what follows its prefix, and its action the prefix's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "bso/flow.h"
#include "bso/names.h"
#include "support/memory_host_fs.h"

namespace {

using tolvane::BsoEntryKind;

void Require(bool condition) {
  if (!condition) std::abort();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of an all-hexadecimal text of at most 15 digits, or -1.
long long HexValue(std::string_view digits) {
  if (digits.size() > 15) return -1;
  long long value = 0;
  for (const char c : digits) {
    if (HexDigit(c) < 0) return -1;
    value = value * 16 + HexDigit(c);
  }
  return value;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

void CheckEntryName(std::string_view name) {
  static const std::vector<std::string_view> kExtensions = {
      "iut", "cut", "dut", "out", "hut", "ilo", "clo", "dlo",
      "flo", "hlo", "req", "bsy", "csy", "hld", "try", "pnt"};
  const bool shape = name.size() == 12 && name[8] == '.' && HexValue(name.substr(0, 8)) >= 0;
  const std::string ext = shape ? Lower(name.substr(9)) : std::string();
  const bool known =
      shape && std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
  const long long value = shape ? HexValue(name.substr(0, 8)) : -1;
  const auto node = tolvane::ParseBsoEntryName(name, false);
  Require(node.has_value() == known);
  if (node) {
    Require(node->Net == value >> 16 && node->Node == (value & 0xFFFF));
    Require((node->Kind == BsoEntryKind::kPointFolder) == (ext == "pnt"));
    Require((node->Kind == BsoEntryKind::kPacket) == (ext[1] == 'u'));
    Require((node->Kind == BsoEntryKind::kFlow) == (ext[1] == 'l' && ext != "hld"));
  }
  const auto point = tolvane::ParseBsoEntryName(name, true);
  Require(point.has_value() == (known && ext != "pnt" && value <= 0xFFFF));
  if (point) Require(point->Net == 0 && point->Node == value);
}

void CheckZoneFolder(std::string_view name) {
  const bool prefix =
      name.size() > 5 && tolvane::EqualIgnoringAsciiCase(name.substr(0, 5), "outb.");
  const std::string_view digits = prefix ? name.substr(5) : std::string_view();
  const long long value = HexValue(digits);
  const bool valid = value > 0 && ((digits.size() == 3) || (digits.size() == 4 && value > 0xFFF));
  const auto zone = tolvane::ParseZoneFolderName(name, "outb");
  Require(zone.has_value() == valid);
  if (zone) Require(*zone == value);
}

void CheckFlowLine(std::string_view text) {
  const tolvane::FlowLine line = tolvane::ParseFlowLine(text);
  Require(line.Path.size() <= text.size());
  if (line.Path.empty()) return;
  const char first = text.front();
  const bool prefixed = std::string_view("#^-~!@").find(first) != std::string_view::npos;
  Require(text.substr(prefixed ? 1 : 0).starts_with(line.Path));
  const bool sent = first == '~' || first == '!';
  Require((line.Action == tolvane::FlowAction::kSent) == sent);
  Require((line.Action == tolvane::FlowAction::kTruncate) == (first == '#'));
  Require((line.Action == tolvane::FlowAction::kDelete) == (first == '^' || first == '-'));
}

void CheckLines(std::string_view file, std::size_t max_line) {
  tolvane::MemoryHostFs fs;
  fs.AddFile("/f.flo", std::string(file));
  std::unique_ptr<tolvane::HostReader> reader;
  tolvane::HostStat status;
  Require(fs.OpenRegular("/f.flo", &reader, &status) == 0);
  tolvane::LineStream lines(*reader, max_line);
  std::size_t at = 0;
  while (true) {
    std::string_view text;
    bool too_long = false;
    bool at_end = false;
    Require(lines.Next(&text, &too_long, &at_end) == 0);
    if (at_end) break;
    Require(at < file.size());
    const std::size_t end = std::min(file.find('\n', at), file.size());
    const std::string_view whole = file.substr(at, end - at);
    Require(too_long == (whole.size() > max_line));
    Require(text == whole.substr(0, max_line));
    CheckFlowLine(text);
    at = end + 1;
  }
  Require(at >= file.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  const std::string_view rest = input.substr(1);
  switch (input[0]) {
    case 'N':
      CheckEntryName(rest);
      break;
    case 'Z':
      CheckZoneFolder(rest);
      break;
    case 'L':
      if (!rest.empty()) CheckLines(rest.substr(1), static_cast<unsigned char>(rest[0]) + 1U);
      break;
    default:
      CheckLines(input, 64);
      break;
  }
  return 0;
}
