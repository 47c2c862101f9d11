#include "platform/clock.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tolvane
