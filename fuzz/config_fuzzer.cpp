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
    // Both D'Bridge folders, or none of them and a BSO base with a folder of its own.
    const bool dbridge = !config.XmailDir.Empty() && !config.NetmailDir.Empty();
    if (!dbridge && !BsoOnly(config)) std::abort();
    for (const BsoBase& base : config.Bso) {
      if (base.Directory.Empty()) std::abort();
    }
  } catch (const RunEnd& end) {
    if (end.ExitCode != 1) std::abort();  // the file opens, so only its own errors remain
  }
  return 0;
}
