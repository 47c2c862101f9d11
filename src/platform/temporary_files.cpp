#include "platform/temporary_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace tolvane {
namespace {

// A slot's path is written only while the slot is free, and the slot is marked taken
// only after that: a handler that interrupts either step sees a free slot or a whole
// path. Lock-free atomics are safe to use in a signal handler.
struct Slot {
  std::atomic<bool> Taken{false};
  std::array<char, kLongestTemporaryPath + 1> Path{};
};
static_assert(std::atomic<bool>::is_always_lock_free);

std::array<Slot, kMostTemporaryFiles> slots;  // NOLINT: shared with signal handlers

bool Holds(const Slot& slot, std::string_view path) {
  return slot.Taken.load() && std::string_view(slot.Path.data()) == path;
}

}  // namespace

bool RecordTemporaryFile(std::string_view path) {
  if (path.size() > kLongestTemporaryPath || path.find('\0') != std::string_view::npos) {
    return false;
  }
  for (Slot& slot : slots) {
    if (slot.Taken.load()) continue;
    *std::copy(path.begin(), path.end(), slot.Path.begin()) = '\0';
    slot.Taken.store(true);
    return true;
  }
  return false;
}

void ForgetTemporaryFile(std::string_view path) {
  for (Slot& slot : slots) {
    if (Holds(slot, path)) slot.Taken.store(false);
  }
}

void RemoveTemporaryFiles() {
  for (Slot& slot : slots) {
    // Forgotten first: a second handler that interrupts this one does not remove the
    // name again, after another run may have made a file of it.
    if (slot.Taken.exchange(false)) (void)::unlink(slot.Path.data());
  }
}

}  // namespace tolvane
