// The temporary files of this process that are still to be renamed into place, kept where
// a signal handler can find them: a run that a signal ends removes them on its way out
// instead of leaving them for the next run to take over.
//
// The record lives in fixed static storage: recording and forgetting never allocate, and
// an entry becomes visible to a handler only once it is completely written.
#pragma once

#include <climits>
#include <cstddef>
#include <string_view>

namespace tolvane {

inline constexpr std::size_t kMostTemporaryFiles = 8;
// The longest host path that is recorded, in bytes without its terminating NUL; the host
// cannot create a file under a longer one.
inline constexpr std::size_t kLongestTemporaryPath = PATH_MAX - 1;

// False, and nothing recorded, when every slot is taken or the path is too long: a
// signal then leaves that file behind, as SIGKILL would.
bool RecordTemporaryFile(std::string_view path);
// To be called just before the file is renamed or removed, never after: once its name is
// free, another run may make a file of that name, which a handler must not remove. Does
// nothing for a path that is not recorded.
void ForgetTemporaryFile(std::string_view path);
// Async-signal-safe (unlink only): removes every recorded file and forgets it.
void RemoveTemporaryFiles();

}  // namespace tolvane
