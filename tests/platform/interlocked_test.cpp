/* Tests of the interlocked operations: the value each returns and leaves
 * behind (Windows returns the new value from Increment and Decrement but the
 * old one from CompareExchange and ExchangeAdd), wrap-around at the ends of
 * the 32-bit range, and atomicity under contention. */
#include <stdint.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "win32_services.h"

namespace {

constexpr LONG kLongMax = INT32_MAX;
constexpr LONG kLongMin = INT32_MIN;

enum tInterlockedOp { kIncrement, kDecrement, kCompareExchange, kExchangeAdd };

struct tInterlockedCase {
  const char *szName;
  tInterlockedOp eOp;
  LONG lStart;
  LONG lOperand;   /* exchange value, or addend */
  LONG lComparand; /* CompareExchange only */
  LONG lReturned;
  LONG lFinal;
};

LONG Apply(const tInterlockedCase &tCase, LONG volatile *plWord) {
  switch (tCase.eOp) {
    case kIncrement:
      return InterlockedIncrement(plWord);
    case kDecrement:
      return InterlockedDecrement(plWord);
    case kCompareExchange:
      return InterlockedCompareExchange(plWord, tCase.lOperand, tCase.lComparand);
    case kExchangeAdd:
      return InterlockedExchangeAdd(plWord, tCase.lOperand);
  }
  return 0;
}

const tInterlockedCase kaCases[] = {
    {"increment returns the new value", kIncrement, 5, 0, 0, 6, 6},
    {"increment to zero", kIncrement, -1, 0, 0, 0, 0},
    {"increment wraps at the top", kIncrement, kLongMax, 0, 0, kLongMin, kLongMin},
    {"decrement returns the new value", kDecrement, 5, 0, 0, 4, 4},
    {"decrement below zero", kDecrement, 0, 0, 0, -1, -1},
    {"decrement wraps at the bottom", kDecrement, kLongMin, 0, 0, kLongMax, kLongMax},
    {"compare-exchange that matches stores and returns the old value", kCompareExchange, 7, 9, 7, 7, 9},
    {"compare-exchange that differs keeps the word and returns it", kCompareExchange, 7, 9, 8, 7, 7},
    {"compare-exchange of a negative word", kCompareExchange, -3, 0, -3, -3, 0},
    {"exchange-add returns the old value", kExchangeAdd, 10, 5, 0, 10, 15},
    {"exchange-add of a negative addend", kExchangeAdd, 10, -15, 0, 10, -5},
    {"exchange-add wraps at the top", kExchangeAdd, kLongMax, 1, 0, kLongMax, kLongMin},
};

TEST(Interlocked, ReturnsAndLeavesWhatWindowsDoes) {
  for (const tInterlockedCase &tCase : kaCases) {
    SCOPED_TRACE(tCase.szName);
    LONG volatile lWord = tCase.lStart;
    EXPECT_EQ(Apply(tCase, &lWord), tCase.lReturned);
    EXPECT_EQ(lWord, tCase.lFinal);
  }
}

constexpr int kThreads = 8;
constexpr int kOpsPerThread = 20000;
constexpr LONG kTotalOps = static_cast<LONG>(kThreads) * kOpsPerThread;

// Runs pfnBody(iThread) on kThreads threads at once.
template <typename tBody>
void RunOnThreads(tBody pfnBody) {
  std::vector<std::thread> atThreads;
  for (int iThread = 0; iThread < kThreads; ++iThread) atThreads.emplace_back(pfnBody, iThread);
  for (std::thread &tThread : atThreads) tThread.join();
}

TEST(Interlocked, IncrementAndDecrementLoseNothingUnderContention) {
  LONG volatile lCount = 0;
  RunOnThreads([&lCount](int) {
    for (int iOp = 0; iOp < kOpsPerThread; ++iOp) InterlockedIncrement(&lCount);
  });
  EXPECT_EQ(lCount, kTotalOps);
  RunOnThreads([&lCount](int) {
    for (int iOp = 0; iOp < kOpsPerThread; ++iOp) InterlockedDecrement(&lCount);
  });
  EXPECT_EQ(lCount, 0);
}

// Each old value ExchangeAdd hands out must be handed out exactly once: a
// read-modify-write that is not atomic gives two threads the same ticket.
TEST(Interlocked, ExchangeAddHandsOutEveryOldValueOnce) {
  LONG volatile lNext = 0;
  std::vector<std::vector<LONG>> aalTickets(kThreads);
  RunOnThreads([&lNext, &aalTickets](int iThread) {
    aalTickets[iThread].reserve(kOpsPerThread);
    for (int iOp = 0; iOp < kOpsPerThread; ++iOp) aalTickets[iThread].push_back(InterlockedExchangeAdd(&lNext, 1));
  });
  std::vector<int> aiSeen(kTotalOps, 0);
  for (const std::vector<LONG> &alTickets : aalTickets) {
    for (LONG lTicket : alTickets) {
      ASSERT_GE(lTicket, 0);
      ASSERT_LT(lTicket, kTotalOps);
      ++aiSeen[lTicket];
    }
  }
  for (LONG lTicket = 0; lTicket < kTotalOps; ++lTicket) ASSERT_EQ(aiSeen[lTicket], 1) << "ticket " << lTicket;
  EXPECT_EQ(lNext, kTotalOps);
}

// A compare-exchange loop is how lock words are built; its old-value result
// must let exactly one thread win each step.
TEST(Interlocked, CompareExchangeLoopCountsExactly) {
  LONG volatile lCount = 0;
  RunOnThreads([&lCount](int) {
    // Only the compare-exchange reads the word: its result is the guess
    // for the next attempt.
    LONG lSeen = 0;
    for (int iOp = 0; iOp < kOpsPerThread; ++iOp) {
      for (;;) {
        const LONG lPrevious = InterlockedCompareExchange(&lCount, lSeen + 1, lSeen);
        if (lPrevious == lSeen) {
          ++lSeen;
          break;
        }
        lSeen = lPrevious;
      }
    }
  });
  EXPECT_EQ(lCount, kTotalOps);
}

}  // namespace
