// What a reader tells the run while it reads: the problems it passes over, and where it
// may be stopped. The run decides how each is shown.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane {

// A folder or file that could not be read, or an entry that makes no sense; the run goes
// on without it.
struct ReadWarning {
  std::string Path;         // host path
  std::uint16_t Error = 0;  // DOS error number, 0 for a problem of its own
  std::string Problem;      // its text, or what is wrong
  bool Shown = true;        // a line of the run; else only listed with the queue's data
  bool Unread = true;       // what it names could not be read; else it was, with a remark
};

class ReadStatus {
 public:
  virtual ~ReadStatus() = default;
  virtual void Warn(ReadWarning warning) = 0;
  // Ends the run when Ctrl-C was pressed. Readers call it between the host calls of a long
  // read, so that a slow disk never holds a Ctrl-C back.
  virtual void CheckStop() = 0;
};

}  // namespace tolvane
