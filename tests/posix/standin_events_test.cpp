/* Tests of what only the stand-in's events promise, or promise more firmly
 * than Windows documents: the kinds of event it refuses to make, an event
 * that outlives CloseHandle while threads still wait on it, every call on a
 * closed or foreign handle failing at once, a set that releases its waiters
 * even when a reset follows at once, the fixed number of events that can be
 * open together, and the paths that must make no system call. */
#include <stdint.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "posix/standin_control.h"
#include "win32_services.h"

namespace {

constexpr BOOL kManualReset = TRUE;
constexpr DWORD kPoll = 0;
// Long enough that reaching it means a wake-up was lost.
constexpr DWORD kLongWaitMs = 10000;
// Time for a waiter to block before the test goes on.
constexpr DWORD kSettleMs = 50;
// A failed wait must return without waiting out its 10 s time-out; the
// bound leaves room for a loaded machine's scheduling.
constexpr DWORD kFailedWaitBoundMs = kLongWaitMs / 10;
// A timed wait that a close must not cut short, nor stretch much.
constexpr DWORD kWaiterTimeoutMs = 200;
// A waiter counts as having waited out its time-out once this share of it has passed.
constexpr double kTimeoutLowFactor = 0.8;
constexpr double kTimeoutHighFactor = 10.0;
constexpr int kWaiters = 4;
constexpr int kCloseRounds = 200;
constexpr DWORD kShortWaitMs = 2;
constexpr uint32_t kulTableCapacity = 4096;  // events the stand-in can hold open at once
// A handle's low bits index the table and the bits above count its generation.
constexpr uintptr_t kulHandleIndexMask = kulTableCapacity - 1u;
constexpr uintptr_t kulGenerationStep = kulTableCapacity;

double MsSince(std::chrono::steady_clock::time_point tStart) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
}

/* Creates events until the stand-in refuses; returns them all. */
std::vector<HANDLE> FillTable() {
  std::vector<HANDLE> ahEvents;
  for (uint32_t i = 0; i <= kulTableCapacity; ++i) {
    HANDLE hEvent = CreateEventA(nullptr, kManualReset, FALSE, nullptr);
    if (hEvent == nullptr) break;
    ahEvents.push_back(hEvent);
  }
  return ahEvents;
}

void CloseAll(const std::vector<HANDLE> &ahEvents) {
  for (HANDLE hEvent : ahEvents) EXPECT_EQ(CloseHandle(hEvent), TRUE);
}

TEST(StandInEvents, RefusesKindsItDoesNotImplement) {
  const struct {
    const char *szWhat;
    BOOL bManualReset;
    const char *szName;
  } katCases[] = {
      {"auto-reset", FALSE, nullptr},
      {"named manual-reset", TRUE, "FennickEvent"},
      {"named auto-reset", FALSE, "FennickEvent"},
  };
  for (const auto &tCase : katCases) {
    SCOPED_TRACE(tCase.szWhat);
    HANDLE hEvent = CreateEventA(nullptr, tCase.bManualReset, FALSE, tCase.szName);
    EXPECT_EQ(hEvent, nullptr);
    if (hEvent != nullptr) CloseHandle(hEvent);
  }
}

