#include "queue/time_span.h"

namespace tolvane {

void TimeSpan::Take(const HostTime& time) {
  if (!Any || time.Seconds < Oldest.Seconds) Oldest = time;
  if (!Any || time.Seconds > Latest.Seconds) Latest = time;
  Any = true;
}

void TimeSpan::Take(const TimeSpan& span) {
  if (!span.Any) return;
  Take(span.Oldest);
  Take(span.Latest);
}

}  // namespace tolvane
