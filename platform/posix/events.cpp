/* Stand-in of Win32 events: CreateEventA, SetEvent, ResetEvent,
 * WaitForSingleObject and CloseHandle.
 *
 * Only manual-reset, unnamed events exist.  An event stays signalled from
 * SetEvent until ResetEvent, and every waiter sees it.  CreateEventA refuses
 * (returns NULL for) an auto-reset event and a named one: the library uses
 * neither, and quietly handing back a different kind of event would make the
 * stand-in behave unlike Windows without anyone noticing.
 *
 * A handle is a heap object owned by its creator until CloseHandle.  Timed
 * waits measure their deadline on CLOCK_MONOTONIC, so a change of the wall
 * clock neither shortens nor stretches them.
 */
#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <new>

#include "win32_services.h"

namespace {

// Marks a live event; a handle without it is not one of ours, or closed.
constexpr uint32_t kEventMagic = 0x46455654u;  // "FEVT"
constexpr uint32_t kClosedMagic = 0u;
constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr long kNanosecondsPerSecond = 1000000000;

struct tStandInEvent {
  uint32_t ulMagic;
  pthread_mutex_t tMutex;
  pthread_cond_t tSignalled; /* broadcast on every SetEvent */
  bool bSignalled;
};

tStandInEvent *_EventFromHandle(HANDLE hHandle) {
  tStandInEvent *ptEvent = static_cast<tStandInEvent *>(hHandle);
  if (ptEvent == nullptr || ptEvent->ulMagic != kEventMagic) return nullptr;
  return ptEvent;
}

// The monotonic time dwMilliseconds from now, as pthread_cond_timedwait
// wants it.
bool _DeadlineAfter(DWORD dwMilliseconds, struct timespec *ptDeadline) {
  if (clock_gettime(CLOCK_MONOTONIC, ptDeadline) != 0) return false;
  ptDeadline->tv_sec += static_cast<time_t>(dwMilliseconds / kMillisecondsPerSecond);
  ptDeadline->tv_nsec += static_cast<long>(dwMilliseconds % kMillisecondsPerSecond) * kNanosecondsPerMillisecond;
  if (ptDeadline->tv_nsec >= kNanosecondsPerSecond) {
    ptDeadline->tv_sec += 1;
    ptDeadline->tv_nsec -= kNanosecondsPerSecond;
  }
  return true;
}

bool _InitEvent(tStandInEvent *ptEvent, BOOL bInitialState) {
  pthread_condattr_t tCondAttr;
  if (pthread_condattr_init(&tCondAttr) != 0) return false;
  const bool bClockSet = pthread_condattr_setclock(&tCondAttr, CLOCK_MONOTONIC) == 0;
  const bool bCondMade = bClockSet && pthread_cond_init(&ptEvent->tSignalled, &tCondAttr) == 0;
  pthread_condattr_destroy(&tCondAttr);
  if (!bCondMade) return false;
  if (pthread_mutex_init(&ptEvent->tMutex, nullptr) != 0) {
    pthread_cond_destroy(&ptEvent->tSignalled);
    return false;
  }
  ptEvent->bSignalled = bInitialState != FALSE;
  ptEvent->ulMagic = kEventMagic;
  return true;
}

}  // namespace

HANDLE CreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState, const char *szName) {
  (void)pAttributes;  // no security descriptors in one process
  if (bManualReset == FALSE || szName != nullptr) return nullptr;
  tStandInEvent *ptEvent = new (std::nothrow) tStandInEvent();
  if (ptEvent == nullptr) return nullptr;
  if (!_InitEvent(ptEvent, bInitialState)) {
    delete ptEvent;
    return nullptr;
  }
  return ptEvent;
}

BOOL SetEvent(HANDLE hEvent) {
  tStandInEvent *ptEvent = _EventFromHandle(hEvent);
  if (ptEvent == nullptr) return FALSE;
  pthread_mutex_lock(&ptEvent->tMutex);
  ptEvent->bSignalled = true;
  // Manual reset: every waiter is released, not just one.
  pthread_cond_broadcast(&ptEvent->tSignalled);
  pthread_mutex_unlock(&ptEvent->tMutex);
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  tStandInEvent *ptEvent = _EventFromHandle(hEvent);
  if (ptEvent == nullptr) return FALSE;
  pthread_mutex_lock(&ptEvent->tMutex);
  ptEvent->bSignalled = false;
  pthread_mutex_unlock(&ptEvent->tMutex);
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  tStandInEvent *ptEvent = _EventFromHandle(hHandle);
  if (ptEvent == nullptr) return WAIT_FAILED;

  struct timespec tDeadline;
  const bool bTimed = dwMilliseconds != INFINITE && dwMilliseconds != 0;
  if (bTimed && !_DeadlineAfter(dwMilliseconds, &tDeadline)) return WAIT_FAILED;

  pthread_mutex_lock(&ptEvent->tMutex);
  // The loop also absorbs spurious wake-ups: only the flag counts.
  bool bTimedOut = false;
  while (!ptEvent->bSignalled && !bTimedOut) {
    if (dwMilliseconds == 0) {
      bTimedOut = true;
    } else if (!bTimed) {
      pthread_cond_wait(&ptEvent->tSignalled, &ptEvent->tMutex);
    } else if (pthread_cond_timedwait(&ptEvent->tSignalled, &ptEvent->tMutex, &tDeadline) == ETIMEDOUT) {
      // A SetEvent that raced with the deadline still wins.
      bTimedOut = !ptEvent->bSignalled;
    }
  }
  pthread_mutex_unlock(&ptEvent->tMutex);
  return bTimedOut ? WAIT_TIMEOUT : WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE hObject) {
  tStandInEvent *ptEvent = _EventFromHandle(hObject);
  if (ptEvent == nullptr) return FALSE;
  // Cleared first, so a stale copy of the handle is refused rather than
  // used, as long as the memory has not been reused.
  ptEvent->ulMagic = kClosedMagic;
  pthread_mutex_destroy(&ptEvent->tMutex);
  pthread_cond_destroy(&ptEvent->tSignalled);
  delete ptEvent;
  return TRUE;
}
