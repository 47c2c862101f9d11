#include "nodelist/list_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

#include "base/text.h"

namespace tolvane {
namespace {

struct Keyword {
  std::string_view Text;
  ListKeyword Keyword;
  NodeStatus Status;
};

constexpr std::array<Keyword, 9> kKeywords = {{
    {"Zone", ListKeyword::kZone, NodeStatus::kZone},
    {"Region", ListKeyword::kRegion, NodeStatus::kRegion},
    {"Host", ListKeyword::kHost, NodeStatus::kHost},
    {"Hub", ListKeyword::kHub, NodeStatus::kHub},
    {"Pvt", ListKeyword::kPvt, NodeStatus::kPvt},
    {"Hold", ListKeyword::kHold, NodeStatus::kHold},
    {"Down", ListKeyword::kDown, NodeStatus::kDown},
    {"Boss", ListKeyword::kBoss, NodeStatus::kNode},
    {"Point", ListKeyword::kPoint, NodeStatus::kNode},
}};

// The fields of a data line: keyword, number, name, location, sysop, phone and speed;
// the flags may follow.
constexpr std::size_t kFields = 7;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::optional<ListKeyword> KeywordOf(std::string_view text) {
  if (text.empty()) return ListKeyword::kNone;
  for (const Keyword& keyword : kKeywords) {
    if (EqualIgnoringAsciiCase(text, keyword.Text)) return keyword.Keyword;
  }
  return std::nullopt;
}

// A decimal number of 0 to 65535, digits only.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  unsigned parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || text.front() == '-' || text.front() == '+' || error != std::errc() ||
      end != text.data() + text.size() || parsed > 0xFFFFU) {
    return false;
  }
  *value = static_cast<Number>(parsed);
  return true;
}

// "zone:net/node"
bool ParseBossAddress(std::string_view text, FtnAddress* address) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  return colon != std::string_view::npos && slash != std::string_view::npos && colon < slash &&
         ParseNumber(text.substr(0, colon), &address->Zone) &&
         ParseNumber(text.substr(colon + 1, slash - colon - 1), &address->Net) &&
         ParseNumber(text.substr(slash + 1), &address->Node);
}

// Up to `count` comma-separated fields; how many there were, the last taking the rest.
std::size_t SplitFields(std::string_view line, std::span<std::string_view> fields) {
  std::size_t count = 0;
  while (count + 1 < fields.size()) {
    const std::size_t comma = line.find(',');
    if (comma == std::string_view::npos) break;
    fields[count++] = line.substr(0, comma);
    line.remove_prefix(comma + 1);
  }
  fields[count++] = line;
  return count;
}

ListLineKind ParseBoss(std::string_view line, ListEntry* entry) {
  std::array<std::string_view, 3> fields;
  const std::size_t count = SplitFields(line, fields);
  // "Boss,2:280/1029", a trailing comma allowed.
  if (count == 3 && !fields[2].empty()) return ListLineKind::kNotList;
  entry->Boss = {};
  return ParseBossAddress(fields[1], &entry->Boss) ? ListLineKind::kEntry : ListLineKind::kNotList;
}

}  // namespace

ListLineKind ParseListLine(std::string_view line, ListEntry* entry) {
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  if (line.empty() || line.front() == ';') return ListLineKind::kEmpty;
  std::array<std::string_view, kFields + 1> fields;
  const std::size_t count = SplitFields(line, fields);
  const auto keyword = KeywordOf(fields[0]);
  if (!keyword) return ListLineKind::kNotList;
  entry->Keyword = *keyword;
  if (count < 2) return ListLineKind::kNotList;
  if (*keyword == ListKeyword::kBoss) return ParseBoss(line, entry);
  if (count < kFields || !ParseNumber(fields[1], &entry->Number)) return ListLineKind::kNotList;
  entry->Name = fields[2];
  entry->Location = fields[3];
  entry->Sysop = fields[4];
  return ListLineKind::kEntry;
}

NodeStatus StatusOf(ListKeyword keyword) {
  for (const Keyword& known : kKeywords) {
    if (known.Keyword == keyword) return known.Status;
  }
  return NodeStatus::kNode;
}

NodeInfo MakeNodeInfo(const ListEntry& entry, NodeListKind from) {
  NodeInfo info;
  info.Status = StatusOf(entry.Keyword);
  info.From = from;
  info.Fields.reserve(entry.Name.size() + entry.Location.size() + entry.Sysop.size());
  info.Fields.append(entry.Name);
  info.NameEnd = static_cast<std::uint16_t>(info.Fields.size());
  info.Fields.append(entry.Location);
  info.LocationEnd = static_cast<std::uint16_t>(info.Fields.size());
  info.Fields.append(entry.Sysop);
  std::replace(info.Fields.begin(), info.Fields.end(), '_', ' ');
  return info;
}

}  // namespace tolvane
