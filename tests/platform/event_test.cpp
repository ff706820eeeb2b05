/* Tests of manual-reset events: the initial state, staying signalled until
 * reset, a timed wait that runs out, waiters released by SetEvent from
 * another thread, and refusal of a null handle. */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32_services.h"

namespace {

constexpr BOOL kManualReset = TRUE;
constexpr DWORD kPoll = 0;
constexpr DWORD kTimeoutMs = 100;
// Bounds on how long a timed wait that runs out may take: it must not end
// early, and only a broken timer takes ten times as long.
constexpr double kTimeoutLowFactor = 0.8;
constexpr double kTimeoutHighFactor = 10.0;
// Long enough that a released waiter never gets there; reaching it means
// the wake-up was lost.
constexpr DWORD kLongWaitMs = 60000;
// Time for the waiters to block before the event is set.
constexpr DWORD kSettleMs = 50;
constexpr int kWaiters = 4;

class ManualResetEvent : public ::testing::Test {
 protected:
  void SetUp() override {
    hEvent = CreateEventA(nullptr, kManualReset, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
  }
  void TearDown() override {
    if (hEvent != nullptr) {
      EXPECT_EQ(CloseHandle(hEvent), TRUE);
    }
  }
  HANDLE hEvent = nullptr;
};

TEST(ManualResetEventCreation, HonoursTheInitialState) {
  const struct {
    BOOL bInitialState;
    DWORD dwExpected;
  } katCases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
  for (const auto &tCase : katCases) {
    SCOPED_TRACE(tCase.bInitialState ? "initially set" : "initially clear");
    HANDLE hEvent = CreateEventA(nullptr, kManualReset, tCase.bInitialState, nullptr);
    ASSERT_NE(hEvent, nullptr);
    EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), tCase.dwExpected);
    EXPECT_EQ(CloseHandle(hEvent), TRUE);
  }
}

TEST_F(ManualResetEvent, StaysSignalledUntilReset) {
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  // A wait does not consume the signal of a manual-reset event.
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hEvent, kTimeoutMs), WAIT_OBJECT_0);
  EXPECT_EQ(SetEvent(hEvent), TRUE);  // setting a set event changes nothing
  EXPECT_EQ(ResetEvent(hEvent), TRUE);
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_TIMEOUT);
  EXPECT_EQ(ResetEvent(hEvent), TRUE);  // nor does resetting a clear one
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_TIMEOUT);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_OBJECT_0);
}

TEST_F(ManualResetEvent, TimedWaitRunsOutAfterItsTimeout) {
  const auto tStart = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForSingleObject(hEvent, kTimeoutMs), WAIT_TIMEOUT);
  const double dElapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
  EXPECT_GE(dElapsedMs, kTimeoutLowFactor * kTimeoutMs);
  EXPECT_LT(dElapsedMs, kTimeoutHighFactor * kTimeoutMs);
}

// One SetEvent releases every waiter, those waiting without a limit and
// those with one alike.
TEST_F(ManualResetEvent, SetEventFromAnotherThreadReleasesEveryWaiter) {
  std::vector<DWORD> adwResults(kWaiters, WAIT_FAILED);
  std::vector<std::thread> atWaiters;
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) {
    const DWORD dwTimeout = (iWaiter % 2 == 0) ? INFINITE : kLongWaitMs;
    atWaiters.emplace_back([this, &adwResults, iWaiter, dwTimeout] {
      adwResults[iWaiter] = WaitForSingleObject(hEvent, dwTimeout);
    });
  }
  Sleep(kSettleMs);
  const auto tSet = std::chrono::steady_clock::now();
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  for (std::thread &tWaiter : atWaiters) tWaiter.join();
  const double dReleaseMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tSet).count();
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) EXPECT_EQ(adwResults[iWaiter], WAIT_OBJECT_0) << "waiter " << iWaiter;
  EXPECT_LT(dReleaseMs, kLongWaitMs / 2.0) << "a waiter was released only by its own timeout";
}

TEST(EventNullHandle, IsRefused) {
  EXPECT_EQ(WaitForSingleObject(nullptr, kPoll), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(nullptr, kTimeoutMs), WAIT_FAILED);
  EXPECT_EQ(SetEvent(nullptr), FALSE);
  EXPECT_EQ(ResetEvent(nullptr), FALSE);
  EXPECT_EQ(CloseHandle(nullptr), FALSE);
}

}  // namespace
