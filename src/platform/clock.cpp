#include "platform/clock.h"

#include <cerrno>
#include <ctime>

#include "platform/signals.h"

namespace tolvane {

LocalDateTime SystemClock::Now() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  if (localtime_r(&now, &local) == nullptr) return {};
  return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

void SystemClock::SleepMs(unsigned milliseconds) {
  struct timespec left {
    static_cast<time_t>(milliseconds / 1000U), static_cast<long>(milliseconds % 1000U) * 1000000L
  };
  // Ctrl-C cuts a wait short; the next console write acts on it.
  while (nanosleep(&left, &left) != 0 && errno == EINTR && !BreakRequested()) {
  }
}

}  // namespace tolvane
