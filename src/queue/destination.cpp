#include "queue/destination.h"

namespace tolvane {

void MailerState::Take(const MailerState& more) {
  if (!BusySince && more.BusySince) {
    BusySince = more.BusySince;
    BusyPid = more.BusyPid;
  }
  if (!CallingSince) CallingSince = more.CallingSince;
  if (!Held && more.Held) {
    Held = true;
    HoldUntil = more.HoldUntil;
  }
  if (!Tries) Tries = more.Tries;
}

void NoteItemTime(Destination& destination, const HostTime& time, const QueueItem& item) {
  destination.Times.Take(time);
  if (destination.Oldest && destination.Oldest->Seconds <= time.Seconds) return;
  destination.Oldest = OldestItem{time.Seconds, item.Path, item.Origin};
}

}  // namespace tolvane
