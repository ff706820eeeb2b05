/* Test that Sleep sleeps at least about as long as it is asked to. */
#include <chrono>

#include <gtest/gtest.h>

#include "win32_services.h"

namespace {

constexpr DWORD kSleepMs = 100;
// Windows may wake a little before the tick; much earlier is a unit error.
constexpr double kLowFactor = 0.8;
constexpr double kHighFactor = 10.0;

TEST(Sleep, SleepsAboutItsTime) {
  const auto tStart = std::chrono::steady_clock::now();
  Sleep(kSleepMs);
  const double dElapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
  EXPECT_GE(dElapsedMs, kLowFactor * kSleepMs);
  EXPECT_LT(dElapsedMs, kHighFactor * kSleepMs);
}

}  // namespace
