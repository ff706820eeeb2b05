/* Stand-in of the Win32 performance counter, and the test control that can
 * take it away.
 *
 * The counter is CLOCK_MONOTONIC in nanoseconds, so the frequency is 1e9
 * ticks per second and the count never goes backwards.
 */
#include <time.h>

#include "posix/standin_control.h"
#include "win32_services.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Read and written with atomics: a test may flip it while other threads read
// the counter.
BOOL s_bCounterAvailable = TRUE;

BOOL CounterAvailable() { return __atomic_load_n(&s_bCounterAvailable, __ATOMIC_SEQ_CST); }

}  // namespace

void StandInSetPerformanceCounterAvailable(BOOL bAvailable) {
  __atomic_store_n(&s_bCounterAvailable, bAvailable ? TRUE : FALSE, __ATOMIC_SEQ_CST);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *pFrequency) {
  if (pFrequency == nullptr) return FALSE;
  if (!CounterAvailable()) {
    pFrequency->QuadPart = 0;
    return FALSE;
  }
  pFrequency->QuadPart = kNanosecondsPerSecond;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *pCount) {
  if (pCount == nullptr) return FALSE;
  struct timespec tNow;
  if (!CounterAvailable() || clock_gettime(CLOCK_MONOTONIC, &tNow) != 0) {
    pCount->QuadPart = 0;
    return FALSE;
  }
  pCount->QuadPart = static_cast<int64_t>(tNow.tv_sec) * kNanosecondsPerSecond + tNow.tv_nsec;
  return TRUE;
}
