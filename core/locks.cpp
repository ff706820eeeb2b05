/* The contended path of the write lock.  Everything else of the lock
 * protocol is inline in core/locks.h, so an uncontended hold costs one
 * interlocked operation. */
#include "locks.h"

#include <stdio.h>

int32_t _GetWriteLockSlow(int32_t *plWord) {
  const double dStart = _MicroClock();
  for (;;) {
    KernelSwitchToThread();
    // The time is checked after each yield and before the next attempt, so
    // no attempt is made once the second has run out.
    if (_MicroClock() - dStart > GENIE_WRITE_LOCK_TIMEOUT_US) {
      printf(GENIE_WRITE_LOCK_TIMEOUT_LINE);
      fflush(stdout);
      return 0;
    }
    if (InterlockedCompareExchange(_LockWord(plWord), GENIE_WRITE_MARK, 0) == 0) return 1;
  }
}
