// binkd's configuration reader on arbitrary file contents, the file able to include
// itself and a second file: it must end with the queues or with an error that names a
// file, never crash, loop or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "binkd/configuration.h"
#include "boxes/names.h"
#include "support/doubles.h"
#include "support/memory_host_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tolvane;
  const std::string text(reinterpret_cast<const char*>(data), size);
  MemoryEnvironment env;
  env.Set("TOLVANE_DRIVE_D", "/d");
  env.Set("FIDO", "/fido");
  MemoryHostFs fs{"/work"};
  fs.AddFile("/etc/binkd/binkd.cfg", text);
  fs.AddFile("/etc/binkd/other.inc", text.substr(size / 2));
  fs.AddDirectory("/d/fido/outbound");
  const BinkdRead read = ReadBinkdConfiguration("/etc/binkd/binkd.cfg", env, fs);
  if (read.Error) {
    if (read.Error->File.empty() || read.Error->Problem.empty()) std::abort();
  } else if (read.Queues.Domains.empty()) {
    std::abort();
  }
  // Every word of the input as a box folder's name.
  for (std::size_t start = 0; start < size;) {
    const std::size_t end = std::min(text.find_first_of(" \n", start), size);
    const std::string name = text.substr(start, end - start);
    (void)ParseBoxName(name, BoxRootKind::kFilebox);
    (void)ParseBoxName(name, BoxRootKind::kBrakebox);
    start = end + 1;
  }
  return 0;
}
