// The time base without a performance counter: it falls back on a
// millisecond tick, so readings move in whole steps of 1000 microseconds.
#include <gtest/gtest.h>

#include <math.h>

#include "locks.h"
#include "posix/standin_control.h"

namespace {

TEST(MicroClockFallback, MovesInMillisecondSteps) {
  StandInSetPerformanceCounterAvailable(FALSE);
  MicroClockResetForTest();
  const double dFirst = _MicroClock();
  Sleep(30);
  const double dLater = _MicroClock();
  StandInSetPerformanceCounterAvailable(TRUE);
  MicroClockResetForTest();

  EXPECT_EQ(fmod(dFirst, 1000.0), 0.0);
  EXPECT_EQ(fmod(dLater, 1000.0), 0.0);
  EXPECT_GE(dLater - dFirst, 25000.0);
  EXPECT_LT(dLater - dFirst, 2000000.0);
}

}  // namespace
