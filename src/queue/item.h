// What a destination's queue holds, one thing at a time, for the outputs that list it (the
// JSON and the page): its queued items, the lines of its flow files that queue nothing,
// the names its requests ask for and the folders its entries lie in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host_fs.h"
#include "queue/flavour.h"

namespace tolvane {

// Where an item lies.
enum class ItemOrigin : std::uint8_t {
  kXmail,    // D'Bridge's Xmail outbound directory: Path is the 8.3 name, code page 437
  kNetmail,  // D'Bridge's netmail packet outbound directory: likewise
  kBso,      // the BinkleyTerm-style outbound: Path is the host path
  kBox,      // a file box: Path is the host path, Box its folder
};

// How a file box's folder names its destination.
enum class BoxStyle : std::uint8_t {
  kNone,        // no box
  kTmailShort,  // "ZZNNNFFF.PP" in base 32 under a filebox root
  kTmailLong,   // "Z.N.F.P" under a filebox root
  kBrake,       // "domain.Z.N.F.P.flavour" under a brakebox root
  kNode,        // a box the configuration names for one node
};

enum class ItemKind : std::uint8_t {
  kNetmail,   // a netmail packet
  kEchomail,  // an echomail bundle named in a flow file
  kPacket,    // a packet (.pkt) named in a flow file
  kFile,      // any other file named in a flow file: a file attach
  kRequest,   // a file request
  kPoll,      // a packet or flow file that queues nothing: a call for its own sake
};

// What a flow file's line asks for. kSent: marked as already sent, nothing to send.
enum class FlowAction : std::uint8_t { kSend, kTruncate, kDelete, kSent };

struct QueueItem {
  ItemOrigin Origin = ItemOrigin::kXmail;
  ItemKind Kind = ItemKind::kNetmail;
  std::optional<Flavour> ItemFlavour;  // none for a request and a D'Bridge file
  std::string Path;
  std::int64_t Size = 0;
  HostTime Modified;
  std::string FlowFile;  // of a file named in a flow file: the flow file's host path
  FlowAction Action = FlowAction::kSend;
  std::string Box;  // of a box's file: the box's host folder
  BoxStyle Style = BoxStyle::kNone;
};

// Why a line of a flow file queues nothing.
enum class SkipReason : std::uint8_t {
  kSent,           // marked as already sent
  kMissing,        // no such file
  kDanglingLink,   // a symbolic link to nothing
  kLinkLoop,       // symbolic links in a loop
  kNotRegular,     // a directory, fifo, socket or device
  kUnreachable,    // cannot be looked at (permissions, and any other error)
  kUnmappedDrive,  // a drive letter without its TOLVANE_DRIVE_ variable
  kBadPath,        // empty, with a NUL byte, or longer than any path can be
  kListedBefore,   // the same file was named before for this destination
};

struct SkippedLine {
  std::string Path;  // as the line names it
  std::string FlowFile;
  SkipReason Reason = SkipReason::kMissing;
};

enum class DetailKind : std::uint8_t {
  kItem,
  kSkipped,
  kRequest,  // a name a request asks for (Text)
  kFolder,   // a host folder that holds the destination's entries (Text)
};

// One record as the store gives it back; only the members of its kind are set.
struct Detail {
  DetailKind Kind = DetailKind::kItem;
  QueueItem Item;
  SkippedLine Skipped;
  std::string Text;
};

}  // namespace tolvane
