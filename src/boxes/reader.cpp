#include "boxes/reader.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "dos/error.h"
#include "dos/find.h"
#include "dos/path.h"
#include "failures/failures.h"
#include "queue/sent_file.h"

namespace tolvane {
namespace {

constexpr std::string_view kNotRegular = "Not A Regular File";
constexpr std::string_view kNotABoxName = "Not A Box Name";
constexpr std::string_view kPassedOver = "Passed Over For The Box Marked H";

using FolderId = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

struct BoxesRead {
  HostFs& Fs;
  std::vector<Destination>& Into;
  DetailStore* Details;
  ReadStatus& Status;
  std::set<FolderId> Boxes;  // the box folders read
};

// What a box is for.
struct BoxOf {
  FtnAddress Address;
  Flavour BoxFlavour = Flavour::kNormal;
  BoxStyle Style = BoxStyle::kNone;
};

// A root to list once, with every kind of box it was named as the root of.
struct RootListing {
  std::string Folder;
  FolderId Id;
  bool Filebox = false;
  bool Brakebox = false;
};

// Entries that vanished since the listing (binkd sent them), links to nothing or in a loop.
bool IsGone(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

void Warn(BoxesRead& read, const std::string& path, int error, bool folder = false) {
  // A host call that Ctrl-C cut short fails too; the break is what the user asked for.
  read.Status.CheckStop();
  if (error == ENOMEM) throw std::bad_alloc();
  const bool missing_folder = folder && (error == ENOENT || error == ENOTDIR);
  const std::uint16_t dos = missing_folder ? dos_error::kPathNotFound : DosErrorFromOpen(error);
  const std::string_view text = IoFailureText(dos);
  read.Status.Warn(
      {path, dos, text.empty() ? "Error " + std::to_string(dos) : std::string(text), true});
}

void Note(BoxesRead& read, const std::string& path, std::string_view problem, bool shown) {
  read.Status.Warn({path, 0, std::string(problem), shown});
}

void SetPath(std::string& path, const std::string& folder, std::string_view name) {
  path.assign(folder);
  if (!path.empty() && path.back() != '/') path.push_back('/');
  path.append(name);
}

struct OneBox {
  const std::string& Folder;
  Destination Made;
  QueueItem Item;  // each file's in turn
};

void AddFile(BoxesRead& read, OneBox& box, std::string_view name, const HostStat& status) {
  Destination& made = box.Made;
  QueueItem& item = box.Item;
  const ItemKind kind = SentFileKind(name);
  (kind == ItemKind::kPacket ? made.Netmail : made.Xmail) |= FlavourBit(*item.ItemFlavour);
  made.FileAttach = made.FileAttach || kind == ItemKind::kFile;
  made.Size += status.Size;
  made.BulletinSize += status.Size;
  ++made.Files;
  made.Latest = std::max(made.Latest, PackDateTime(status.Modified));
  item.Kind = kind == ItemKind::kPacket ? ItemKind::kNetmail : kind;
  SetPath(item.Path, box.Folder, name);
  item.Size = status.Size;
  item.Modified = status.Modified;
  NoteItemTime(made, status.Modified, item);
  if (read.Details == nullptr) return;
  if (made.Files == 1) read.Details->AddText(DetailKind::kFolder, box.Folder);
  read.Details->Add(item);
}

// Looks at one entry of a box and takes it when it is a file to send.
void TakeEntry(BoxesRead& read, OneBox& box, HostDirectory& dir, const std::string& name) {
  HostStat status;
  if (const int error = dir.StatEntry(name, &status); error != 0) {
    if (!IsGone(error)) Warn(read, JoinHostPath(box.Folder, name), error);
    return;
  }
  if (status.Kind == HostKind::kDirectory) return;
  if (status.Kind != HostKind::kRegular) {
    Note(read, JoinHostPath(box.Folder, name), kNotRegular, true);
    return;
  }
  AddFile(read, box, name, status);
}

void ReadEntries(BoxesRead& read, OneBox& box, HostDirectory& dir) {
  std::string name;
  while (true) {
    read.Status.CheckStop();
    std::string_view listed;
    bool at_end = false;
    if (const int error = dir.Next(&listed, &at_end); error != 0) {
      Warn(read, box.Folder, error);
      return;
    }
    if (at_end) return;
    // binkd sends no entry whose name begins with a dot, and no folder.
    if (listed.empty() || listed.front() == '.') continue;
    if (dir.ListedKind() == HostKind::kDirectory) continue;
    name.assign(listed);
    TakeEntry(read, box, dir, name);
  }
}

// `gone_ok`: a box that vanished since its root was listed (binkd removed it empty) is
// no warning.
void ReadBox(BoxesRead& read, const std::string& folder, const BoxOf& of, bool gone_ok) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = read.Fs.OpenDirectory(folder, &dir); error != 0) {
    if (!gone_ok || !IsGone(error)) Warn(read, folder, error, true);
    return;
  }
  OneBox box{folder, {}, {}};
  box.Made.Address = of.Address;
  box.Made.Shown = AddressShown::kUnsigned;
  box.Made.Outbounds = static_cast<OutboundSet>(Outbound::kBox);
  box.Item.Origin = ItemOrigin::kBox;
  box.Item.ItemFlavour = of.BoxFlavour;
  box.Item.Box = folder;
  box.Item.Style = of.Style;
  const std::uint64_t begin = read.Details != nullptr ? read.Details->Size() : 0;
  ReadEntries(read, box, *dir);
  if (box.Made.Files == 0) return;
  if (read.Details != nullptr) box.Made.Details.push_back({begin, read.Details->Size()});
  read.Into.push_back(std::move(box.Made));
}

bool FirstTime(BoxesRead& read, const HostStat& status) {
  return read.Boxes.insert({status.Device, status.Inode}).second;
}

// The status of a folder the configuration names; false, with a warning, for anything else.
bool LookAtFolder(BoxesRead& read, const std::string& folder, HostStat* status) {
  if (const int error = read.Fs.Stat(folder, status); error != 0) {
    Warn(read, folder, error, true);
    return false;
  }
  if (status->Kind != HostKind::kDirectory) {
    Warn(read, folder, ENOTDIR, true);
    return false;
  }
  return true;
}

void ReadNodeBox(BoxesRead& read, const NodeBox& node) {
  HostStat status;
  if (!LookAtFolder(read, node.Folder, &status) || !FirstTime(read, status)) return;
  ReadBox(read, node.Folder, {node.Address, node.BoxFlavour, BoxStyle::kNode}, false);
}

std::vector<RootListing> RootsToList(BoxesRead& read, const std::vector<BoxRoot>& roots) {
  std::vector<RootListing> listings;
  for (const BoxRoot& root : roots) {
    HostStat status;
    if (!LookAtFolder(read, root.Folder, &status)) continue;
    const FolderId id{status.Device, status.Inode};
    auto found = std::find_if(listings.begin(), listings.end(),
                              [&id](const RootListing& listing) { return listing.Id == id; });
    if (found == listings.end()) found = listings.insert(listings.end(), {root.Folder, id});
    (root.Kind == BoxRootKind::kFilebox ? found->Filebox : found->Brakebox) = true;
  }
  return listings;
}

std::optional<BoxName> Decode(const RootListing& root, std::string_view name) {
  std::optional<BoxName> box;
  if (root.Filebox) box = ParseBoxName(name, BoxRootKind::kFilebox);
  if (!box && root.Brakebox) box = ParseBoxName(name, BoxRootKind::kBrakebox);
  return box;
}

// binkd looks for a T-Mail hold box marked "H" first, and for the one marked "h" only
// where that is no folder.
bool MarkedHIsFolder(HostDirectory& dir, std::string name) {
  name.back() = 'H';
  HostStat status;
  return dir.StatEntry(name, &status) == 0 && status.Kind == HostKind::kDirectory;
}

void TakeRootEntry(BoxesRead& read, const RootListing& root, HostDirectory& dir,
                   const std::string& name) {
  HostStat status;
  if (const int error = dir.StatEntry(name, &status); error != 0) {
    if (!IsGone(error)) Warn(read, JoinHostPath(root.Folder, name), error);
    return;
  }
  if (status.Kind != HostKind::kDirectory) return;
  // A node's box kept under the root was read as that node's, whatever its name.
  if (read.Boxes.contains({status.Device, status.Inode})) return;
  const std::string path = JoinHostPath(root.Folder, name);
  const std::optional<BoxName> box = Decode(root, name);
  if (!box) {
    Note(read, path, kNotABoxName, false);
  } else if (box->LowerHold && MarkedHIsFolder(dir, name)) {
    Note(read, path, kPassedOver, false);
  } else if (FirstTime(read, status)) {
    ReadBox(read, path, {box->Address, box->BoxFlavour, box->Style}, true);
  }
}

void ListRoot(BoxesRead& read, const RootListing& root) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = read.Fs.OpenDirectory(root.Folder, &dir); error != 0) {
    Warn(read, root.Folder, error, true);
    return;
  }
  std::string name;
  while (true) {
    read.Status.CheckStop();
    std::string_view listed;
    bool at_end = false;
    if (const int error = dir->Next(&listed, &at_end); error != 0) {
      Warn(read, root.Folder, error);
      return;
    }
    if (at_end) return;
    if (listed.empty() || listed.front() == '.') continue;
    const std::optional<HostKind> kind = dir->ListedKind();
    if (kind == HostKind::kRegular || kind == HostKind::kOther) continue;  // no folder
    name.assign(listed);
    TakeRootEntry(read, root, *dir, name);
  }
}

