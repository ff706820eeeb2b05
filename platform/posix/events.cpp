/* Stand-in of Win32 events: CreateEventA, SetEvent, ResetEvent,
 * WaitForSingleObject and CloseHandle.
 *
 * Only manual-reset, unnamed events exist.  An event stays signalled from
 * SetEvent until ResetEvent, and every thread that was waiting when it was
 * set is released, even if it is reset again before that thread runs.
 * CreateEventA refuses (returns NULL for) an auto-reset event and a named
 * one: the library uses neither, and quietly handing back a different kind
 * of event would make the stand-in behave unlike Windows without anyone
 * noticing.
 *
 * Events live in a fixed table, as kernel objects live in the kernel's, and
 * a handle is an index into it together with the generation of that entry.
 * So a closed handle, or one that was never ours, is recognised without
 * touching memory that may be gone, and every call on it fails (a wait with
 * WAIT_FAILED) instead of hanging or reading freed memory.  As on Windows an
 * event outlives CloseHandle until the last call inside it has returned: a
 * thread already waiting keeps waiting for its time-out, and the entry is
 * not handed out again before that.
 *
 * The state of an event is one word that threads change with atomic
 * operations; a thread that has to block sleeps on that word with a futex.
 * Setting an event nobody waits on, resetting one, and waiting on one that
 * is already set therefore stay in user space.  Timed waits measure their
 * deadline on CLOCK_MONOTONIC, so a change of the wall clock neither
 * shortens nor stretches them.
 */
#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <stdint.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "posix/standin_control.h"
#include "win32_services.h"

