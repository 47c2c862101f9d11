#include "dbridge/scan.h"

#include "dbridge/names.h"
#include "dos/error.h"
#include "dos/path.h"
#include "screen/cp437.h"

namespace tolvane {
namespace {

constexpr std::string_view kOutboundPattern = "?-*.*";

// Handles the entries of a listing whose first lookup succeeded, until its end or a full
// table.
void TakeEntries(DosFind& find, ScanTarget target, ReadStatus& status, ScanEnd& end) {
  while (end.Result == 0) {
    status.CheckStop();
    DecodeOutboundName(target.Decoding, target.OwnAddress);
    if (target.Decoding.NameValid) {
      // A further name while every slot is in use is never stored.
      if (target.Queue.ScanCount >= kQueueCapacity) {
        end.TableFull = true;
        return;
      }
      AddQueueEntry(target.Queue, target.Decoding);
      AddQueuedFile(target.Files, target.Decoding);
      end.Recorded = true;
    }
    end.Result = find.Next(&target.Decoding.FoundEntry);
  }
  // Filling the last slot counts as full.
  end.TableFull = target.Queue.ScanCount >= kQueueCapacity;
}

}  // namespace

ScanEnd ScanOutboundDirectory(const Text255& directory, ScanTarget target, ReadStatus& status,
                              const Host& host) {
  const std::string text = WithTrailingSeparator(directory.View());
  ScanEnd end;
  end.Directory = HostTextToCp437(text);
  DosFind find(host.Env, host.Fs);
  end.Result = find.First(text + std::string(kOutboundPattern), dos_attribute::kAll,
                          &target.Decoding.FoundEntry);
  if (end.Result == 0) TakeEntries(find, target, status, end);
  return end;
}

}  // namespace tolvane
