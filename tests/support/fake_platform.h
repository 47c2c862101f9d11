// A whole platform of fakes: environment, in-memory disk, fixed clock, recorded terminal.
#pragma once

#include <string>

#include "app/platform.h"
#include "screen/console.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

namespace tolvane::testing {

struct FakePlatform {
  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
  FixedClock clock{LocalDateTime{1991, 1, 5, 6, 13, 45, 10}};
  RecordedTerminal terminal;
  FakeDesqview desqview;
  RecordedDisplay display;
  Platform platform{{env, fs, clock, terminal}, desqview, display};
};

// The characters of one screen row (0-based), columns [from, to).
std::string RowText(const Console& console, int row, int from = 0, int to = 80);

// The same as UTF-8, so that box characters read as they look.
std::string RowUtf8(const Console& console, int row, int from = 0, int to = 80);

// "MYZONE 2" ... "OUTDIR C:\BBS" with the given line end.
std::string CompleteConfig(const std::string& line_end = "\r\n");

}  // namespace tolvane::testing
