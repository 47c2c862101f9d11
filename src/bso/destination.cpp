#include "bso/destination.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "bso/control.h"
#include "bso/flow.h"
#include "dos/error.h"
#include "dos/path.h"
#include "queue/sent_file.h"

namespace tolvane {
namespace {

// No host path is longer; a longer line names no file.
constexpr std::size_t kMaxPathBytes = 4096;
// A requested name is cut here.
constexpr std::size_t kMaxRequestLine = 255;
constexpr std::size_t kSmallestTable = 64;
constexpr std::string_view kNotRegular = "Not A Regular File";

struct DestinationRead {
  BsoRead& Context;
  const BsoListing& Listing;
  FileSet& Seen;
  tolvane::Destination Destination;
  std::vector<std::uint32_t> Folders;  // noted among its records
  bool Queued = false;                 // a packet, flow file or request: the destination has a row
  std::uint64_t Items = 0;

  [[nodiscard]] bool Keep() const { return Context.Details != nullptr; }
  [[nodiscard]] DetailStore& Store() const { return *Context.Details; }
  [[nodiscard]] HostFs& Fs() const { return Context.Services.Fs; }
};

std::string EntryPath(const DestinationRead& read, const BsoEntry& entry) {
  return JoinHostPath(read.Listing.Folders[entry.Folder], entry.NameView());
}

// A time that is no item's (a flow file that cannot be read).
void NoteTime(DestinationRead& read, const HostTime& time) {
  read.Destination.Latest = std::max(read.Destination.Latest, PackDateTime(time));
  read.Destination.Times.Take(time);
}

QueueItem MakeItem(ItemKind kind, std::optional<Flavour> flavour, std::string path,
                   const HostStat& status) {
  QueueItem item;
  item.Origin = ItemOrigin::kBso;
  item.Kind = kind;
  item.ItemFlavour = flavour;
  item.Path = std::move(path);
  item.Size = status.Size;
  item.Modified = status.Modified;
  return item;
}

void AddItem(DestinationRead& read, const QueueItem& item) {
  ++read.Items;
  read.Destination.Latest = std::max(read.Destination.Latest, PackDateTime(item.Modified));
  if (!read.Keep()) {
    read.Destination.Times.Take(item.Modified);
    return;
  }
  NoteItemTime(read.Destination, item.Modified, item);
  read.Store().Add(item);
}

void NoteFolder(DestinationRead& read, const BsoEntry& entry) {
  if (!read.Keep()) return;
  std::vector<std::uint32_t>& folders = read.Folders;
  if (std::find(folders.begin(), folders.end(), entry.Folder) != folders.end()) return;
  folders.push_back(entry.Folder);
  read.Store().AddText(DetailKind::kFolder, read.Listing.Folders[entry.Folder]);
}

enum class Look : std::uint8_t {
  kGone,     // vanished since the listing, or a link to nothing: no part of the queue
  kRegular,  // a regular file
  kOther,    // something else (its status known), with a warning
  kUnknown,  // cannot be looked at, with a warning
};

Look LookAt(DestinationRead& read, const std::string& path, HostStat* status) {
  if (const int error = read.Fs().Stat(path, status); error != 0) {
    if (IsGone(error)) return Look::kGone;
    WarnBso(read.Context, path, error);
    return Look::kUnknown;
  }
  if (status->Kind == HostKind::kRegular) return Look::kRegular;
  WarnBso(read.Context, path, kNotRegular);
  return Look::kOther;
}

// A packet, flow file or request that the mailer sees, whether or not it can be read:
// the destination has a row, and the entry gives its flavour.
void Queue(DestinationRead& read, const BsoEntry& entry, Look look, const HostStat& status) {
  read.Queued = true;
  NoteFolder(read, entry);
  if (entry.Kind == BsoEntryKind::kPacket) read.Destination.Netmail |= FlavourBit(entry.Flavour);
  if (entry.Kind == BsoEntryKind::kFlow) read.Destination.Xmail |= FlavourBit(entry.Flavour);
  if (look == Look::kOther) NoteTime(read, status.Modified);
}

// Up to kControlFileBytes of a small regular file; empty when it cannot be read.
std::string FirstBytes(HostFs& fs, const std::string& path, HostStat* status) {
  std::unique_ptr<HostReader> reader;
  if (fs.OpenRegular(path, &reader, status) != 0) return {};
  std::string bytes(kControlFileBytes, '\0');
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t got = 0;
    if (reader->Read(bytes.data() + filled, bytes.size() - filled, &got) != 0 || got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

// A control file says what it says by being there, whatever it is; only a regular one is
// read, so that a fifo or device of that name is never opened.
void ReadState(DestinationRead& read, const BsoEntry& entry) {
  const std::string path = EntryPath(read, entry);
  HostStat status;
  if (read.Fs().Stat(path, &status) != 0) return;
  MailerState& state = read.Destination.State.Edit();
  const std::string bytes =
      status.Kind == HostKind::kRegular ? FirstBytes(read.Fs(), path, &status) : std::string();
  switch (entry.Kind) {
    case BsoEntryKind::kBusy:
      state.BusySince = status.Modified;
      state.BusyPid = ParseBusyPid(bytes);
      break;
    case BsoEntryKind::kCalling:
      state.CallingSince = status.Modified;
      break;
    case BsoEntryKind::kHold:
      state.Held = true;
      state.HoldUntil = ParseHoldUntil(bytes);
      break;
    default:
      state.Tries = ParseTries(bytes);
      break;
  }
}

// Looks at a packet or request and queues it unless it is gone; true for a regular file.
bool LookAndQueue(DestinationRead& read, const BsoEntry& entry, const std::string& path,
                  HostStat* status) {
  const Look look = LookAt(read, path, status);
  if (look == Look::kGone) return false;
  Queue(read, entry, look, *status);
  return look == Look::kRegular;
}

void ReadPacket(DestinationRead& read, const BsoEntry& entry) {
  const std::string path = EntryPath(read, entry);
  HostStat status;
  if (!LookAndQueue(read, entry, path, &status)) return;
  if (status.Size > 0) {
    read.Destination.Size += status.Size;
    ++read.Destination.Files;
  }
  AddItem(read, MakeItem(status.Size > 0 ? ItemKind::kNetmail : ItemKind::kPoll, entry.Flavour,
                         path, status));
}

void NotQueued(DestinationRead& read, std::string_view path, const std::string& flow_file,
               SkipReason reason) {
  if (read.Keep()) read.Store().Add(SkippedLine{std::string(path), flow_file, reason});
}

SkipReason StatFailure(HostFs& fs, const std::string& path, int error) {
  switch (error) {
    case ENOENT: {
      HostStat own;
      const bool link = fs.LinkStat(path, &own) == 0 && own.Kind == HostKind::kSymlink;
      return link ? SkipReason::kDanglingLink : SkipReason::kMissing;
    }
    case ENOTDIR:
      return SkipReason::kMissing;
    case ELOOP:
      return SkipReason::kLinkLoop;
    case ENAMETOOLONG:
      return SkipReason::kBadPath;
    case ENOMEM:
      throw std::bad_alloc();
    default:
      return SkipReason::kUnreachable;
  }
}

// The host path a flow file's line names, or why it names none.
std::optional<SkipReason> HostPathOf(DestinationRead& read, std::string_view path,
                                     const std::string& folder, std::string* host_path) {
  switch (WhereFlowPathStarts(path)) {
    case FlowPathStart::kHostRoot:
      *host_path = path;
      return std::nullopt;
    case FlowPathStart::kFlowFolder:
      *host_path = JoinHostPath(folder, path);
      return std::nullopt;
    case FlowPathStart::kDrive:
      break;
  }
  const ResolvedPath resolved = ResolveDosPath(path, read.Context.Services.Env, read.Fs());
  if (resolved.Error == dos_error::kInvalidDrive) return SkipReason::kUnmappedDrive;
  if (resolved.Error != 0 && resolved.HostError != 0) {
    return StatFailure(read.Fs(), resolved.HostPath, resolved.HostError);
  }
  if (resolved.Error != 0 || !resolved.Found) return SkipReason::kMissing;
  *host_path = resolved.HostPath;
  return std::nullopt;
}

struct FlowFile {
  const BsoEntry& Entry;
  std::string Path;
  std::string Folder;
  bool QueuedAny = false;
};

void TakeReference(DestinationRead& read, FlowFile& flow, const FlowLine& line) {
  std::string host_path;
  if (auto reason = HostPathOf(read, line.Path, flow.Folder, &host_path)) {
    NotQueued(read, line.Path, flow.Path, *reason);
    return;
  }
  HostStat status;
  if (const int error = read.Fs().Stat(host_path, &status); error != 0) {
    NotQueued(read, line.Path, flow.Path, StatFailure(read.Fs(), host_path, error));
    return;
  }
  if (status.Kind != HostKind::kRegular) {
    NotQueued(read, line.Path, flow.Path, SkipReason::kNotRegular);
    return;
  }
  // The same file under another spelling is sent once, but it is sent: this flow file
  // is no poll.
  flow.QueuedAny = true;
  if (!read.Seen.Insert(status.Device, status.Inode)) {
    NotQueued(read, line.Path, flow.Path, SkipReason::kListedBefore);
    return;
  }
  const ItemKind kind = SentFileKind(host_path);
  read.Destination.FileAttach = read.Destination.FileAttach || kind == ItemKind::kFile;
  read.Destination.Size += status.Size;
  ++read.Destination.Files;
  QueueItem item = MakeItem(kind, flow.Entry.Flavour, std::move(host_path), status);
  item.FlowFile = flow.Path;
  item.Action = line.Action;
  AddItem(read, item);
}

void TakeFlowLine(DestinationRead& read, FlowFile& flow, std::string_view text, bool too_long) {
  const FlowLine line = ParseFlowLine(text);
  if (line.Path.empty() && line.Action == FlowAction::kSend &&
      text.find_first_not_of(" \t\r") == std::string_view::npos) {
    return;  // a blank line
  }
  if (line.Action == FlowAction::kSent) {
    NotQueued(read, line.Path, flow.Path, SkipReason::kSent);
  } else if (too_long || line.Path.empty() || line.Path.find('\0') != std::string_view::npos) {
    NotQueued(read, line.Path, flow.Path, SkipReason::kBadPath);
  } else {
    TakeReference(read, flow, line);
  }
}

// Every line of a flow file; a failed read is a warning, and the lines read before count.
void ReadFlowLines(DestinationRead& read, FlowFile& flow, HostReader& reader, std::int64_t size) {
  LineStream lines(reader, kMaxPathBytes, size);
  while (true) {
    read.Context.Status.CheckStop();
    std::string_view text;
    bool too_long = false;
    bool at_end = false;
    if (const int error = lines.Next(&text, &too_long, &at_end); error != 0) {
      WarnBsoRead(read.Context, flow.Path, error);
      return;
    }
    if (at_end) return;
    TakeFlowLine(read, flow, text, too_long);
  }
}

// Opens a flow file that has lines; kGone when it went in the meantime (its session
// ended), kOther or kUnknown with a warning when it cannot be read.
Look OpenFlow(DestinationRead& read, const FlowFile& flow, std::unique_ptr<HostReader>* reader,
              HostStat* status) {
  // Looked at once more as it is opened: a fifo put in its place is closed unread.
  const int error = read.Fs().OpenRegular(flow.Path, reader, status);
  if (error == 0) return Look::kRegular;
  if (IsGone(error)) return Look::kGone;
  if (error == EINVAL) {
    WarnBso(read.Context, flow.Path, kNotRegular);
    return Look::kOther;
  }
  WarnBso(read.Context, flow.Path, error);
  return Look::kUnknown;
}

// Looks at a flow file and opens it when it has lines. Where the listing said it is a
// regular file it is opened at once, as the open looks at it all the same. `*dated`:
// `status` holds its time, whatever became of the open.
Look LookAndOpen(DestinationRead& read, const FlowFile& flow, std::unique_ptr<HostReader>* reader,
                 HostStat* status, bool* dated) {
  if (flow.Entry.ListedRegular) {
    const Look look = OpenFlow(read, flow, reader, status);
    *dated =
        look == Look::kRegular || (look != Look::kGone && read.Fs().Stat(flow.Path, status) == 0);
    return look;
  }
  const Look look = LookAt(read, flow.Path, status);
  *dated = look == Look::kRegular || look == Look::kOther;
  if (look != Look::kRegular || status->Size == 0) return look;
  return OpenFlow(read, flow, reader, status);  // the status stays the look's on a failure
}

void ReadFlow(DestinationRead& read, const BsoEntry& entry) {
  FlowFile flow{entry, EntryPath(read, entry), read.Listing.Folders[entry.Folder]};
  HostStat status;
  bool dated = false;
  std::unique_ptr<HostReader> reader;
  const Look look = LookAndOpen(read, flow, &reader, &status, &dated);
  if (look == Look::kGone) return;
  Queue(read, entry, dated ? look : Look::kUnknown, status);
  // One that cannot be opened is dated by its status.
  if (look == Look::kUnknown && dated) NoteTime(read, status.Modified);
  if (look != Look::kRegular) return;
  if (reader) ReadFlowLines(read, flow, *reader, status.Size);
  if (!flow.QueuedAny) {
    status.Size = 0;
    AddItem(read, MakeItem(ItemKind::kPoll, entry.Flavour, flow.Path, status));
  }
}

// The names a request asks for: the first word of each line; a password after it is
// never kept.
void ReadRequestNames(DestinationRead& read, const std::string& path) {
  std::unique_ptr<HostReader> reader;
  HostStat status;
  if (read.Fs().OpenRegular(path, &reader, &status) != 0) return;
  LineStream lines(*reader, kMaxRequestLine);
  std::string_view text;
  bool too_long = false;
  bool at_end = false;
  while (lines.Next(&text, &too_long, &at_end) == 0 && !at_end) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) continue;
    const std::size_t end = text.find_first_of(" \t\r", start);
    read.Store().AddText(DetailKind::kRequest, text.substr(start, end - start));
  }
}

void ReadRequest(DestinationRead& read, const BsoEntry& entry) {
  const std::string path = EntryPath(read, entry);
  HostStat status;
  if (!LookAndQueue(read, entry, path, &status)) return;
  AddItem(read, MakeItem(ItemKind::kRequest, std::nullopt, path, status));
  if (read.Keep()) ReadRequestNames(read, path);
}

void ReadEntry(DestinationRead& read, const BsoEntry& entry) {
  switch (entry.Kind) {
    case BsoEntryKind::kPacket:
      ReadPacket(read, entry);
      break;
    case BsoEntryKind::kFlow:
      ReadFlow(read, entry);
      break;
    case BsoEntryKind::kRequest:
      ReadRequest(read, entry);
      break;
    case BsoEntryKind::kPointFolder:
      break;
    default:
      // The state matters only to the outputs that show it.
      if (read.Context.ReadState) ReadState(read, entry);
      break;
  }
}

}  // namespace

bool FileSet::Insert(std::uint64_t device, std::uint64_t inode) {
  if ((count_ + 1) * 2 > slots_.size()) {
    std::vector<Key> old = std::move(slots_);
    slots_.assign(std::max(kSmallestTable, old.size() * 2), Key{});
    count_ = 0;
    for (const Key& key : old) {
      if (key != Key{}) Place(key);
    }
  }
  return Place({device, inode});
}

bool FileSet::Place(const Key& key) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15U;
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hash = (key.second * kMix) ^ (key.first + (key.first << 6U));
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == key) return false;
    if (slots_[i] == Key{}) {
      slots_[i] = key;
      ++count_;
      return true;
    }
  }
}

