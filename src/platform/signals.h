// Ctrl-C on the host is the PC's Ctrl-Break: its handler only notes the request, and
// the console acts on it at its next write.
#pragma once

namespace tolvane {

void InstallBreakHandler();
// A write past the file-size limit then fails like a full disk (and the bulletins'
// temporary files are cleaned up) instead of killing the process.
void IgnoreFileSizeSignal();
[[nodiscard]] bool BreakRequested();
// Clears the request and tells whether there was one.
[[nodiscard]] bool TakeBreakRequest();

}  // namespace tolvane
