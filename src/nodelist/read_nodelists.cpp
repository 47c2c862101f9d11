#include "nodelist/read_nodelists.h"

#include <algorithm>
#include <cassert>

#include "nodelist/list_file.h"
#include "nodelist/list_line.h"
#include "nodelist/open_list.h"

namespace tolvane {
namespace {

// Where the lines being read belong: a nodelist's Zone, Region and Host lines set the
// zone and net of the nodes after them, a pointlist's Boss lines the node of its points.
struct Placement {
  std::uint16_t Zone = 0;
  std::optional<std::uint16_t> Net;
  bool HasBoss = false;
  FtnAddress Boss;
};

std::optional<FtnAddress> PlaceNode(const ListEntry& entry, Placement& at) {
  const std::uint16_t number = entry.Number;
  switch (entry.Keyword) {
    case ListKeyword::kZone:
      at.Zone = number;
      at.Net = number;
      return FtnAddress{number, number, 0, 0};
    case ListKeyword::kRegion:
    case ListKeyword::kHost:
      at.Net = number;
      return FtnAddress{at.Zone, number, 0, 0};
    case ListKeyword::kBoss:
    case ListKeyword::kPoint:
      return std::nullopt;
    default:
      if (!at.Net) return std::nullopt;
      return FtnAddress{at.Zone, *at.Net, number, 0};
  }
}

std::optional<FtnAddress> PlacePoint(const ListEntry& entry, const Placement& at) {
  switch (entry.Keyword) {
    case ListKeyword::kNone:
    case ListKeyword::kPvt:
    case ListKeyword::kHold:
    case ListKeyword::kDown:
    case ListKeyword::kPoint:
      if (!at.HasBoss) return std::nullopt;
      return FtnAddress{at.Boss.Zone, at.Boss.Net, at.Boss.Node, entry.Number};
    default:
      return std::nullopt;
  }
}

bool SameNode(const FtnAddress& a, const FtnAddress& b) {
  return a.Zone == b.Zone && a.Net == b.Net && a.Node == b.Node;
}

// Gives the wanted addresses the entries that name them.
class Matcher {
 public:
  Matcher(std::span<const FtnAddress> wanted, std::vector<std::optional<NodeInfo>>& nodes)
      : wanted_(wanted), nodes_(nodes) {}

  // A node's entry: its own, and its points' until the pointlist names them. The first
  // entry of an address counts.
  void TakeNode(const FtnAddress& node, const ListEntry& entry) {
    auto it = std::lower_bound(wanted_.begin(), wanted_.end(), node);
    std::optional<NodeInfo> info;
    for (; it != wanted_.end() && SameNode(*it, node); ++it) {
      std::optional<NodeInfo>& slot = nodes_[static_cast<std::size_t>(it - wanted_.begin())];
      if (slot) continue;
      if (!info) info = MakeNodeInfo(entry, NodeListKind::kNodelist);
      slot = info;
      slot->Boss = it->Point != 0;
    }
  }

  void TakePoint(const FtnAddress& point, const ListEntry& entry) {
    const auto it = std::lower_bound(wanted_.begin(), wanted_.end(), point);
    if (it == wanted_.end() || *it != point) return;
    std::optional<NodeInfo>& slot = nodes_[static_cast<std::size_t>(it - wanted_.begin())];
    if (!slot || slot->Boss) slot = MakeNodeInfo(entry, NodeListKind::kPointlist);
  }

 private:
  std::span<const FtnAddress> wanted_;
  std::vector<std::optional<NodeInfo>>& nodes_;
};

// One line; false when it is passed over.
bool TakeLine(std::string_view line, NodeListKind kind, Placement& at, Matcher& matcher) {
  ListEntry entry;
  const ListLineKind parsed = ParseListLine(line, &entry);
  // The points after a Boss line that cannot be read have no known boss.
  if (parsed == ListLineKind::kNotList && entry.Keyword == ListKeyword::kBoss) at.HasBoss = false;
  if (parsed != ListLineKind::kEntry) return parsed == ListLineKind::kEmpty;
  if (kind == NodeListKind::kNodelist) {
    const auto node = PlaceNode(entry, at);
    if (node) matcher.TakeNode(*node, entry);
    return node.has_value();
  }
  if (entry.Keyword == ListKeyword::kBoss) {
    at.Boss = entry.Boss;
    at.HasBoss = true;
    return true;
  }
  const auto point = PlacePoint(entry, at);
  if (point) matcher.TakePoint(*point, entry);
  return point.has_value();
}

std::string LinesPassedOver(std::uint64_t count, NodeListKind kind) {
  return std::to_string(count) + (count == 1 ? " Line" : " Lines") + " Passed Over: Not " +
         (kind == NodeListKind::kNodelist ? "Nodelist" : "Pointlist") + " Lines";
}

// Reads one list to its end; the lines it passed over.
std::uint64_t ReadList(OpenedList& list, NodeListKind kind, std::uint16_t zone, Matcher& matcher,
                       ReadStatus& status) {
  ListFile file(*list.Reader, status, list.Status.Size);
  Placement at;
  at.Zone = zone;
  std::optional<std::uint16_t> named_crc;
  std::uint64_t passed_over = 0;
  for (bool first = true;; first = false) {
    std::string_view line;
    bool too_long = false;
    bool at_end = false;
    if (const int error = file.Next(&line, &too_long, &at_end); error != 0) {
      WarnReadError(status, list.Path, error);
      return passed_over;
    }
    if (at_end) break;
    if (first && !too_long) named_crc = NamedListCrc(line);
    if (too_long || !TakeLine(line, kind, at, matcher)) ++passed_over;
  }
  if (named_crc && *named_crc != file.Crc()) {
    status.Warn({list.Path, 0,
                 "Wrong CRC " + std::to_string(file.Crc()) + ", The First Line Says " +
                     std::to_string(*named_crc)});
  }
  if (passed_over != 0) {
    status.Warn({list.Path, 0, LinesPassedOver(passed_over, kind), false});
  }
  return passed_over;
}

}  // namespace

NodelistSources SourcesOf(const Configuration& config) {
  return {config.Nodelist.View(), config.Pointlist.View(),
          static_cast<std::uint16_t>(config.OwnAddress.Zone)};
}

NodelistResult ReadNodelists(const NodelistSources& sources, std::span<const FtnAddress> wanted,
                             ReadStatus& status, const Host& host) {
  assert(std::is_sorted(wanted.begin(), wanted.end()));
  NodelistResult result;
  result.Nodes.resize(wanted.size());
  Matcher matcher(wanted, result.Nodes);
  const auto read = [&](std::string_view configured, NodeListKind kind, std::string* path) {
    if (configured.empty()) return;
    std::optional<OpenedList> list = OpenList(configured, status, host);
    if (!list) return;
    *path = list->Path;
    // A list that names nothing of an empty queue is only looked for.
    if (!wanted.empty()) {
      result.PassedOver += ReadList(*list, kind, sources.DefaultZone, matcher, status);
    }
    if (const int error = list->Reader->Close(); error != 0) {
      WarnReadError(status, list->Path, error);
    }
  };
  // The nodelist first: a point's own entry then replaces its boss node's.
  read(sources.Nodelist, NodeListKind::kNodelist, &result.NodelistPath);
  read(sources.Pointlist, NodeListKind::kPointlist, &result.PointlistPath);
  return result;
}

}  // namespace tolvane
