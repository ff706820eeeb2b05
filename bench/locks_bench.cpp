/* Benchmark 1: the lock operations and the status export.
 *
 * An uncontended read hold and release, and an uncontended write lock and
 * release, each against the same atomic operations done bare; and
 * ztGenieAcquireStatus called from 1, 2, 4 and 8 threads at once, each
 * thread asking about a camera of its own or all asking about one camera,
 * in calls per second per thread against the single thread.  Every status
 * call takes and drops a read hold on the record's one lock word, so the
 * same number of threads incrementing and decrementing one shared word bare
 * shows how much of the slow-down is that word's cache line moving between
 * processors.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "bench_host.h"
#include "bench_report.h"
#include "corsim.h"
#include "fennick.h"
#include "locks.h"

namespace {

constexpr uint32_t kulCameras = GENIE_MAX_CAMS;
constexpr uint32_t kulStatusImageSide = 1; /* the status export never looks at the image */
constexpr int kaiThreadCounts[] = {1, 2, 4, 8};
constexpr uint32_t kulThreadCounts = sizeof(kaiThreadCounts) / sizeof(kaiThreadCounts[0]);
constexpr char kszCallsCounter[] = "calls_per_second_per_thread";
constexpr size_t kulNameSize = 48;
constexpr size_t kulCacheLine = 64;

/* A lock word alone on its cache line, as the record's and the slots' words
 * are to a thread that is the only one using them. */
struct alignas(kulCacheLine) tAlignedWord {
  int32_t lWord;
};

tAlignedWord s_tSharedWord;
tGenie s_tGenie;
tBenchHost s_atOwnCamera[kulCameras]; /* object i asks about host camera i */
tBenchHost s_atOneCamera[kulCameras]; /* every object asks about host camera 0 */

void ReadHold(benchmark::State &tState) {
  tAlignedWord tWord{0};
  for (auto _ : tState) {
    GET_READ_LOCK(&tWord.lWord);
    RELEASE_READ_LOCK(&tWord.lWord);
  }
  if (tWord.lWord != 0) tState.SkipWithError("read hold left the word changed");
}

/* The bare operations need no result, so the compiler may use their
 * cheapest form: the floor, not a copy of the lock's code. */
void ReadHoldBaseline(benchmark::State &tState) {
  tAlignedWord tWord{0};
  for (auto _ : tState) {
    __atomic_add_fetch(&tWord.lWord, 1, __ATOMIC_SEQ_CST);
    __atomic_sub_fetch(&tWord.lWord, 1, __ATOMIC_SEQ_CST);
  }
}

void WriteLock(benchmark::State &tState) {
  tAlignedWord tWord{0};
  for (auto _ : tState) {
    if (!GET_WRITE_LOCK(&tWord.lWord)) {
      tState.SkipWithError("write lock not had on a free word");
      break;
    }
    RELEASE_WRITE_LOCK(&tWord.lWord);
  }
}

/* The write lock's two interlocked operations, bare: the compare-exchange
 * that takes it and the addition that gives it back. */
