/* Stand-in of the Win32 calls that give up the processor: SwitchToThread
 * and Sleep. */
#include <errno.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "win32_services.h"

namespace {
constexpr long kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;

// Under the thread sanitizer every interlocked operation on a word takes the
// sanitizer's own lock for that word.  On an idle machine sched_yield
// returns at once, so threads that spin on a lock word (the readers of a
// write-held word) retake that lock so often that the holder's release
// waits behind them for seconds, and a run of many threads crawls.  There a
// yield also naps briefly, which keeps the spinners off the word; every
// other build yields as Windows does.
#if defined(__SANITIZE_THREAD__)
constexpr bool kbNapOnYield = true;
#else
constexpr bool kbNapOnYield = false;
#endif
constexpr long kYieldNapNs = 50 * 1000;
}  // namespace

BOOL SwitchToThread(void) {
  // Windows reports whether another thread ran; sched_yield cannot tell, and
  // callers use the call only to let others run, so it always says it did.
  sched_yield();
  if (kbNapOnYield) {
    const struct timespec tNap = {0, kYieldNapNs};
    nanosleep(&tNap, nullptr);
  }
  return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
  // Sleep(0) on Windows gives up the rest of the time slice.
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  struct timespec tRemaining;
  tRemaining.tv_sec = static_cast<time_t>(dwMilliseconds / kMillisecondsPerSecond);
  tRemaining.tv_nsec = static_cast<long>(dwMilliseconds % kMillisecondsPerSecond) * kNanosecondsPerMillisecond;
  // A signal cuts nanosleep short; Sleep always sleeps its full time.
  while (nanosleep(&tRemaining, &tRemaining) != 0 && errno == EINTR) {
  }
}
