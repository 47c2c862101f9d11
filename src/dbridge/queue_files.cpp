#include "dbridge/queue_files.h"

#include <algorithm>

namespace tolvane {

void AddQueuedFile(QueueFiles& files, const NameDecodingState& decoding) {
  if (files.Count >= kQueueCapacity) return;
  QueuedFile& file = files.Files.at(static_cast<std::size_t>(files.Count));
  files.Count = static_cast<std::int16_t>(files.Count + 1);
  const DosDirEntry& entry = decoding.FoundEntry;
  file.Address = decoding.DecodedAddress;
  file.NameLength = static_cast<std::uint8_t>(std::min(entry.Name.Size(), file.Name.size()));
  std::copy_n(entry.Name.View().begin(), file.NameLength, file.Name.begin());
  file.Xmail = decoding.ScanningXmail;
  file.Size = entry.HostSize;
  file.Modified = entry.HostModified;
}

}  // namespace tolvane