void WriteLockBaseline(benchmark::State &tState) {
  tAlignedWord tWord{0};
  for (auto _ : tState) {
    int32_t lExpected = 0;
    __atomic_compare_exchange_n(&tWord.lWord, &lExpected, GENIE_WRITE_MARK, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    __atomic_fetch_add(&tWord.lWord, GENIE_WRITE_RELEASE, __ATOMIC_SEQ_CST);
  }
}

void StatusCalls(benchmark::State &tState, const tBenchHost *atHosts) {
  const tBenchHost *ptHost = &atHosts[tState.thread_index()];
  int32_t iState = -1;
  int32_t iError = -1;
  for (auto _ : tState) {
    if (ztGenieAcquireStatus(const_cast<tAcqObject *>(&ptHost->tObj), &iState, &iError, &s_tGenie) != 0) {
      tState.SkipWithError("ztGenieAcquireStatus failed");
      break;
    }
    benchmark::DoNotOptimize(iState);
  }
  tState.counters[kszCallsCounter] =
      benchmark::Counter(static_cast<double>(tState.iterations()), benchmark::Counter::kAvgThreadsRate);
}

/* The read hold's two interlocked operations, bare, on one word that every
 * thread shares, as every status call shares the record's word. */
void SharedWordBaseline(benchmark::State &tState) {
  for (auto _ : tState) {
    __atomic_add_fetch(&s_tSharedWord.lWord, 1, __ATOMIC_SEQ_CST);
    __atomic_sub_fetch(&s_tSharedWord.lWord, 1, __ATOMIC_SEQ_CST);
  }
  tState.counters[kszCallsCounter] =
      benchmark::Counter(static_cast<double>(tState.iterations()), benchmark::Counter::kAvgThreadsRate);
}

void StatusOwnCamera(benchmark::State &tState) { StatusCalls(tState, s_atOwnCamera); }
void StatusOneCamera(benchmark::State &tState) { StatusCalls(tState, s_atOneCamera); }

/* Names of the status runs and figures, made once for every thread count. */
char s_aszOwnRun[kulThreadCounts][kulNameSize];
char s_aszOneRun[kulThreadCounts][kulNameSize];
char s_aszOwnFigure[kulThreadCounts][kulNameSize];
char s_aszOneFigure[kulThreadCounts][kulNameSize];
char s_aszSharedRun[kulThreadCounts][kulNameSize];
char s_aszSharedFigure[kulThreadCounts][kulNameSize];

constexpr tBenchFigure katLockFigures[] = {
    {"read_hold", "read_hold/library", "read_hold/baseline", kBenchRealTimeNs, nullptr, nullptr, 1.0, "ns", false, true,
     "GET_READ_LOCK + RELEASE_READ_LOCK vs bare atomic increment + decrement"},
    {"write_lock", "write_lock/library", "write_lock/baseline", kBenchRealTimeNs, nullptr, nullptr, 1.0, "ns", false,
     true, "GET_WRITE_LOCK + RELEASE_WRITE_LOCK vs bare compare-exchange + add"},
};
constexpr uint32_t kulLockFigures = sizeof(katLockFigures) / sizeof(katLockFigures[0]);

tBenchFigure StatusFigure(const char *szName, const char *szRun, const char *szBaselineRun, bool bInResults,
                           const char *szWhat) {
  return tBenchFigure{szName,           szRun, szBaselineRun, kBenchCounter, kszCallsCounter, nullptr, 1.0,
                      "calls/s/thread", true,  bInResults,    szWhat};
}

bool SetUpStatusCameras(void) {
  uint32_t aulSide[kulCameras];
  for (uint32_t i = 0; i < kulCameras; ++i) aulSide[i] = kulStatusImageSide;
  if (!BenchUseCameras(kulCameras, aulSide, aulSide) || !BenchSetUpGenie(&s_tGenie)) return false;
  for (uint32_t i = 0; i < kulCameras; ++i) {
    BenchHostInit(&s_atOwnCamera[i], static_cast<int16_t>(i), kulStatusImageSide, kulStatusImageSide,
                   kulStatusImageSide);
    BenchHostInit(&s_atOneCamera[i], 0, kulStatusImageSide, kulStatusImageSide, kulStatusImageSide);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!SetUpStatusCameras()) {
    fprintf(stderr, "set-up on the simulated cameras failed\n");
    return 1;
  }
  benchmark::RegisterBenchmark("read_hold/library", ReadHold);
  benchmark::RegisterBenchmark("read_hold/baseline", ReadHoldBaseline);
  benchmark::RegisterBenchmark("write_lock/library", WriteLock);
  benchmark::RegisterBenchmark("write_lock/baseline", WriteLockBaseline);

  tBenchFigure atFigures[kulLockFigures + 3 * kulThreadCounts];
  uint32_t ulFigures = 0;
  for (uint32_t f = 0; f < kulLockFigures; ++f) atFigures[ulFigures++] = katLockFigures[f];
  for (uint32_t t = 0; t < kulThreadCounts; ++t) {
    const int iThreads = kaiThreadCounts[t];
    snprintf(s_aszOwnRun[t], kulNameSize, "status/different/%d", iThreads);
    snprintf(s_aszOneRun[t], kulNameSize, "status/same/%d", iThreads);
    snprintf(s_aszOwnFigure[t], kulNameSize, "status_threads_%d_different", iThreads);
    snprintf(s_aszOneFigure[t], kulNameSize, "status_threads_%d_same", iThreads);
    snprintf(s_aszSharedRun[t], kulNameSize, "shared_word/%d", iThreads);
    snprintf(s_aszSharedFigure[t], kulNameSize, "status_threads_%d_vs_shared_word", iThreads);
    benchmark::RegisterBenchmark(s_aszOwnRun[t], StatusOwnCamera)->Threads(iThreads)->UseRealTime();
    benchmark::RegisterBenchmark(s_aszOneRun[t], StatusOneCamera)->Threads(iThreads)->UseRealTime();
    benchmark::RegisterBenchmark(s_aszSharedRun[t], SharedWordBaseline)->Threads(iThreads)->UseRealTime();
  }
  // The single thread is every count's baseline, so its runs are named
  // before the figures refer to them.
  for (uint32_t t = 0; t < kulThreadCounts; ++t) {
    atFigures[ulFigures++] = StatusFigure(s_aszOwnFigure[t], s_aszOwnRun[t], s_aszOwnRun[0], true,
                                           "ztGenieAcquireStatus, each thread its own camera, vs 1 thread");
  }
  for (uint32_t t = 0; t < kulThreadCounts; ++t) {
    atFigures[ulFigures++] = StatusFigure(s_aszOneFigure[t], s_aszOneRun[t], s_aszOneRun[0], true,
                                           "ztGenieAcquireStatus, all threads one camera, vs 1 thread");
  }
  for (uint32_t t = 0; t < kulThreadCounts; ++t) {
    atFigures[ulFigures++] = StatusFigure(s_aszSharedFigure[t], s_aszOwnRun[t], s_aszSharedRun[t], false,
                                           "ztGenieAcquireStatus (own cameras) vs bare inc + dec of one shared word");
  }
  const int iExit = BenchMain(argc, argv, atFigures, ulFigures);
  ztGenieTearDown(&s_tGenie);
  CorSimReset();
  return iExit;
}
