#include "bso/listing.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>

#include "dos/path.h"

namespace tolvane {
namespace {

constexpr std::string_view kNotAFolder = "Not A Folder";

BsoEntry MakeEntry(const FtnAddress& address, const BsoEntryName& parsed, std::size_t folder,
                   const HostDirectory& dir, std::string_view name) {
  BsoEntry entry;
  entry.ListedRegular = dir.ListedKind() == HostKind::kRegular;
  entry.Address = address;
  entry.Folder = static_cast<std::uint32_t>(folder);
  entry.Kind = parsed.Kind;
  entry.Flavour = parsed.Flavour;
  std::copy_n(name.begin(), entry.Name.size(), entry.Name.begin());
  return entry;
}

// Notes a folder as listed; false when it was listed before (under another name).
bool FirstListing(BsoRead& read, const HostStat& status) {
  const std::pair<std::uint64_t, std::uint64_t> id{status.Device, status.Inode};
  if (std::find(read.Listed.begin(), read.Listed.end(), id) != read.Listed.end()) return false;
  read.Listed.push_back(id);
  return true;
}

// Opens a folder to list; 0 with `dir` unset when it was listed before.
int OpenFolder(BsoRead& context, const std::string& path, std::unique_ptr<HostDirectory>* dir) {
  HostStat status;
  if (const int error = context.Services.Fs.Stat(path, &status); error != 0) return error;
  if (status.Kind != HostKind::kDirectory) return ENOTDIR;
  if (!FirstListing(context, status)) return 0;
  return context.Services.Fs.OpenDirectory(path, dir);
}

// Calls `take` with each name of a listing; the errno value of a failed read, else 0.
template <typename Take>
int EachName(BsoRead& read, HostDirectory& dir, Take take) {
  std::string_view name;
  bool at_end = false;
  while (true) {
    read.Status.CheckStop();
    if (const int error = dir.Next(&name, &at_end); error != 0) return error;
    if (at_end) return 0;
    take(name);
  }
}

// A folder other than the base that cannot be read: gone, or a warning.
void FolderFailed(BsoRead& context, const std::string& path, int error, bool is_file) {
  if (is_file) {
    WarnBso(context, path, kNotAFolder);
  } else if (!IsGone(error)) {
    WarnBso(context, path, error);
  }
}

void ListPointFolder(BsoRead& context, const std::string& path, const FtnAddress& boss,
                     BsoListing& listing) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = OpenFolder(context, path, &dir); error != 0 || !dir) {
    if (error != 0) FolderFailed(context, path, error, false);
    return;
  }
  const std::size_t folder = listing.Folders.size();
  listing.Folders.push_back(path);
  const int error = EachName(context, *dir, [&](std::string_view name) {
    const auto parsed = ParseBsoEntryName(name, true);
    if (!parsed) return;
    FtnAddress address = boss;
    address.Point = parsed->Node;
    listing.Entries.push_back(MakeEntry(address, *parsed, folder, *dir, name));
  });
  if (error != 0) WarnBso(context, path, error);
}

// A ".pnt" entry: its points are listed when it is a folder.
void TakePointFolder(BsoRead& context, HostDirectory& dir, const std::string& folder_path,
                     std::string_view name, const FtnAddress& boss, BsoListing& listing) {
  const std::string path = JoinHostPath(folder_path, name);
  HostStat status;
  const int error = dir.StatEntry(std::string(name), &status);
  if (error != 0) {
    FolderFailed(context, path, error, false);
  } else if (status.Kind != HostKind::kDirectory) {
    FolderFailed(context, path, ENOTDIR, true);
  } else {
    ListPointFolder(context, path, boss, listing);
  }
}

}  // namespace

int ListZoneFolder(BsoRead& context, const std::string& host_path, std::uint16_t zone, bool base,
                   BsoListing& listing) {
  std::unique_ptr<HostDirectory> dir;
  if (const int error = OpenFolder(context, host_path, &dir); error != 0) {
    if (base) return error;
    FolderFailed(context, host_path, error, error == ENOTDIR);
    return 0;
  }
  if (!dir) return 0;
  const std::size_t folder = listing.Folders.size();
  listing.Folders.push_back(host_path);
  const int error = EachName(context, *dir, [&](std::string_view name) {
    const auto parsed = ParseBsoEntryName(name, false);
    if (!parsed) return;
    const FtnAddress address{zone, parsed->Net, parsed->Node, 0};
    if (parsed->Kind == BsoEntryKind::kPointFolder) {
      TakePointFolder(context, *dir, host_path, name, address, listing);
    } else {
      listing.Entries.push_back(MakeEntry(address, *parsed, folder, *dir, name));
    }
  });
  if (error == 0 || base) return error;
  WarnBso(context, host_path, error);
  return 0;
}

void ListZoneFolders(BsoRead& context, const std::string& base_path, BsoListing& listing) {
  std::string_view path = base_path;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash + 1 >= path.size()) return;
  const std::string parent(slash == 0 ? std::string_view("/") : path.substr(0, slash));
  const std::string base_name(path.substr(slash + 1));
  std::unique_ptr<HostDirectory> dir;
  if (const int error = context.Services.Fs.OpenDirectory(parent, &dir); error != 0) {
    WarnBso(context, parent, error);
    return;
  }
  const int error = EachName(context, *dir, [&](std::string_view name) {
    if (const auto zone = ParseZoneFolderName(name, base_name)) {
      (void)ListZoneFolder(context, JoinHostPath(parent, name), *zone, false, listing);
    }
  });
  if (error != 0) WarnBso(context, parent, error);
}

void SortBsoEntries(BsoListing& listing) {
  std::sort(listing.Entries.begin(), listing.Entries.end(),
            [](const BsoEntry& a, const BsoEntry& b) {
              return std::tie(a.Address, a.Kind, a.Flavour, a.Folder, a.Name) <
                     std::tie(b.Address, b.Kind, b.Flavour, b.Folder, b.Name);
            });
}

}  // namespace tolvane