void FileSet::Clear() {
  // A destination with many files leaves no large table behind.
  if (slots_.size() > kSmallestTable * 16) {
    slots_ = {};
  } else {
    std::fill(slots_.begin(), slots_.end(), Key{});
  }
  count_ = 0;
}

std::uint64_t ReadBsoDestination(BsoRead& context, const BsoListing& listing,
                                 std::span<const BsoEntry> entries, FileSet& seen) {
  seen.Clear();
  DestinationRead read{context, listing, seen, {}, {}};
  Destination& destination = read.Destination;
  destination.Address = entries.front().Address;
  destination.Shown = AddressShown::kUnsigned;
  destination.Outbounds = static_cast<OutboundSet>(Outbound::kBso);
  destination.Domains = context.Domain;
  const std::uint64_t first = read.Keep() ? read.Store().Size() : 0;
  for (const BsoEntry& entry : entries) {
    context.Status.CheckStop();
    ReadEntry(read, entry);
  }
  if (!read.Queued) {
    const MailerState& state = *destination.State;
    if (state.BusySince || state.CallingSince || state.Held || state.Tries) {
      context.StateOnly.push_back(std::move(destination));
    }
    return read.Items;
  }
  destination.BulletinSize = destination.Size;
  if (read.Keep()) destination.Details.push_back({first, read.Store().Size()});
  context.Out.push_back(std::move(destination));
  return read.Items;
}

}  // namespace tolvane