namespace {

// The table: how many events can be open at once, and how a handle names
// an entry.  A handle is (generation << kulIndexBits) | index, with a
// generation that is never 0, so no handle is NULL.
constexpr uint32_t kulIndexBits = 12;
constexpr uint32_t kulTableSize = 1u << kulIndexBits;
constexpr uint32_t kulIndexMask = kulTableSize - 1u;
constexpr uint32_t kulHandleBits = 32;  // a handle value fits a 32-bit word

// The use word of an entry: the generation of the handle that names it in
// the same bits as in the handle, how many calls are inside it, and whether
// its handle is still open.  The entry goes back to the free list when it
// is closed and no call is inside it any more.
constexpr uint32_t kulOpenBit = 1u;
constexpr uint32_t kulUserOne = 1u << 1;
constexpr uint32_t kulUserMask = (kulTableSize - 1u) & ~kulOpenBit;  // bits 1 to 11
constexpr uint32_t kulGenerationMask = ~kulIndexMask;
constexpr uint32_t kulGenerationOne = 1u << kulIndexBits;

// The state word, which is also the futex word: signalled, whether a
// thread may be asleep on it, and a count of the sets that released
// waiters, by which a waiter sees a set even after a reset that followed.
constexpr uint32_t kulSignalled = 1u;
constexpr uint32_t kulWaiters = 2u;
constexpr uint32_t kulSetOne = 4u;
constexpr uint32_t kulSetMask = ~(kulSignalled | kulWaiters);

constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr long kNanosecondsPerSecond = 1000000000;

struct tEventEntry {
  std::atomic<uint32_t> ulUse;   /* generation, calls inside, open bit */
  std::atomic<uint32_t> ulState; /* futex word: set count, waiters bit, signalled bit */
};

tEventEntry s_atEvents[kulTableSize];

/* Entries not in use, first in first out, so that one entry's generation
 * goes round only after every other entry's has moved on too. */
struct tFreeList {
  std::mutex tLock;
  uint16_t aunIndex[kulTableSize]; /* ring of free indices */
  uint32_t ulHead;                 /* next index to hand out */
  uint32_t ulCount;                /* free indices in the ring */
  bool bFilled;                    /* the ring holds every index once it is filled */
};

tFreeList s_tFree;

// Futex calls the stand-in has made, for the tests of the paths that must
// make none.
std::atomic<uint32_t> s_ulFutexCalls{0};

long FutexWait(std::atomic<uint32_t> *pulWord, uint32_t ulExpected, const struct timespec *ptDeadline) {
  s_ulFutexCalls.fetch_add(1, std::memory_order_relaxed);
  // FUTEX_WAIT_BITSET takes an absolute deadline on CLOCK_MONOTONIC; a null
  // deadline waits without limit.
  return syscall(SYS_futex, reinterpret_cast<uint32_t *>(pulWord), FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG,
                 ulExpected, ptDeadline, nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWakeAll(std::atomic<uint32_t> *pulWord) {
  s_ulFutexCalls.fetch_add(1, std::memory_order_relaxed);
  syscall(SYS_futex, reinterpret_cast<uint32_t *>(pulWord), FUTEX_WAKE | FUTEX_PRIVATE_FLAG, INT_MAX, nullptr,
          nullptr, 0);
}

/* The monotonic time dwMilliseconds from now. */
bool DeadlineAfter(DWORD dwMilliseconds, struct timespec *ptDeadline) {
  if (clock_gettime(CLOCK_MONOTONIC, ptDeadline) != 0) return false;
  ptDeadline->tv_sec += static_cast<time_t>(dwMilliseconds / kMillisecondsPerSecond);
  ptDeadline->tv_nsec += static_cast<long>(dwMilliseconds % kMillisecondsPerSecond) * kNanosecondsPerMillisecond;
  if (ptDeadline->tv_nsec >= kNanosecondsPerSecond) {
    ptDeadline->tv_sec += 1;
    ptDeadline->tv_nsec -= kNanosecondsPerSecond;
  }
  return true;
}

/* Puts an entry nobody uses any more back on the free list. */
void FreeEntry(const tEventEntry *ptEntry) {
  std::lock_guard<std::mutex> tGuard(s_tFree.tLock);
  const uint32_t ulTail = (s_tFree.ulHead + s_tFree.ulCount) % kulTableSize;
  s_tFree.aunIndex[ulTail] = static_cast<uint16_t>(ptEntry - s_atEvents);
  ++s_tFree.ulCount;
}

/* The entry a handle names and the generation it names it with; null for
 * a value that cannot be one of our handles. */
tEventEntry *EntryOfHandle(HANDLE hHandle, uint32_t *pulGeneration) {
  const uint64_t ullValue = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hHandle));
  if ((ullValue >> kulHandleBits) != 0) return nullptr;
  const uint32_t ulHandle = static_cast<uint32_t>(ullValue);
  *pulGeneration = ulHandle & kulGenerationMask;
  if (*pulGeneration == 0) return nullptr;
  return &s_atEvents[ulHandle & kulIndexMask];
}

/* True when the use word is that of an open event of this generation. */
bool OpenAs(uint32_t ulUse, uint32_t ulGeneration) {
  return (ulUse & kulGenerationMask) == ulGeneration && (ulUse & kulOpenBit) != 0;
}

/* Enters the event that hHandle names: counts the caller as inside it, so
 * the entry stays this event until LeaveEvent.  Null when the handle names
 * no open event. */
tEventEntry *EnterEvent(HANDLE hHandle) {
  uint32_t ulGeneration = 0;
  tEventEntry *ptEntry = EntryOfHandle(hHandle, &ulGeneration);
  if (ptEntry == nullptr) return nullptr;
  uint32_t ulUse = ptEntry->ulUse.load(std::memory_order_acquire);
  do {
    if (!OpenAs(ulUse, ulGeneration)) return nullptr;
    // More callers inside one event than the count can hold: refused, as a
    // kernel refuses a call it has no room for.
    if ((ulUse & kulUserMask) == kulUserMask) return nullptr;
  } while (!ptEntry->ulUse.compare_exchange_weak(ulUse, ulUse + kulUserOne, std::memory_order_acq_rel,
                                                 std::memory_order_acquire));
  return ptEntry;
}

/* The caller is no longer inside the event; the last one out of a closed
 * event frees its entry. */
void LeaveEvent(tEventEntry *ptEntry) {
  const uint32_t ulBefore = ptEntry->ulUse.fetch_sub(kulUserOne, std::memory_order_acq_rel);
  if ((ulBefore & kulUserMask) == kulUserOne && (ulBefore & kulOpenBit) == 0) FreeEntry(ptEntry);
}

/* True once the event has been set since a waiter read ulSeen. */
bool SetSince(uint32_t ulState, uint32_t ulSeen) {
  return (ulState & kulSignalled) != 0 || (ulState & kulSetMask) != (ulSeen & kulSetMask);
}

DWORD WaitOnEntry(tEventEntry *ptEntry, DWORD dwMilliseconds) {
  uint32_t ulState = ptEntry->ulState.load(std::memory_order_acquire);
  if ((ulState & kulSignalled) != 0) return WAIT_OBJECT_0;
  if (dwMilliseconds == 0) return WAIT_TIMEOUT;
  const uint32_t ulSeen = ulState;
  struct timespec tDeadline;
  const bool bTimed = dwMilliseconds != INFINITE;
  if (bTimed && !DeadlineAfter(dwMilliseconds, &tDeadline)) return WAIT_FAILED;
  for (;;) {
    if (SetSince(ulState, ulSeen)) return WAIT_OBJECT_0;
    // Announce the sleeper first, so that a set that comes now wakes it.
    if ((ulState & kulWaiters) == 0 &&
        !ptEntry->ulState.compare_exchange_weak(ulState, ulState | kulWaiters, std::memory_order_acq_rel,
                                                std::memory_order_acquire)) {
      continue;
    }
    ulState |= kulWaiters;
    // The futex sleeps only while the word still holds what was read, so a
    // set between the read and the sleep is never missed.
    const long lResult = FutexWait(&ptEntry->ulState, ulState, bTimed ? &tDeadline : nullptr);
    const int iError = lResult == 0 ? 0 : errno;
    ulState = ptEntry->ulState.load(std::memory_order_acquire);
    // A set that raced with the deadline still wins.
    if (iError == ETIMEDOUT) return SetSince(ulState, ulSeen) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
  }
}

}  // namespace