// A closed handle and values that were never handles are refused by every
// call, at once, whatever the timeout.
TEST(StandInEvents, EveryCallOnAClosedOrForeignHandleFails) {
  HANDLE hClosed = CreateEventA(nullptr, kManualReset, TRUE, nullptr);
  ASSERT_NE(hClosed, nullptr);
  ASSERT_EQ(CloseHandle(hClosed), TRUE);
  HANDLE hOpen = CreateEventA(nullptr, kManualReset, FALSE, nullptr);
  ASSERT_NE(hOpen, nullptr);
  const uintptr_t ulOpen = reinterpret_cast<uintptr_t>(hOpen);
  int iLocal = 0;
  const struct {
    const char *szWhat;
    HANDLE hHandle;
  } katCases[] = {
      {"closed", hClosed},
      {"null", nullptr},
      {"index without a generation", reinterpret_cast<HANDLE>(ulOpen & kulHandleIndexMask)},
      {"open index, other generation", reinterpret_cast<HANDLE>(ulOpen + kulGenerationStep)},
      {"address of a local", static_cast<HANDLE>(&iLocal)},
  };
  for (const auto &tCase : katCases) {
    SCOPED_TRACE(tCase.szWhat);
    const auto tStart = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(tCase.hHandle, kPoll), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(tCase.hHandle, kLongWaitMs), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(tCase.hHandle, INFINITE), WAIT_FAILED);
    EXPECT_LT(MsSince(tStart), kFailedWaitBoundMs) << "a failed wait waited";
    EXPECT_EQ(SetEvent(tCase.hHandle), FALSE);
    EXPECT_EQ(ResetEvent(tCase.hHandle), FALSE);
    EXPECT_EQ(CloseHandle(tCase.hHandle), FALSE);
  }
  // None of the refusals touched the open event.
  EXPECT_EQ(WaitForSingleObject(hOpen, kPoll), WAIT_TIMEOUT);
  EXPECT_EQ(CloseHandle(hOpen), TRUE);
}

// Threads waiting when the event is closed go on waiting for their own
// time-out, as on a kernel object their wait keeps alive; the entry is not
// handed out again until the last of them has returned.
TEST(StandInEvents, OutlivesCloseHandleUntilItsLastWaiterReturns) {
  std::vector<HANDLE> ahAll = FillTable();
  ASSERT_FALSE(ahAll.empty());
  ASSERT_EQ(CreateEventA(nullptr, kManualReset, FALSE, nullptr), nullptr) << "the table should be full";
  HANDLE hEvent = ahAll.back();
  ahAll.pop_back();

  std::vector<DWORD> adwResults(kWaiters, WAIT_FAILED);
  std::vector<double> adElapsedMs(kWaiters, 0.0);
  std::vector<std::thread> atWaiters;
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) {
    atWaiters.emplace_back([&, iWaiter] {
      const auto tStart = std::chrono::steady_clock::now();
      adwResults[iWaiter] = WaitForSingleObject(hEvent, kWaiterTimeoutMs);
      adElapsedMs[iWaiter] = MsSince(tStart);
    });
  }
  Sleep(kSettleMs);
  EXPECT_EQ(CloseHandle(hEvent), TRUE);
  // Closed, the handle is refused at once, and its entry is still taken.
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_FAILED);
  EXPECT_EQ(SetEvent(hEvent), FALSE);
  EXPECT_EQ(CreateEventA(nullptr, kManualReset, FALSE, nullptr), nullptr) << "entry reused with waiters inside";
  for (std::thread &tWaiter : atWaiters) tWaiter.join();
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) {
    EXPECT_EQ(adwResults[iWaiter], WAIT_TIMEOUT) << "waiter " << iWaiter;
    EXPECT_GE(adElapsedMs[iWaiter], kWaiterTimeoutMs * kTimeoutLowFactor) << "waiter " << iWaiter;
    EXPECT_LT(adElapsedMs[iWaiter], kWaiterTimeoutMs * kTimeoutHighFactor) << "waiter " << iWaiter;
  }
  // The last waiter out gave the entry back, under a new generation.
  HANDLE hReused = CreateEventA(nullptr, kManualReset, TRUE, nullptr);
  ASSERT_NE(hReused, nullptr);
  EXPECT_NE(hReused, hEvent);
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_FAILED) << "the old handle names the new event";
  EXPECT_EQ(WaitForSingleObject(hReused, kPoll), WAIT_OBJECT_0);
  ahAll.push_back(hReused);
  CloseAll(ahAll);
}

