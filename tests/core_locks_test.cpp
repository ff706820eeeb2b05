// The lock words and the time base: the encoding of each operation, the
// write lock's time-out with its message, the hand-over of a write lock to a
// pending frame's read hold, and a clock that moves in microseconds.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "atomic_field.h"
#include "locks.h"

namespace {

TEST(LockWord, WriteLockOnFreeWordLeavesWriteMark) {
  int32_t lWord = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(GET_WRITE_LOCK(&lWord), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(lWord, -1000000);
  RELEASE_WRITE_LOCK(&lWord);
  EXPECT_EQ(lWord, 0);
}

TEST(LockWord, ReadHoldsCountAndRelease) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  GET_READ_LOCK(&lWord);
  EXPECT_EQ(lWord, 2);
  RELEASE_READ_LOCK(&lWord);
  RELEASE_READ_LOCK(&lWord);
  EXPECT_EQ(lWord, 0);
}

TEST(LockWord, WriteLockTimesOutAfterOneSecondAgainstAHeldReadHold) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  const double dStart = _MicroClock();
  testing::internal::CaptureStdout();
  EXPECT_EQ(GET_WRITE_LOCK(&lWord), 0);
  const std::string sOut = testing::internal::GetCapturedStdout();
  const double dElapsed = _MicroClock() - dStart;
  EXPECT_EQ(sOut, "  GET_WRITE_LOCK: Timeout\n");
  EXPECT_GT(dElapsed, 1000000.0);
  EXPECT_EQ(lWord, 1) << "a timed-out writer leaves the word as the holders have it";
}

TEST(LockWord, WriterGetsInOnceTheReaderLeaves) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  std::thread tReader([&] {
    Sleep(50);
    RELEASE_READ_LOCK(&lWord);
  });
  EXPECT_EQ(GET_WRITE_LOCK(&lWord), 1);
  tReader.join();
  EXPECT_EQ(AtomicLoad(&lWord), -1000000);
  RELEASE_WRITE_LOCK(&lWord);
}

TEST(LockWord, ReaderWaitsForTheWriterAndLeavesTheWordAsFound) {
  int32_t lWord = 0;
  ASSERT_EQ(GET_WRITE_LOCK(&lWord), 1);
  std::atomic<bool> bIn{false};
  std::thread tReader([&] {
    GET_READ_LOCK(&lWord);
    bIn = true;
  });
  // While the writer holds the word, the reader's attempts never leave a
  // trace visible between its yields: the word reads the write mark plus at
  // most the one increment in flight.
  for (int i = 0; i < 200; ++i) {
    const int32_t lSeen = AtomicLoad(&lWord);
    EXPECT_TRUE(lSeen == -1000000 || lSeen == -999999) << lSeen;
    EXPECT_FALSE(bIn.load());
    SwitchToThread();
  }
  RELEASE_WRITE_LOCK(&lWord);
  tReader.join();
  EXPECT_TRUE(bIn.load());
  EXPECT_EQ(lWord, 1);
}

TEST(LockWord, HandOverKeepsTheSlotLockedUntilTheCompletionDropsIt) {
  int32_t lWord = 0;
  ASSERT_EQ(GET_WRITE_LOCK(&lWord), 1);
  WRITE_TO_READ_LOCK(&lWord);
  EXPECT_EQ(lWord, 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GET_WRITE_LOCK(&lWord), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "  GET_WRITE_LOCK: Timeout\n");
  InterlockedDecrement(LockWordOf(&lWord));  // the completion
  EXPECT_EQ(GET_WRITE_LOCK(&lWord), 1);
  RELEASE_WRITE_LOCK(&lWord);
  EXPECT_EQ(lWord, 0);
}

