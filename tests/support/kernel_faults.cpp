// Logging and failing stand-ins for the library's event calls.
#include "kernel_faults.h"

#include <map>
#include <mutex>
#include <set>

#include "kernel_calls.h"

namespace {

// Replaces the event calls in g_tKernelCalls with versions that log and can fail. Each one first
// goes through LogCall, which numbers the call, looks for an armed failure and records the result;
// the real kernel call follows only when none matched. All of them share one state behind one
// mutex. Failures are armed after KernelFaultsReset, since the reset disarms them, and
// KernelFaultsRemove ends the arrangement.
struct tFaultState {
  std::mutex tLock;
  std::vector<tKernelCallRecord> atLog;
  std::map<std::string, uint32_t> mapCalls;     // calls of each operation since the reset
  std::multimap<std::string, uint32_t> mapFail;  // armed failures: operation, occurrence
  std::vector<HANDLE> ahRefused;                 // events whose close was refused, still open
  std::set<HANDLE> ahOpen;                       // events made through the table and not closed
};

// A function-local static is built on first use, whichever thread comes first, and does not depend
// on the initialization order of other files.
tFaultState &State() {
  static tFaultState s_tState;
  return s_tState;
}

/* "int32_t {anonymous}::StopLive(tGenie*, int32_t*)" becomes "StopLive". */
std::string BareName(const char *szFunction) {
  std::string sName = szFunction;
  const size_t ulParen = sName.find('(');
  // The arguments go first, because they may hold spaces and "::" that the searches from the right
  // would find. The example then shrinks to "int32_t {anonymous}::StopLive",
  // "{anonymous}::StopLive" and "StopLive".
  if (ulParen != std::string::npos) sName.erase(ulParen);
  const size_t ulSpace = sName.rfind(' ');
  if (ulSpace != std::string::npos) sName.erase(0, ulSpace + 1);
  const size_t ulScope = sName.rfind("::");
  if (ulScope != std::string::npos) sName.erase(0, ulScope + 2);
  return sName;
}

/* Logs one call and tells whether it is to fail. */
bool LogCall(const char *szOp, const tKernelSite &tSite) {
  tFaultState &tState = State();
  std::lock_guard<std::mutex> tGuard(tState.tLock);
  // Numbering starts at 1. Counting, matching and logging share one lock, so log order agrees with
  // the numbers when threads call at once.
  const uint32_t ulNth = ++tState.mapCalls[szOp];
  bool bFail = false;
  // One operation can have several armed occurrences: with 2 and 5 armed, only its second and
  // fifth calls fail. An occurrence already passed does not fire before the next reset.
  const auto [itFirst, itLast] = tState.mapFail.equal_range(szOp);
  for (auto it = itFirst; it != itLast; ++it) bFail = bFail || it->second == ulNth;
  tState.atLog.push_back(tKernelCallRecord{szOp, BareName(tSite.szFunction), tSite.ulLine, bFail});
  return bFail;
}

HANDLE FakeCreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState, const char *szName,
                     tKernelSite tSite) {
  // LogCall has released the mutex when it returns; the mutex is not recursive, so taking it again
  // below depends on that.
  if (LogCall("CreateEventA", tSite)) return nullptr;
  const HANDLE hEvent = CreateEventA(pAttributes, bManualReset, bInitialState, szName);
  if (hEvent != nullptr) {
    std::lock_guard<std::mutex> tGuard(State().tLock);
    State().ahOpen.insert(hEvent);
  }
  return hEvent;
}

BOOL FakeResetEvent(HANDLE hEvent, tKernelSite tSite) { return LogCall("ResetEvent", tSite) ? FALSE : ResetEvent(hEvent); }

BOOL FakeSetEvent(HANDLE hEvent, tKernelSite tSite) { return LogCall("SetEvent", tSite) ? FALSE : SetEvent(hEvent); }