// Threads that wait, set and reset in a loop while another closes the
// event: every loop ends with a failed call, none hangs, and no thread
// touches memory another frees (ThreadSanitizer and AddressSanitizer runs).
TEST(StandInEvents, CloseWhileThreadsWaitSetAndResetEndsEveryLoop) {
  for (int iRound = 0; iRound < kCloseRounds; ++iRound) {
    HANDLE hEvent = CreateEventA(nullptr, kManualReset, iRound % 2 == 0 ? TRUE : FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    std::atomic<int> iFailedWaits{0};
    std::vector<std::thread> atThreads;
    for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) {
      atThreads.emplace_back([&] {
        while (WaitForSingleObject(hEvent, kShortWaitMs) != WAIT_FAILED) {
        }
        iFailedWaits.fetch_add(1);
      });
    }
    atThreads.emplace_back([&] {
      for (bool bSet = true; bSet ? SetEvent(hEvent) != FALSE : ResetEvent(hEvent) != FALSE; bSet = !bSet) {
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(iRound % 7 * 100));
    EXPECT_EQ(CloseHandle(hEvent), TRUE);
    for (std::thread &tThread : atThreads) tThread.join();
    EXPECT_EQ(iFailedWaits.load(), kWaiters);
  }
  // Every entry went back: the whole table can be filled again.
  std::vector<HANDLE> ahAll = FillTable();
  EXPECT_EQ(ahAll.size(), kulTableCapacity);
  CloseAll(ahAll);
}

// A waiter released by a set returns WAIT_OBJECT_0 even when the event is
// reset before the waiter gets to run, as a Windows event releases every
// thread that was waiting when it was set.
TEST(StandInEvents, SetReleasesWaitersEvenWhenResetAtOnce) {
  HANDLE hEvent = CreateEventA(nullptr, kManualReset, FALSE, nullptr);
  ASSERT_NE(hEvent, nullptr);
  std::vector<DWORD> adwResults(kWaiters, WAIT_FAILED);
  std::vector<std::thread> atWaiters;
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) {
    atWaiters.emplace_back([&, iWaiter] { adwResults[iWaiter] = WaitForSingleObject(hEvent, kLongWaitMs); });
  }
  Sleep(kSettleMs);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  EXPECT_EQ(ResetEvent(hEvent), TRUE);
  for (std::thread &tWaiter : atWaiters) tWaiter.join();
  for (int iWaiter = 0; iWaiter < kWaiters; ++iWaiter) EXPECT_EQ(adwResults[iWaiter], WAIT_OBJECT_0) << iWaiter;
  EXPECT_EQ(CloseHandle(hEvent), TRUE);
}

// Setting an event nobody waits on, resetting it, and waiting on one that
// is set or polling one that is not stay in user space; only a thread that
// has to sleep, and the set that wakes it, enter the kernel.
TEST(StandInEvents, OnlySleepingAndWakingMakeSystemCalls) {
  HANDLE hEvent = CreateEventA(nullptr, kManualReset, FALSE, nullptr);
  ASSERT_NE(hEvent, nullptr);
  const uint32_t ulBefore = StandInEventSystemCalls();
  EXPECT_EQ(WaitForSingleObject(hEvent, kPoll), WAIT_TIMEOUT);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  EXPECT_EQ(WaitForSingleObject(hEvent, kLongWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(hEvent, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ResetEvent(hEvent), TRUE);
  EXPECT_EQ(ResetEvent(hEvent), TRUE);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  EXPECT_EQ(StandInEventSystemCalls(), ulBefore) << "a path that needs no kernel entered it";

  // The counter does see the calls that must be made.
  EXPECT_EQ(ResetEvent(hEvent), TRUE);
  std::thread tWaiter([&] { EXPECT_EQ(WaitForSingleObject(hEvent, kLongWaitMs), WAIT_OBJECT_0); });
  Sleep(kSettleMs);
  EXPECT_EQ(SetEvent(hEvent), TRUE);
  tWaiter.join();
  EXPECT_GE(StandInEventSystemCalls(), ulBefore + 2u);
  EXPECT_EQ(CloseHandle(hEvent), TRUE);
}

}  // namespace
