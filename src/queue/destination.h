// One destination of the queue: what every outbound reader gives for an address, and what
// the one merge folds together when several outbounds queue mail for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dos/find.h"
#include "platform/host_fs.h"
#include "queue/address.h"
#include "queue/detail_store.h"
#include "queue/flavour.h"
#include "queue/item.h"
#include "queue/node_info.h"
#include "queue/time_span.h"

namespace tolvane {

// The outbounds a destination's mail lies in, one bit each.
enum class Outbound : std::uint8_t { kDbridge = 1, kBso = 2, kBox = 4 };
using OutboundSet = std::uint8_t;

// The session counters of a BinkleyTerm-style outbound's .try file.
struct SessionTries {
  bool Valid = false;  // false: too short for its two counters
  std::uint16_t Ok = 0;
  std::uint16_t Failed = 0;
  std::string Comment;  // as far as the file holds it
};

// What the mailer's control files say of a destination.
struct MailerState {
  std::optional<HostTime> BusySince;  // a session runs (the .bsy's time)
  std::optional<std::int64_t> BusyPid;
  std::optional<HostTime> CallingSince;  // it is being called
  bool Held = false;
  std::optional<std::int64_t> HoldUntil;  // seconds since 1970; none when unreadable
  std::optional<SessionTries> Tries;

  // What `more` says that this does not, from a later outbound: the first one's stands.
  void Take(const MailerState& more);
};

// The item with the oldest time, the first listed of those with that time.
// A value few records have, kept off the record so that the record stays small: a big
// outbound's records are made by the ten thousand, and each byte of them is written once
// (docs/performance.md). Read where none was made, it is the empty value.
template <class T>
class Sparse {
 public:
  Sparse() = default;
  Sparse(const Sparse& other) = delete;
  Sparse(Sparse&&) noexcept = default;
  Sparse& operator=(const Sparse& other) = delete;
  Sparse& operator=(Sparse&&) noexcept = default;
  ~Sparse() = default;

  [[nodiscard]] bool Made() const { return value_ != nullptr; }
  const T& operator*() const { return value_ ? *value_ : Empty(); }
  const T* operator->() const { return &**this; }
  // The value to change, made empty first where there was none.
  T& Edit() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }

 private:
  static const T& Empty() {
    static const T kEmpty{};
    return kEmpty;
  }
  std::unique_ptr<T> value_;
};

struct OldestItem {
  std::int64_t Seconds = 0;
  std::string Name;  // as OutputName gives it
  ItemOrigin Origin = ItemOrigin::kXmail;
};

struct Destination {
  FtnAddress Address;
  AddressShown Shown = AddressShown::kUnsigned;
  OutboundSet Outbounds = 0;
  // The FTN domains it is queued in, one bit each (QueueView::Domains names them); none for
  // D'Bridge's outbound, which knows no domains.
  std::uint32_t Domains = 0;
  FlavourSet Netmail = 0;  // of its netmail packets
  FlavourSet Xmail = 0;    // of its Xmail files and flow files
  bool FileAttach = false;
  // What the bulletin sums (a D'Bridge file counts 2147483647 at most); it shows the sum
  // capped at that.
  std::int64_t BulletinSize = 0;
  PackedDateTime Latest = 0;  // the bulletin's date: the latest file's, packed
  // The true figures of the files still to send: bytes, number, and the span of the
  // times of its items (and of flow files that cannot be read).
  std::int64_t Size = 0;
  std::uint64_t Files = 0;
  TimeSpan Times;
  std::optional<OldestItem> Oldest;
  Sparse<MailerState> State;  // most destinations have none
  // Its nodelist entry; none when no list was read or the list does not know it.
  std::optional<NodeInfo> Node;
  // Where its records lie in the store; none when no output lists them.
  std::vector<DetailRange> Details;
};

// Notes an item's time in the span and, when it is older than any before, as the oldest.
void NoteItemTime(Destination& destination, const HostTime& time, const QueueItem& item);

}  // namespace tolvane