DWORD FakeWaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds, tKernelSite tSite) {
  // The real wait runs without the mutex, so a blocked thread does not keep others from logging,
  // or from setting the event it waits for.
  return LogCall("WaitForSingleObject", tSite) ? WAIT_FAILED : WaitForSingleObject(hHandle, dwMilliseconds);
}

BOOL FakeCloseHandle(HANDLE hObject, tKernelSite tSite) {
  tFaultState &tState = State();
  if (LogCall("CloseHandle", tSite)) {
    // The kernel object stays, as after a close that really failed; it is
    // closed at the next reset so that tests do not pile events up.
    std::lock_guard<std::mutex> tGuard(tState.tLock);
    // The handle also stays in ahOpen, so KernelEventsOpen still counts it.
    tState.ahRefused.push_back(hObject);
    return FALSE;
  }
  const BOOL bClosed = CloseHandle(hObject);
  if (bClosed) {
    std::lock_guard<std::mutex> tGuard(tState.tLock);
    tState.ahOpen.erase(hObject);
  }
  return bClosed;
}

void CloseRefused() {
  tFaultState &tState = State();
  std::lock_guard<std::mutex> tGuard(tState.tLock);
  for (HANDLE hEvent : tState.ahRefused) {
    // Calls the kernel directly and not through the table, so this close is neither logged nor
    // made to fail.
    CloseHandle(hEvent);
    tState.ahOpen.erase(hEvent);
  }
  tState.ahRefused.clear();
}

}  // namespace

void KernelFaultsReset() {
  // Must stay outside the block below, because it takes the same mutex itself.
  CloseRefused();
  {
    tFaultState &tState = State();
    std::lock_guard<std::mutex> tGuard(tState.tLock);
    tState.atLog.clear();
    tState.mapCalls.clear();
    tState.mapFail.clear();
  }
  g_tKernelCalls.pfnCreateEventA.store(&FakeCreateEventA);
  g_tKernelCalls.pfnResetEvent.store(&FakeResetEvent);
  g_tKernelCalls.pfnSetEvent.store(&FakeSetEvent);
  g_tKernelCalls.pfnWaitForSingleObject.store(&FakeWaitForSingleObject);
  g_tKernelCalls.pfnCloseHandle.store(&FakeCloseHandle);
}

void KernelFaultsRemove() {
  // The table is restored first, so that later library calls no longer add to the state being
  // emptied.
  KernelCallsRestoreDefaults();
  CloseRefused();
  std::lock_guard<std::mutex> tGuard(State().tLock);
  // Only forgets the handles; events still open here are not closed.
  State().ahOpen.clear();
}

void KernelFaultsFailNth(const std::string &sOp, uint32_t ulNth) {
  std::lock_guard<std::mutex> tGuard(State().tLock);
  State().mapFail.emplace(sOp, ulNth);
}

uint32_t KernelCallCount() {
  std::lock_guard<std::mutex> tGuard(State().tLock);
  return static_cast<uint32_t>(State().atLog.size());
}

std::vector<tKernelCallRecord> KernelCalls(uint32_t ulFrom, uint32_t ulTo) {
  std::lock_guard<std::mutex> tGuard(State().tLock);
  const std::vector<tKernelCallRecord> &atLog = State().atLog;
  // Indices count from 0 and ulTo is exclusive. With five calls logged, (3, 100) gives records 3
  // and 4, and (5, 9) gives none.
  if (ulTo > atLog.size()) ulTo = static_cast<uint32_t>(atLog.size());
  if (ulFrom >= ulTo) return {};
  return std::vector<tKernelCallRecord>(atLog.begin() + ulFrom, atLog.begin() + ulTo);
}

int32_t KernelEventsOpen() {
  std::lock_guard<std::mutex> tGuard(State().tLock);
  return static_cast<int32_t>(State().ahOpen.size());
}

uint32_t KernelRefusedCloses() {
  std::lock_guard<std::mutex> tGuard(State().tLock);
  return static_cast<uint32_t>(State().ahRefused.size());
}
