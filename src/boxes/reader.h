// Reading file boxes: folders whose every file waits to be sent to one node, as binkd
// sends them. A box is named for its node either by the configuration ("node" lines'
// outbound box, with the flavour given there) or by its own name under a box root
// (boxes/names.h). Each box holding a file to send gives one destination; the one merge
// folds it into the other outbounds' destination of that address.
//
// What a box holds: every entry whose name does not begin with "." and that is a regular
// file (followed through a symbolic link); sub-folders are not looked into. A ".pkt" is
// netmail of the box's flavour, an echomail bundle or any other file is Xmail of it, and a
// file that is neither packet nor bundle is a file attach. Files are looked at, never
// opened. A fifo, socket or device is never opened and is no part of the queue: binkd
// would try to send it and hang, so it is a warning.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "binkd/configuration.h"
#include "boxes/names.h"
#include "platform/host_fs.h"
#include "queue/destination.h"
#include "queue/detail_store.h"
#include "queue/read_status.h"

namespace tolvane {

struct BoxRoot {
  std::string Folder;  // host path
  BoxRootKind Kind = BoxRootKind::kFilebox;
};

struct NodeBox {
  FtnAddress Address;
  std::string Folder;  // host path
  Flavour BoxFlavour = Flavour::kNormal;
};

struct BoxSources {
  std::vector<BoxRoot> Roots;
  std::vector<NodeBox> Nodes;
};

// The roots and node boxes of binkd's configuration.
[[nodiscard]] BoxSources BoxSourcesOf(const BinkdQueues& binkd);

// At most how many destinations ReadBoxes adds: the node boxes and the folders listed in
// the roots, by their names alone (a root that cannot be listed adds none; ReadBoxes warns
// of it). Room kept for them beforehand spares moving every record read before them.
[[nodiscard]] std::size_t BoxesAtMost(const BoxSources& sources, HostFs& fs, ReadStatus& status);

// Reads every box into `into`: the node boxes first, then each root's boxes. A folder
// reached twice (the same root named twice, a node box that is also under a root, a
// symbolic link to a box read before) is read once, as the first box it was reached as.
// A root or box that cannot be listed is a shown warning, and the rest is read; a folder
// under a root whose name is no box name, and a box binkd passes over for another, are
// warnings of the queue's data only. With `details` each file is recorded there (after
// the box's folder), and the destination holds its range.
void ReadBoxes(const BoxSources& sources, HostFs& fs, std::vector<Destination>& into,
               DetailStore* details, ReadStatus& status);

}  // namespace tolvane