TEST(LockWord, CompletionBeforeHandOverEndsAtZero) {
  // A live start's first frame can complete before the start hands its
  // write lock over: the word passes through -1000001 and ends free.
  int32_t lWord = 0;
  ASSERT_EQ(GET_WRITE_LOCK(&lWord), 1);
  InterlockedDecrement(LockWordOf(&lWord));
  EXPECT_EQ(lWord, -1000001);
  WRITE_TO_READ_LOCK(&lWord);
  EXPECT_EQ(lWord, 0);
}

TEST(LockWord, ManyThreadsMixingReadsAndWritesLeaveItFree) {
  int32_t lWord = 0;
  int32_t lGuarded = 0;  // changed only under the write lock
  std::vector<std::thread> atThreads;
  for (int t = 0; t < 8; ++t) {
    atThreads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if ((i + t) % 4 == 0) {
          if (GET_WRITE_LOCK(&lWord)) {
            AtomicStore(&lGuarded, AtomicLoad(&lGuarded) + 1);
            RELEASE_WRITE_LOCK(&lWord);
          }
        } else {
          GET_READ_LOCK(&lWord);
          (void)AtomicLoad(&lGuarded);
          RELEASE_READ_LOCK(&lWord);
        }
      }
    });
  }
  for (auto &tThread : atThreads) tThread.join();
  EXPECT_EQ(lWord, 0);
  EXPECT_EQ(lGuarded, 8 * 500);
}

// Waits, a bounded number of yields, until the word reads lWant.
bool WordBecomes(const int32_t *plWord, int32_t lWant) {
  constexpr int32_t kiPolls = 200000;
  for (int32_t i = 0; i < kiPolls; ++i) {
    if (AtomicLoad(plWord) == lWant) return true;
    SwitchToThread();
  }
  return AtomicLoad(plWord) == lWant;
}

TEST(LockWord, WaitingWriterKeepsNewReadersOutAndWaitsOnlyForTheHoldsItFound) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  std::atomic<int32_t> iWriterGot{-1};
  std::thread tWriter([&] {
    iWriterGot = GET_WRITE_LOCK(&lWord);
    if (iWriterGot.load() == 1) {
      Sleep(20);  // a reader that met the mark must still be waiting here
      RELEASE_WRITE_LOCK(&lWord);
    }
  });
  ASSERT_TRUE(WordBecomes(&lWord, -500000 + 1)) << "the writer's mark on the one hold it found: " << lWord;
  std::atomic<bool> bReaderIn{false};
  std::thread tReader([&] {
    GET_READ_LOCK(&lWord);
    bReaderIn = true;
  });
  // The new reader backs off from the mark each time: the word shows the
  // mark and the one hold, plus at most the reader's increment in flight.
  for (int i = 0; i < 200; ++i) {
    const int32_t lSeen = AtomicLoad(&lWord);
    EXPECT_TRUE(lSeen == -499999 || lSeen == -499998) << lSeen;
    EXPECT_FALSE(bReaderIn.load());
    SwitchToThread();
  }
  RELEASE_READ_LOCK(&lWord);  // the writer gets in from exactly the mark
  tWriter.join();
  tReader.join();
  EXPECT_EQ(iWriterGot.load(), 1);
  EXPECT_TRUE(bReaderIn.load());
  EXPECT_EQ(lWord, 1) << "the reader holds, the writer has gone";
}

TEST(LockWord, WriterThatGivesUpRemovesItsMarkAndLetsTheWaitingReaderIn) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  std::thread tWriter([&] {
    testing::internal::CaptureStdout();
    EXPECT_EQ(GET_WRITE_LOCK(&lWord), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  GET_WRITE_LOCK: Timeout\n");
  });
  ASSERT_TRUE(WordBecomes(&lWord, -500000 + 1));
  std::atomic<bool> bReaderIn{false};
  std::thread tReader([&] {
    GET_READ_LOCK(&lWord);
    bReaderIn = true;
  });
  tWriter.join();
  tReader.join();
  EXPECT_TRUE(bReaderIn.load());
  EXPECT_EQ(lWord, 2) << "the hold that was never released and the reader's";
}

