// Where a binkd system's queues are, read from binkd's own configuration file as binkd
// reads it: its BinkleyTerm-style outbound per FTN domain ("domain" lines), its file box
// roots ("filebox", "brakebox") and the boxes it names for single nodes (the outbound box
// and flavour of "node" lines), through "include" files. Every other line is binkd's own
// business and is passed over without a word.
//
// Paths: one in DOS form (a drive letter, or a backslash: "d:\\fido\\outbound" as binkd's
// file writes it) goes through the drive mapping and is found case-blind, as this
// program's own paths are; any other is the host path binkd uses, exactly as written. A
// relative path, an included file's name too, is taken from the folder of the file that
// names it: this program is not started where binkd is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/host_fs.h"
#include "queue/address.h"
#include "queue/flavour.h"
#include "queue/read_status.h"

namespace tolvane {

struct BinkdDomain {
  std::string Name;
  // The domain this one is another name for ("alias-for", followed to a domain with an
  // outbound); empty for a domain with its own. An alias has its domain's outbound and zone.
  std::string AliasOf;
  // The host path of the outbound's base folder; empty when the path cannot be resolved
  // (a warning says why). It need not exist.
  std::string Outbound;
  std::uint16_t Zone = 0;  // the zone of the base folder's own destinations
};

// A box that a "node" line names for one node.
struct BinkdNodeBox {
  FtnAddress Address;
  std::string Domain;
  std::string Box;  // host path; it need not exist
  Flavour BoxFlavour = Flavour::kNormal;
};

struct BinkdQueues {
  std::vector<BinkdDomain> Domains;  // in the file's order
  // The roots of T-Mail boxes and of The Brake!'s boxes, as host paths; empty when binkd
  // has none. binkd takes the last line of each.
  std::string FileBox;
  std::string BrakeBox;
  std::vector<BinkdNodeBox> NodeBoxes;  // in the order their nodes were first named
  // Paths that cannot be resolved (a drive without its mapping, a folder on the way that
  // is not there): that queue or box is left out.
  std::vector<ReadWarning> Warnings;
};

// Where reading stopped, and why. Line 0 when the problem is the file as a whole.
struct BinkdError {
  std::string File;
  std::uint32_t Line = 0;
  std::string Problem;
};

// "<file>: line <n>: <problem>", or "<file>: <problem>" for line 0.
[[nodiscard]] std::string BinkdErrorText(const BinkdError& error);

struct BinkdRead {
  BinkdQueues Queues;
  std::optional<BinkdError> Error;  // set: nothing else is to be used
};

// Reads the configuration file at the host path `path`. An error for a file that cannot
// be opened or read (the main one or an included one), an include loop or includes nested
// deeper than binkd allows, and a line this program needs that makes no sense to binkd
// (a domain, address or node line with a box or flavour, a box root).
[[nodiscard]] BinkdRead ReadBinkdConfiguration(const std::string& path, const Environment& env,
                                               HostFs& fs);

}  // namespace tolvane
