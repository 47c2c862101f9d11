#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {
namespace {

constexpr long long kMs = 1000000;

struct PaceCase {
  const char* what;
  long long previous_end;
  long long now;
  unsigned milliseconds;
  long long expected_end;
};

class PacedWaitEndTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PacedWaitEndTest, EndsWhereTheCaseSays) {
  const PaceCase& c = GetParam();
  EXPECT_EQ(PacedWaitEnd(c.previous_end, c.now, c.milliseconds), c.expected_end) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacedWaitEndTest,
    ::testing::Values(
        PaceCase{"first wait: the whole length from now", 0, 5000 * kMs, 100, 5100 * kMs},
        PaceCase{"drawing between steps comes out of the pause", 5100 * kMs, 5103 * kMs, 100,
                 5200 * kMs},
        PaceCase{"asked right at the previous end", 5100 * kMs, 5100 * kMs, 100, 5200 * kMs},
        PaceCase{"work as long as a wait starts afresh", 5100 * kMs, 5200 * kMs, 100, 5300 * kMs},
        PaceCase{"long work starts afresh", 5100 * kMs, 9000 * kMs, 100, 9100 * kMs},
        PaceCase{"a wait cut short (clock before its end) starts afresh", 5100 * kMs, 5050 * kMs,
                 100, 5150 * kMs},
        PaceCase{"zero returns at once", 5100 * kMs, 5101 * kMs, 0, 5101 * kMs},
        PaceCase{"the longest wait", 0, kMs, 65535, (1 + 65535) * kMs}));

TEST(PacedWaitEndTest, NineStepsWithDrawingTakeNineTenthsOfASecond) {
  long long end = 0;
  long long now = 1000 * kMs;
  const long long start = now;
  for (int step = 0; step < 9; ++step) {
    now += 2 * kMs;  // drawing and sending one logo line
    end = PacedWaitEnd(end, now, 100);
    now = end;
  }
  EXPECT_EQ(now - start, 902 * kMs);  // only the drawing before the first pause adds
}

// The local times of many file times must be exactly those of one look-up each, across
// changes of offset on the hour, within an hour (half an hour's change), and far from now.
TEST(LocalTimesTest, GiveWhatOneLookUpGives) {
  const char* const saved = std::getenv("TZ");
  const std::optional<std::string> previous =
      saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  constexpr std::int64_t kMarch2026 = 1774310400;    // 2026-03-24 00:00 UTC
  constexpr std::int64_t kOctober2026 = 1790726400;  // 2026-10-01 00:00 UTC
  std::vector<std::int64_t> instants = {0,
                                        -1,
                                        -86401,
                                        4102444800,
                                        (std::int64_t{1} << 39) - 1,
                                        std::int64_t{1} << 39,
                                        -(std::int64_t{1} << 39)};
  for (const std::int64_t from : {kMarch2026, kOctober2026}) {
    for (std::int64_t t = from; t < from + 14 * 86400; t += 977) instants.push_back(t);
    for (std::int64_t t = from + 14 * 86400; t > from; t -= 1511) instants.push_back(t);
  }
  // Hours far apart that are remembered in one place, in turn.
  for (std::int64_t k = 0; k < 4; ++k) {
    instants.push_back(kMarch2026 + 10 * 86400 + (k % 2) * 8192 * 3600);
  }
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                           "LHST-10:30LHDT-11,M10.1.0,M4.1.0", "<+0545>-5:45"}) {
    ::setenv("TZ", zone, 1);
    ::tzset();
    LocalTimes times;
    for (const std::int64_t t : instants) {
      const HostTime got = times.Of(t);
      const HostTime want = LocalHostTime(t);
      ASSERT_TRUE(got.Year == want.Year && got.Month == want.Month && got.Day == want.Day &&
                  got.Hour == want.Hour && got.Minute == want.Minute && got.Second == want.Second &&
                  got.Seconds == want.Seconds && got.UtcOffset == want.UtcOffset)
          << zone << " at " << t << ": " << got.Year << "-" << got.Month << "-" << got.Day << " "
          << got.Hour << ":" << got.Minute << ":" << got.Second << " " << got.UtcOffset << ", not "
          << want.Year << "-" << want.Month << "-" << want.Day << " " << want.Hour << ":"
          << want.Minute << ":" << want.Second << " " << want.UtcOffset;
    }
  }
  if (previous) {
    ::setenv("TZ", previous->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace
}  // namespace tolvane
