// The BinkleyTerm-style outbound as read: one record per destination with what the
// bulletins show of it, and, only when a report wants them (the JSON), the details of
// every queued item, the references that queue nothing and the destination's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dos/find.h"
#include "bso/control.h"
#include "bso/flow.h"
#include "bso/names.h"
#include "platform/host_fs.h"

namespace tolvane {

// The bit of each flavour in a destination's flavour set.
[[nodiscard]] constexpr std::uint8_t FlavourBit(BsoFlavour flavour) {
  return static_cast<std::uint8_t>(1U << static_cast<unsigned>(flavour));
}

enum class BsoItemKind : std::uint8_t {
  kNetmail,   // a netmail packet (.?ut)
  kEchomail,  // an echomail bundle named in a flow file
  kPacket,    // a packet (.pkt) named in a flow file
  kFile,      // any other file named in a flow file: a file attach
  kRequest,   // a file request (.req)
  kPoll,      // a packet or flow file that queues nothing: a call for its own sake
};

struct BsoItem {
  BsoItemKind Kind = BsoItemKind::kNetmail;
  std::optional<BsoFlavour> Flavour;  // none for a request
  std::string Path;                   // host path
  std::int64_t Size = 0;
  HostTime Modified;
  std::string FlowFile;  // of a file named in a flow file: the flow file's host path
  FlowAction Action = FlowAction::kSend;
};

// Why a line of a flow file queues nothing.
enum class BsoSkipReason : std::uint8_t {
  kSent,           // marked as already sent
  kMissing,        // no such file
  kDanglingLink,   // a symbolic link to nothing
  kLinkLoop,       // symbolic links in a loop
  kNotRegular,     // a directory, fifo, socket or device
  kUnreachable,    // cannot be looked at (permissions, and any other error)
  kUnmappedDrive,  // a drive letter without its TOLVANE_DRIVE_ variable
  kBadPath,        // empty, with a NUL byte, or longer than any path can be
  kListedBefore,   // the same path was named before for this destination
};

struct BsoSkipped {
  std::string Path;  // as the line names it
  std::string FlowFile;
  BsoSkipReason Reason = BsoSkipReason::kMissing;
};

// What the control files say of a destination.
struct BsoState {
  bool Busy = false;
  HostTime BusySince;  // the .bsy's time (a mailer refreshes it during long sessions)
  std::optional<std::int64_t> BusyPid;
  bool Calling = false;
  HostTime CallingSince;
  bool Held = false;
  std::optional<std::int64_t> HoldUntil;  // seconds since 1970; none when unreadable
  bool HasTries = false;
  BsoTries Tries;
};

struct BsoDetails {
  BsoState State;
  std::vector<std::string> Folders;  // the host folders that hold its entries
  std::vector<BsoItem> Items;        // in the order read: packets, flow files, requests
  std::vector<BsoSkipped> NotQueued;
  std::vector<std::string> Requests;  // the names the requests ask for (no passwords)
  bool Dated = false;                 // Oldest and Latest hold times
  HostTime Oldest;                    // of the items and of flow files that cannot be read
  HostTime Latest;
};

struct BsoDestination {
  BsoAddress Address;
  std::uint8_t Netmail = 0;  // FlavourBit set of its packets
  std::uint8_t Xmail = 0;    // FlavourBit set of its flow files
  bool FileAttach = false;   // a flow file queues a file that is no bundle and no packet
  std::int64_t Size = 0;     // packets and files still to send, each path once
  std::uint64_t Files = 0;   // their number
  PackedDateTime Latest = 0;
  std::int32_t Details = -1;  // index into BsoQueue::Details; -1 when none are kept
};

// A folder or flow file that could not be read; the run goes on without it.
struct BsoWarning {
  std::string Path;         // host path
  std::uint16_t Error = 0;  // DOS error number
  std::string Problem;      // its text, or what is wrong
};

struct BsoQueue {
  bool KeepDetails = false;                  // set before the scan: a report wants the details
  std::vector<BsoDestination> Destinations;  // ascending address, one per address
  std::vector<BsoDetails> Details;
  std::vector<BsoWarning> Warnings;
};

}  // namespace tolvane
