/* Reader/writer spin locks on 32-bit words, and the microsecond time base.
 *
 * A lock word is 0 when free, n > 0 with n read holds, and
 * GENIE_WRITE_MARK + n while write-held (n readers in flight between their
 * increment and the decrement that undoes it).  Words change only through the
 * interlocked operations.  Readers spin without limit; a writer gives up
 * after GENIE_WRITE_LOCK_TIMEOUT_US on the time base.
 */
#ifndef FENNICK_CORE_LOCKS_H
#define FENNICK_CORE_LOCKS_H

#include <stdint.h>

#include "kernel_calls.h"
#include "win32_services.h"

#define GENIE_WRITE_MARK (-1000000)
#define GENIE_WRITE_RELEASE 1000000
#define GENIE_WRITE_TO_READ 1000001
/* A writer gives up after one second.  A test build may shorten that: the
 * fuzz target does, so that an input which runs into a held lock costs it
 * milliseconds instead of a second; every other build uses the second. */
#ifndef GENIE_WRITE_LOCK_TIMEOUT_US
#  define GENIE_WRITE_LOCK_TIMEOUT_US 1000000.0
#endif
#define GENIE_WRITE_LOCK_TIMEOUT_LINE "  GET_WRITE_LOCK: Timeout\n"

static_assert(sizeof(LONG) == sizeof(int32_t), "lock words are 32 bits");

/* The records keep their lock words as int32_t; the interlocked operations
 * want LONG, which is the same 32-bit word under another name on Windows. */
inline LONG volatile *_LockWord(int32_t *plWord) { return reinterpret_cast<LONG volatile *>(plWord); }

/* Waits, without limit, until it holds one read hold on the word. */
inline void GET_READ_LOCK(int32_t *plWord) {
  LONG volatile *plLock = _LockWord(plWord);
  while (InterlockedIncrement(plLock) <= 0) {
    InterlockedDecrement(plLock);
    KernelSwitchToThread();
  }
}

/* Drops one read hold. */
inline void RELEASE_READ_LOCK(int32_t *plWord) { InterlockedDecrement(_LockWord(plWord)); }

/* Takes the write lock from a free word.  Returns 1 when it is held, 0 after
 * the time-out, having printed the time-out line; the word is then left as
 * the other holders have it.  The uncontended path reads no time. */
int32_t _GetWriteLockSlow(int32_t *plWord);
inline int32_t GET_WRITE_LOCK(int32_t *plWord) {
  if (InterlockedCompareExchange(_LockWord(plWord), GENIE_WRITE_MARK, 0) == 0) return 1;
  return _GetWriteLockSlow(plWord);
}

/* Gives up a held write lock. */
inline void RELEASE_WRITE_LOCK(int32_t *plWord) { InterlockedExchangeAdd(_LockWord(plWord), GENIE_WRITE_RELEASE); }

/* Turns a held write lock into one read hold that no thread owns: the hold
 * of the frame just started, which its completion drops. */
inline void WRITE_TO_READ_LOCK(int32_t *plWord) { InterlockedExchangeAdd(_LockWord(plWord), GENIE_WRITE_TO_READ); }

/* Microseconds since the first call (only differences are meaningful). */
double _MicroClock(void);

/* Test seam: forgets the chosen time source so the next _MicroClock call
 * chooses again.  Not thread-safe against concurrent _MicroClock calls. */
void _MicroClockResetForTest(void);

#endif
