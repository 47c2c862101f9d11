// The configuration reader on arbitrary file contents: it must end with the settings or
// with one of its own exit codes, never crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/run_end.h"
#include "config/read_configuration.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane;
  MemoryEnvironment env;
  MemoryHostFs fs{"/bbs"};
  FixedClock clock;
  RecordedTerminal terminal;
  const Host host{env, fs, clock, terminal};
  fs.AddFile("/bbs/TOLVANE.CFG", std::string(reinterpret_cast<const char*>(data), size));

  Console console;
  ConsoleStart(console, terminal, clock);
  console.Echo.Enabled = true;
  Configuration config;
  try {
    ReadConfiguration(config, console, host);
    if (config.XmailDir.Empty() || config.NetmailDir.Empty()) std::abort();
  } catch (const RunEnd& end) {
    if (end.ExitCode != 1) std::abort();  // the file opens, so only its own errors remain
  }
  return 0;
}
