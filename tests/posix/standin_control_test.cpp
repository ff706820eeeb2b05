/* Tests of the stand-in's performance-counter switch: switched off, the
 * counter reports what Windows reports on hardware without one; switched
 * back on, it works again. */
#include <gtest/gtest.h>

#include "posix/standin_control.h"
#include "win32_services.h"

namespace {

constexpr int64_t kStandInFrequency = 1000000000;  // nanosecond ticks
constexpr int64_t kUnwritten = 12345;              // a value neither call would leave

class PerformanceCounterSwitch : public ::testing::Test {
 protected:
  // The switch is process-wide; later tests must find the counter on.
  void TearDown() override { StandInSetPerformanceCounterAvailable(TRUE); }
};

TEST_F(PerformanceCounterSwitch, OffReportsNoCounter) {
  StandInSetPerformanceCounterAvailable(FALSE);
  LARGE_INTEGER tFrequency;
  tFrequency.QuadPart = kUnwritten;
  EXPECT_EQ(QueryPerformanceFrequency(&tFrequency), FALSE);
  EXPECT_EQ(tFrequency.QuadPart, 0);
  LARGE_INTEGER tCount;
  tCount.QuadPart = kUnwritten;
  EXPECT_EQ(QueryPerformanceCounter(&tCount), FALSE);
  EXPECT_EQ(tCount.QuadPart, 0);
}

TEST_F(PerformanceCounterSwitch, BackOnRestoresTheCounter) {
  StandInSetPerformanceCounterAvailable(FALSE);
  StandInSetPerformanceCounterAvailable(TRUE);
  LARGE_INTEGER tFrequency;
  tFrequency.QuadPart = kUnwritten;
  EXPECT_EQ(QueryPerformanceFrequency(&tFrequency), TRUE);
  EXPECT_EQ(tFrequency.QuadPart, kStandInFrequency);
  LARGE_INTEGER tCount;
  tCount.QuadPart = 0;
  EXPECT_EQ(QueryPerformanceCounter(&tCount), TRUE);
  EXPECT_GT(tCount.QuadPart, 0);
}

}  // namespace
