/* Reader/writer spin locks on 32-bit words, and the microsecond time base.
 *
 * The states of a lock word, written once here (n counts holds and readers
 * in flight between an increment and the decrement that undoes it):
 *
 *   0                         free
 *   n > 0                     n read holds
 *   GENIE_WAIT_MARK + n       a writer waits for the n read holds it found
 *                             (-500000 + n, n >= 0)
 *   GENIE_WRITE_MARK + n      write-held (-1000000 + n; n is -1 for a moment
 *                             when a live start's first frame completes
 *                             before the start hands its lock over)
 *
 * Invariant: a word is write-held exactly when it is below
 * GENIE_WRITE_HELD_BELOW, which lies halfway between the two marks, so no
 * count of threads can carry one state into the other.  At rest (no writer
 * waiting) only the first two states and the write-held one occur.
 *
 * Words change only through the interlocked operations:
 *   - A read is one increment; a result above 0 holds.  A reader that meets
 *     either mark undoes its increment, yields and tries again, so it waits
 *     for the writer and never without limit for a waiting one: the writer
 *     gets in or gives up within its time-out.  The readers that a waiting
 *     writer's readers may themselves be waiting for (a software trigger that
 *     fires their frame, an export called from inside the completion
 *     callback) keep their increment under the waiting mark instead.
 *   - A write is one compare-exchange from 0 to GENIE_WRITE_MARK.  A writer
 *     that finds read holds adds its waiting mark to them (only one writer
 *     can: the mark makes the word negative), so new readers wait and it
 *     waits only for the holds it found.  It takes the word from exactly
 *     GENIE_WAIT_MARK, and removes its mark again if it gives up.
 * Readers spin without limit; a writer gives up after
 * GENIE_WRITE_LOCK_TIMEOUT_US on the time base.  The uncontended paths read
 * no time.
 */
#ifndef FENNICK_CORE_LOCKS_H
#define FENNICK_CORE_LOCKS_H

#include <stdint.h>

#include "kernel_calls.h"
#include "win32_services.h"

#define GENIE_WRITE_MARK (-1000000)
#define GENIE_WAIT_MARK (-500000)
#define GENIE_WRITE_HELD_BELOW ((GENIE_WRITE_MARK + GENIE_WAIT_MARK) / 2)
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
inline LONG volatile *LockWordOf(int32_t *plWord) { return reinterpret_cast<LONG volatile *>(plWord); }

/* The contended path of both kinds of read, entered with the result of an
 * increment that did not hold; bPastWaitingWriter keeps an increment made
 * under a waiting writer's mark. */
void GetReadLockSlow(int32_t *plWord, LONG lIncremented, bool bPastWaitingWriter);

/* Waits, without limit, until it holds one read hold on the word; it waits
 * for a writer that holds the word or waits for it. */
inline void GetReadLock(int32_t *plWord) {
  const LONG lIncremented = InterlockedIncrement(LockWordOf(plWord));
  if (lIncremented > 0) return;
  GetReadLockSlow(plWord, lIncremented, false);
}

/* As GET_READ_LOCK, but a writer that only waits for the word does not
 * keep this read out.  For the readers that a waiting writer's own readers
 * may be waiting for: otherwise the writer waits for them through its whole
 * time-out, and they for it. */
inline void GetReadLockPastWaitingWriter(int32_t *plWord) {
  const LONG lIncremented = InterlockedIncrement(LockWordOf(plWord));
  if (lIncremented > 0) return;
  GetReadLockSlow(plWord, lIncremented, true);
}

/* Takes one read hold unless a writer holds the word, without waiting: 1
 * with the hold (also under a waiting writer's mark), 0 with the word left
 * as it was. */
inline int32_t TryReadLockPastWaitingWriter(int32_t *plWord) {
  LONG volatile *plLock = LockWordOf(plWord);
  if (InterlockedIncrement(plLock) > GENIE_WRITE_HELD_BELOW) return 1;
  InterlockedDecrement(plLock);
  return 0;
}

/* A read hold that a waiting writer does not keep out: with bWait as
 * GetReadLockPastWaitingWriter takes it, without as
 * TryReadLockPastWaitingWriter tries it.  True when the hold was taken. */
inline bool ReadLockPastWaitingWriter(int32_t *plWord, bool bWait) {
  if (!bWait) return TryReadLockPastWaitingWriter(plWord) != 0;
  GetReadLockPastWaitingWriter(plWord);
  return true;
}

/* What a lock word's value says, for the checks of the invariants: a word
 * is write-held below GENIE_WRITE_HELD_BELOW; it has at least one read
 * hold when it counts one, free of marks or under a waiting writer's.  A
 * reader in flight can make a word look held for a moment, so these are
 * necessary conditions, not proofs. */
inline bool LockWordWriteHeld(int32_t lWord) { return lWord < GENIE_WRITE_HELD_BELOW; }
inline bool LockWordHasReadHold(int32_t lWord) { return lWord > GENIE_WAIT_MARK && lWord != 0; }

/* Drops one read hold. */
inline void ReleaseReadLock(int32_t *plWord) { InterlockedDecrement(LockWordOf(plWord)); }

/* Takes the write lock from a free word, or from its own waiting mark once
 * the read holds it found have gone.  Returns 1 when it is held, 0 after
 * the time-out, having printed the time-out line; the word is then left as
 * the other holders have it.  The uncontended path reads no time. */
int32_t GetWriteLockSlow(int32_t *plWord);

/* The write lock as GET_WRITE_LOCK takes it, with a time-out of the
 * caller's and without the time-out line: 1 when it is held, 0 when the
 * time ran out, the word then left as the other holders have it.  For
 * teardown, which waits longer for the calls it has woken to leave. */
int32_t GetWriteLockWithin(int32_t *plWord, double dTimeoutUs);
inline int32_t GetWriteLock(int32_t *plWord) {
  if (InterlockedCompareExchange(LockWordOf(plWord), GENIE_WRITE_MARK, 0) == 0) return 1;
  return GetWriteLockSlow(plWord);
}

/* Gives up a held write lock. */
inline void ReleaseWriteLock(int32_t *plWord) { InterlockedExchangeAdd(LockWordOf(plWord), GENIE_WRITE_RELEASE); }

/* Turns a held write lock into one read hold that no thread owns: the hold
 * of the frame just started, which its completion drops. */
inline void WriteToReadLock(int32_t *plWord) { InterlockedExchangeAdd(LockWordOf(plWord), GENIE_WRITE_TO_READ); }

/* The lock operations as the library's code, its messages and its
 * documentation name them: macros, in capitals, each the function above it
 * of the same meaning.  The functions are the code; the macros only keep
 * the names. */
#define GET_READ_LOCK(plWord) GetReadLock(plWord)
#define RELEASE_READ_LOCK(plWord) ReleaseReadLock(plWord)
#define GET_WRITE_LOCK(plWord) GetWriteLock(plWord)
#define RELEASE_WRITE_LOCK(plWord) ReleaseWriteLock(plWord)
#define WRITE_TO_READ_LOCK(plWord) WriteToReadLock(plWord)

/* Microseconds since the first call (only differences are meaningful). */
double _MicroClock(void);

/* Test seam: forgets the chosen time source so the next _MicroClock call
 * chooses again.  Not thread-safe against concurrent _MicroClock calls. */
void MicroClockResetForTest(void);

#endif
