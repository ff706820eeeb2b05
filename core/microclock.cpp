/* The library's microsecond time base, used by the write lock's time-out.
 *
 * The first call chooses the source once for the process: the performance
 * counter when QueryPerformanceFrequency reports one, otherwise a monotonic
 * millisecond tick.  The choice is made exactly once even when several
 * threads make their first call together.  The fallback uses a wall-clock
 * millisecond tick rather than the C runtime's clock(), which counts
 * processor time on some systems; each tick still counts as 1000 us.
 *
 * The tick's origin is taken in either case, so that a counter that fails
 * to give a reading later is answered from the tick instead: a time that
 * stood still, or jumped, would keep a write lock from ever timing out.
 */
#include <stdint.h>

#include <chrono>

#include "atomic_field.h"
#include "genie.h"
#include "kernel_calls.h"
#include "locks.h"

namespace {

enum : int32_t { kInitNone = 0, kInitRunning = 1, kInitDone = 2 };

struct tTimeBase {
  int32_t lMode;           /* <0 not chosen; >0 performance counter; 0 millisecond fallback */
  double dScale;           /* milliseconds per counter tick; 1.0 in the fallback */
  int64_t llCounterOrigin; /* counter reading at the first call */
  int32_t lClockOrigin;    /* millisecond tick at the first call */
};

tTimeBase s_tTimeBase = {-1, 1.0, 0, 0};
int32_t s_lInitState = kInitNone;

int32_t MilliTicks(void) {
  const auto tNow = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<int32_t>(
      static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(tNow).count()));
}

void ChooseTimeSource(void) {
  LARGE_INTEGER tFrequency;
  tFrequency.QuadPart = 0;
  s_tTimeBase.lClockOrigin = MilliTicks();
  LARGE_INTEGER tOrigin;
  tOrigin.QuadPart = 0;
  // A counter without a frequency, or one that gives no first reading, is
  // no time base.
  if (KernelQueryPerformanceFrequency(&tFrequency) && tFrequency.QuadPart > 0 &&
      KernelQueryPerformanceCounter(&tOrigin)) {
    s_tTimeBase.dScale = GENIE_MS_PER_SECOND / static_cast<double>(tFrequency.QuadPart);
    s_tTimeBase.llCounterOrigin = tOrigin.QuadPart;
    s_tTimeBase.lMode = 1;
  } else {
    s_tTimeBase.dScale = 1.0;
    s_tTimeBase.lMode = 0;
  }
}

void EnsureTimeSource(void) {
  if (AtomicLoad(&s_lInitState) == kInitDone) return;
  int32_t lExpected = kInitNone;
  if (__atomic_compare_exchange_n(&s_lInitState, &lExpected, kInitRunning, false, __ATOMIC_SEQ_CST,
                                  __ATOMIC_SEQ_CST)) {
    ChooseTimeSource();
    AtomicStore(&s_lInitState, kInitDone);
    return;
  }
  while (AtomicLoad(&s_lInitState) != kInitDone) KernelSwitchToThread();
}

}  // namespace

double _MicroClock(void) {
  EnsureTimeSource();
  if (s_tTimeBase.lMode > 0) {
    LARGE_INTEGER tNow;
    if (KernelQueryPerformanceCounter(&tNow)) {
      return static_cast<double>(tNow.QuadPart - s_tTimeBase.llCounterOrigin) * s_tTimeBase.dScale *
             GENIE_US_PER_MS;
    }
  }
  const int32_t lElapsed =
      static_cast<int32_t>(static_cast<uint32_t>(MilliTicks()) - static_cast<uint32_t>(s_tTimeBase.lClockOrigin));
  return static_cast<double>(lElapsed) * GENIE_US_PER_MS;
}

void MicroClockResetForTest(void) {
  s_tTimeBase = tTimeBase{-1, 1.0, 0, 0};
  AtomicStore(&s_lInitState, kInitNone);
}