TEST(LockWord, PassingReadersKeepTheirHoldUnderTheMarkAndTheWriterWaitsForThem) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  std::atomic<int32_t> iWriterGot{-1};
  std::thread tWriter([&] {
    iWriterGot = GET_WRITE_LOCK(&lWord);
    if (iWriterGot.load() == 1) RELEASE_WRITE_LOCK(&lWord);
  });
  ASSERT_TRUE(WordBecomes(&lWord, -500000 + 1));
  GetReadLockPastWaitingWriter(&lWord);
  EXPECT_EQ(TryReadLockPastWaitingWriter(&lWord), 1);
  EXPECT_EQ(AtomicLoad(&lWord), -500000 + 3);
  RELEASE_READ_LOCK(&lWord);
  RELEASE_READ_LOCK(&lWord);
  EXPECT_EQ(iWriterGot.load(), -1) << "one hold it found is still there";
  RELEASE_READ_LOCK(&lWord);
  tWriter.join();
  EXPECT_EQ(iWriterGot.load(), 1);
  EXPECT_EQ(lWord, 0);
}

TEST(LockWord, TryReadLockDoesNotWaitForAWriterThatHoldsTheWord) {
  int32_t lWord = 0;
  ASSERT_EQ(GET_WRITE_LOCK(&lWord), 1);
  EXPECT_EQ(TryReadLockPastWaitingWriter(&lWord), 0);
  EXPECT_EQ(lWord, -1000000) << "left as it was";
  RELEASE_WRITE_LOCK(&lWord);
  EXPECT_EQ(TryReadLockPastWaitingWriter(&lWord), 1);
  EXPECT_EQ(lWord, 1);
}

TEST(LockWord, OnlyOneWriterMarksTheWordAndEachGetsItInTurn) {
  int32_t lWord = 0;
  GET_READ_LOCK(&lWord);
  std::atomic<int32_t> iGot{0};
  std::atomic<int32_t> iInside{0};
  std::vector<std::thread> atWriters;
  for (int t = 0; t < 3; ++t) {
    atWriters.emplace_back([&] {
      if (!GET_WRITE_LOCK(&lWord)) return;
      EXPECT_EQ(++iInside, 1) << "two writers at once";
      Sleep(5);
      --iInside;
      ++iGot;
      RELEASE_WRITE_LOCK(&lWord);
    });
  }
  ASSERT_TRUE(WordBecomes(&lWord, -500000 + 1));
  // The other writers add nothing to the word while the mark is on.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(AtomicLoad(&lWord), -500000 + 1);
    SwitchToThread();
  }
  RELEASE_READ_LOCK(&lWord);
  for (std::thread &tWriter : atWriters) tWriter.join();
  EXPECT_EQ(iGot.load(), 3);
  EXPECT_EQ(lWord, 0);
}

TEST(MicroClock, NeverDecreasesAndCountsMicroseconds) {
  double dLast = _MicroClock();
  for (int i = 0; i < 1000; ++i) {
    const double dNow = _MicroClock();
    ASSERT_GE(dNow, dLast);
    dLast = dNow;
  }
  const double dBefore = _MicroClock();
  Sleep(20);
  const double dSlept = _MicroClock() - dBefore;
  EXPECT_GT(dSlept, 15000.0);
  EXPECT_LT(dSlept, 2000000.0);
}

TEST(MicroClock, FirstCallsFromManyThreadsAgree) {
  MicroClockResetForTest();
  std::vector<double> adFirst(8);
  std::vector<std::thread> atThreads;
  for (int t = 0; t < 8; ++t) atThreads.emplace_back([&, t] { adFirst[t] = _MicroClock(); });
  for (auto &tThread : atThreads) tThread.join();
  // One origin for all: every first reading lies within a second of it.
  for (double dFirst : adFirst) {
    EXPECT_GE(dFirst, 0.0);
    EXPECT_LT(dFirst, 1000000.0);
  }
}

}  // namespace
