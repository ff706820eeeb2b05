/* Tests of the performance counter: a positive frequency, a count that
 * never goes backwards, and ticks that convert to real time at that
 * frequency. */
#include <chrono>

#include <gtest/gtest.h>

#include "win32_services.h"

namespace {

constexpr int kReads = 100000;
constexpr DWORD kIntervalMs = 100;
constexpr double kMillisecondsPerSecond = 1000.0;
// The counter and the C++ steady clock measure the same interval; a wrong
// frequency (say microseconds reported as nanoseconds) is off by 1000.
constexpr double kRatioLow = 0.5;
constexpr double kRatioHigh = 2.0;

int64_t ReadCounter() {
  LARGE_INTEGER tCount;
  tCount.QuadPart = 0;
  EXPECT_EQ(QueryPerformanceCounter(&tCount), TRUE);
  return tCount.QuadPart;
}

TEST(PerformanceCounter, FrequencyIsPositive) {
  LARGE_INTEGER tFrequency;
  tFrequency.QuadPart = 0;
  ASSERT_EQ(QueryPerformanceFrequency(&tFrequency), TRUE);
  EXPECT_GT(tFrequency.QuadPart, 0);
}

TEST(PerformanceCounter, NeverGoesBackwards) {
  int64_t llPrevious = ReadCounter();
  EXPECT_GT(llPrevious, 0);
  for (int iRead = 0; iRead < kReads; ++iRead) {
    const int64_t llNow = ReadCounter();
    ASSERT_GE(llNow, llPrevious) << "read " << iRead;
    llPrevious = llNow;
  }
}

TEST(PerformanceCounter, TicksAtItsFrequency) {
  LARGE_INTEGER tFrequency;
  ASSERT_EQ(QueryPerformanceFrequency(&tFrequency), TRUE);
  ASSERT_GT(tFrequency.QuadPart, 0);

  const auto tStart = std::chrono::steady_clock::now();
  const int64_t llStart = ReadCounter();
  Sleep(kIntervalMs);
  const int64_t llEnd = ReadCounter();
  const double dSteadyMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();

  const double dCounterMs =
      static_cast<double>(llEnd - llStart) * kMillisecondsPerSecond / static_cast<double>(tFrequency.QuadPart);
  ASSERT_GT(dSteadyMs, 0.0);
  EXPECT_GT(dCounterMs / dSteadyMs, kRatioLow) << dCounterMs << " ms by the counter, " << dSteadyMs << " ms steady";
  EXPECT_LT(dCounterMs / dSteadyMs, kRatioHigh) << dCounterMs << " ms by the counter, " << dSteadyMs << " ms steady";
}

}  // namespace
