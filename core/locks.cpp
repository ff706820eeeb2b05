/* The contended paths of the lock words: a read that met a writer, and a
 * write lock that did not find the word free.  Everything else of the lock
 * protocol, and the word's states, are in core/locks.h, so an uncontended
 * hold costs one interlocked operation. */
#include "locks.h"

#include "diagnostics.h"

namespace {

/* One attempt at the write lock.  *pbMarked tells whether this writer's
 * waiting mark is on the word; only the writer that set it may take the
 * word from the bare mark, and it sets it only on a word that holds nothing
 * but read holds, so no two writers' marks can add up. */
bool TryWriteOrMark(int32_t *plWord, bool *pbMarked) {
  LONG volatile *plLock = LockWordOf(plWord);
  if (*pbMarked) return InterlockedCompareExchange(plLock, GENIE_WRITE_MARK, GENIE_WAIT_MARK) == GENIE_WAIT_MARK;
  const LONG lSeen = InterlockedCompareExchange(plLock, GENIE_WRITE_MARK, 0);
  if (lSeen == 0) return true;
  if (lSeen > 0 && InterlockedCompareExchange(plLock, GENIE_WAIT_MARK + lSeen, lSeen) == lSeen) *pbMarked = true;
  return false;
}

}  // namespace

void GetReadLockSlow(int32_t *plWord, LONG lIncremented, bool bPastWaitingWriter) {
  LONG volatile *plLock = LockWordOf(plWord);
  for (;;) {
    // Under a waiting writer's mark this reader may keep its increment: the
    // writer waits for it as for the holds it found.
    if (bPastWaitingWriter && lIncremented > GENIE_WRITE_HELD_BELOW) return;
    InterlockedDecrement(plLock);
    KernelSwitchToThread();
    lIncremented = InterlockedIncrement(plLock);
    if (lIncremented > 0) return;
  }
}

int32_t GetWriteLockWithin(int32_t *plWord, double dTimeoutUs) {
  bool bMarked = false;
  // The mark goes on at once, so readers stop arriving during the first
  // yield already.
  if (TryWriteOrMark(plWord, &bMarked)) return 1;
  const double dStart = _MicroClock();
  for (;;) {
    KernelSwitchToThread();
    // The time is checked after each yield and before the next attempt, so
    // no attempt is made once the time has run out.
    if (_MicroClock() - dStart > dTimeoutUs) {
      // The word goes back to the holds and readers it has now.
      if (bMarked) InterlockedExchangeAdd(LockWordOf(plWord), -GENIE_WAIT_MARK);
      return 0;
    }
    if (TryWriteOrMark(plWord, &bMarked)) return 1;
  }
}

int32_t GetWriteLockSlow(int32_t *plWord) {
  if (GetWriteLockWithin(plWord, GENIE_WRITE_LOCK_TIMEOUT_US)) return 1;
  PrintLine("%s", GENIE_WRITE_LOCK_TIMEOUT_LINE);
  return 0;
}