// The entries of `folder` that may be folders, by the listing alone.
std::size_t FoldersListed(const std::string& folder, HostFs& fs, ReadStatus& status) {
  std::unique_ptr<HostDirectory> dir;
  if (fs.OpenDirectory(folder, &dir) != 0) return 0;
  std::size_t count = 0;
  while (true) {
    status.CheckStop();
    std::string_view listed;
    bool at_end = false;
    if (dir->Next(&listed, &at_end) != 0 || at_end) return count;
    if (listed.empty() || listed.front() == '.') continue;
    const std::optional<HostKind> kind = dir->ListedKind();
    if (kind != HostKind::kRegular && kind != HostKind::kOther) ++count;
  }
}

}  // namespace

BoxSources BoxSourcesOf(const BinkdQueues& binkd) {
  BoxSources sources;
  if (!binkd.FileBox.empty()) sources.Roots.push_back({binkd.FileBox, BoxRootKind::kFilebox});
  if (!binkd.BrakeBox.empty()) sources.Roots.push_back({binkd.BrakeBox, BoxRootKind::kBrakebox});
  for (const BinkdNodeBox& box : binkd.NodeBoxes) {
    sources.Nodes.push_back({box.Address, box.Box, box.BoxFlavour});
  }
  return sources;
}

std::size_t BoxesAtMost(const BoxSources& sources, HostFs& fs, ReadStatus& status) {
  std::size_t count = sources.Nodes.size();
  for (const BoxRoot& root : sources.Roots) count += FoldersListed(root.Folder, fs, status);
  return count;
}

void ReadBoxes(const BoxSources& sources, HostFs& fs, std::vector<Destination>& into,
               DetailStore* details, ReadStatus& status) {
  BoxesRead read{fs, into, details, status, {}};
  for (const NodeBox& node : sources.Nodes) {
    status.CheckStop();
    ReadNodeBox(read, node);
  }
  for (const RootListing& root : RootsToList(read, sources.Roots)) ListRoot(read, root);
}

}  // namespace tolvane
