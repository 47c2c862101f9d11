// What the nodelist says of a destination: its system's name, place and sysop, and the
// keyword that gives its standing (a coordinator, a hub, or a node that is private, on
// hold or down). Kept only for the queue's destinations, in one text each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// The keyword field of a nodelist line; kNode for the empty one.
enum class NodeStatus : std::uint8_t { kNode, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown };

// The keyword as a nodelist writes it; empty for kNode.
[[nodiscard]] constexpr std::string_view NodeStatusKeyword(NodeStatus status) {
  switch (status) {
    case NodeStatus::kZone:
      return "Zone";
    case NodeStatus::kRegion:
      return "Region";
    case NodeStatus::kHost:
      return "Host";
    case NodeStatus::kHub:
      return "Hub";
    case NodeStatus::kPvt:
      return "Pvt";
    case NodeStatus::kHold:
      return "Hold";
    case NodeStatus::kDown:
      return "Down";
    case NodeStatus::kNode:
      break;
  }
  return {};
}

enum class NodeListKind : std::uint8_t { kNodelist, kPointlist };

struct NodeInfo {
  NodeStatus Status = NodeStatus::kNode;
  NodeListKind From = NodeListKind::kNodelist;
  // A point that its pointlist does not list: the entry is its boss node's.
  bool Boss = false;
  // Name, location and sysop one after the other, "_" read as a blank, the other bytes as
  // the list has them (code page 437). One text: a queue of thousands of destinations
  // costs one allocation each, not three.
  std::string Fields;
  std::uint16_t NameEnd = 0;
  std::uint16_t LocationEnd = 0;

  [[nodiscard]] std::string_view Name() const {
    return std::string_view(Fields).substr(0, NameEnd);
  }
  [[nodiscard]] std::string_view Location() const {
    return std::string_view(Fields).substr(NameEnd, LocationEnd - NameEnd);
  }
  [[nodiscard]] std::string_view Sysop() const {
    return std::string_view(Fields).substr(LocationEnd);
  }
};

}  // namespace tolvane