uint32_t StandInEventSystemCalls(void) { return s_ulFutexCalls.load(std::memory_order_relaxed); }

HANDLE CreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState, const char *szName) {
  (void)pAttributes;  // no security descriptors in one process
  if (bManualReset == FALSE || szName != nullptr) return nullptr;
  std::lock_guard<std::mutex> tGuard(s_tFree.tLock);
  if (!s_tFree.bFilled) {
    for (uint32_t i = 0; i < kulTableSize; ++i) s_tFree.aunIndex[i] = static_cast<uint16_t>(i);
    s_tFree.ulHead = 0;
    s_tFree.ulCount = kulTableSize;
    s_tFree.bFilled = true;
  }
  // Out of entries: no event, as a kernel out of handles makes none.
  if (s_tFree.ulCount == 0) return nullptr;
  const uint32_t ulIndex = s_tFree.aunIndex[s_tFree.ulHead];
  s_tFree.ulHead = (s_tFree.ulHead + 1) % kulTableSize;
  --s_tFree.ulCount;

  tEventEntry *ptEntry = &s_atEvents[ulIndex];
  // A free entry is closed with nobody inside, so nothing else writes it.
  uint32_t ulGeneration = (ptEntry->ulUse.load(std::memory_order_relaxed) & kulGenerationMask) + kulGenerationOne;
  if (ulGeneration == 0) ulGeneration = kulGenerationOne;
  ptEntry->ulState.store(bInitialState != FALSE ? kulSignalled : 0u, std::memory_order_relaxed);
  ptEntry->ulUse.store(ulGeneration | kulOpenBit, std::memory_order_release);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ulGeneration | ulIndex));
}

BOOL SetEvent(HANDLE hEvent) {
  tEventEntry *ptEntry = EnterEvent(hEvent);
  if (ptEntry == nullptr) return FALSE;
  uint32_t ulState = ptEntry->ulState.load(std::memory_order_acquire);
  // Setting a set event changes nothing, and writes nothing.
  while ((ulState & kulSignalled) == 0) {
    const uint32_t ulNew = ((ulState + kulSetOne) | kulSignalled) & ~kulWaiters;
    if (ptEntry->ulState.compare_exchange_weak(ulState, ulNew, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
      // Manual reset: every sleeper is released, not just one; with none
      // announced there is nobody to wake.
      if ((ulState & kulWaiters) != 0) FutexWakeAll(&ptEntry->ulState);
      break;
    }
  }
  LeaveEvent(ptEntry);
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  tEventEntry *ptEntry = EnterEvent(hEvent);
  if (ptEntry == nullptr) return FALSE;
  if ((ptEntry->ulState.load(std::memory_order_acquire) & kulSignalled) != 0) {
    ptEntry->ulState.fetch_and(~kulSignalled, std::memory_order_acq_rel);
  }
  LeaveEvent(ptEntry);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  tEventEntry *ptEntry = EnterEvent(hHandle);
  if (ptEntry == nullptr) return WAIT_FAILED;
  const DWORD dwResult = WaitOnEntry(ptEntry, dwMilliseconds);
  LeaveEvent(ptEntry);
  return dwResult;
}

BOOL CloseHandle(HANDLE hObject) {
  uint32_t ulGeneration = 0;
  tEventEntry *ptEntry = EntryOfHandle(hObject, &ulGeneration);
  if (ptEntry == nullptr) return FALSE;
  uint32_t ulUse = ptEntry->ulUse.load(std::memory_order_acquire);
  do {
    if (!OpenAs(ulUse, ulGeneration)) return FALSE;
  } while (!ptEntry->ulUse.compare_exchange_weak(ulUse, ulUse & ~kulOpenBit, std::memory_order_acq_rel,
                                                 std::memory_order_acquire));
  // With calls still inside, the last of them frees the entry.
  if ((ulUse & kulUserMask) == 0) FreeEntry(ptEntry);
  return TRUE;
}
