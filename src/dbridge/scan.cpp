#include "dbridge/scan.h"

#include <string>

#include "dos/error.h"
#include "dos/path.h"
#include "failures/failures.h"
#include "dbridge/names.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

constexpr std::string_view kOutboundPattern = "?-*.*";
// Handles the entries of a listing whose first lookup succeeded; gives the result that
// ended it.
std::uint16_t TakeEntries(DosFind& find, ScanTarget target, Console& console, bool* recorded) {
  std::uint16_t result = 0;
  while (result == 0) {
    DecodeOutboundName(target.Decoding, target.OwnAddress);
    if (target.Decoding.NameValid) {
      // A further name while every slot is in use is never stored.
      if (target.Queue.ScanCount >= kQueueCapacity) ReportTableFull(console);
      AddQueueEntry(target.Queue, target.Decoding);
      if (target.Files != nullptr) AddQueuedFile(*target.Files, target.Decoding);
      *recorded = true;
    }
    result = find.Next(&target.Decoding.FoundEntry);
  }
  return result;
}

}  // namespace

void ScanOutboundDirectory(const Text255& directory, ScanTarget target, Console& console,
                           const Host& host) {
  const std::string text = WithTrailingSeparator(directory.View());
  DosFind find(host.Env, host.Fs);
  std::uint16_t result = find.First(text + std::string(kOutboundPattern), dos_attribute::kAll,
                                    &target.Decoding.FoundEntry);
  bool recorded = false;
  if (result == 0) {
    result = TakeEntries(find, target, console, &recorded);
    // Filling the last slot counts as full.
    if (target.Queue.ScanCount >= kQueueCapacity) ReportTableFull(console);
  }
  if (result != dos_error::kNoMoreFiles) {
    ReportListingFailure(console, result, HostTextToCp437(text));
  }
  if (!recorded) {
    WriteText(console, " No Outbounds In Directory ");
    WriteText(console, HostTextToCp437(text));
    WriteLineEnd(console);
  }
}

}  // namespace tolvane
