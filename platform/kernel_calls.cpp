/* The table of kernel calls and its defaults: thin functions of our own
 * around the services of win32_services.h.  Being ours, their addresses are
 * constants, so the table is filled before any code runs, on Windows too,
 * where the services themselves are reached through the import table. */
#include "kernel_calls.h"

namespace {

// Forwards each kernel call to its service and drops the trailing call-site argument, which is
// there for replacements to read. Callers arrive through the inline Kernel functions of
// kernel_calls.h, which load an entry of g_tKernelCalls and call whatever it holds at that moment.
// The table starts with the functions below; a test may store its own over them, and
// KernelCallsRestoreDefaults stores these back.
HANDLE CallCreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState, const char *szName,
                        tKernelSite) {
  return CreateEventA(pAttributes, bManualReset, bInitialState, szName);
}
BOOL CallResetEvent(HANDLE hEvent, tKernelSite) { return ResetEvent(hEvent); }
BOOL CallSetEvent(HANDLE hEvent, tKernelSite) { return SetEvent(hEvent); }
DWORD CallWaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds, tKernelSite) {
  return WaitForSingleObject(hHandle, dwMilliseconds);
}
BOOL CallCloseHandle(HANDLE hObject, tKernelSite) { return CloseHandle(hObject); }
void CallSleep(DWORD dwMilliseconds, tKernelSite) { Sleep(dwMilliseconds); }
BOOL CallSwitchToThread(tKernelSite) { return SwitchToThread(); }
BOOL CallQueryPerformanceFrequency(LARGE_INTEGER *pFrequency, tKernelSite) { return QueryPerformanceFrequency(pFrequency); }
BOOL CallQueryPerformanceCounter(LARGE_INTEGER *pCount, tKernelSite) { return QueryPerformanceCounter(pCount); }
HANDLE CallFileOpenAppend(const char *szPath, tKernelSite) { return FieldFileOpenAppend(szPath); }
// FALSE can come after part of the data has reached the file, so writing the whole buffer again
// may repeat its beginning.
BOOL CallFileWrite(HANDLE hFile, const void *pData, DWORD dwBytes, tKernelSite) {
  return FieldFileWrite(hFile, pData, dwBytes);
}
BOOL CallFileClose(HANDLE hFile, tKernelSite) { return FieldFileClose(hFile); }
BOOL CallFileReplace(const char *szFrom, const char *szTo, tKernelSite) { return FieldFileReplace(szFrom, szTo); }
void CallDebuggerWrite(const char *szText, tKernelSite) { FieldDebuggerWrite(szText); }
DWORD CallCurrentThreadId(tKernelSite) { return FieldCurrentThreadId(); }
void CallLocalTime(tWallClock *ptTime, tKernelSite) { FieldLocalTime(ptTime); }
size_t CallLibraryFolder(char *szFolder, size_t ulSize, tKernelSite) { return FieldLibraryFolder(szFolder, ulSize); }

}  // namespace

// Filled by position, so the order must match tKernelCalls. Entries of one type, such as the
// reset, set and close functions, could be swapped without a compile error. constinit rejects an
// initialiser that would have to run at start-up.
constinit tKernelCalls g_tKernelCalls = {
    &CallCreateEventA, &CallResetEvent, &CallSetEvent,       &CallWaitForSingleObject,       &CallCloseHandle,
    &CallSleep,        &CallSwitchToThread, &CallQueryPerformanceFrequency, &CallQueryPerformanceCounter,
    &CallFileOpenAppend, &CallFileWrite, &CallFileClose, &CallFileReplace,
    &CallDebuggerWrite, &CallCurrentThreadId, &CallLocalTime, &CallLibraryFolder,
};

// Each store is atomic but the set is not: a thread calling meanwhile may meet some defaults and
// some replacements. A call already inside a replacement carries on there after this returns. A
// new table entry needs its own store here.
void KernelCallsRestoreDefaults(void) {
  // Release pairs with the acquire load in KernelCreateEventA, as it does for each entry below.
  g_tKernelCalls.pfnCreateEventA.store(&CallCreateEventA, std::memory_order_release);
  g_tKernelCalls.pfnResetEvent.store(&CallResetEvent, std::memory_order_release);
  g_tKernelCalls.pfnSetEvent.store(&CallSetEvent, std::memory_order_release);
  g_tKernelCalls.pfnWaitForSingleObject.store(&CallWaitForSingleObject, std::memory_order_release);
  g_tKernelCalls.pfnCloseHandle.store(&CallCloseHandle, std::memory_order_release);
  g_tKernelCalls.pfnSleep.store(&CallSleep, std::memory_order_release);
  g_tKernelCalls.pfnSwitchToThread.store(&CallSwitchToThread, std::memory_order_release);
  g_tKernelCalls.pfnQueryPerformanceFrequency.store(&CallQueryPerformanceFrequency, std::memory_order_release);
  g_tKernelCalls.pfnQueryPerformanceCounter.store(&CallQueryPerformanceCounter, std::memory_order_release);
  g_tKernelCalls.pfnFileOpenAppend.store(&CallFileOpenAppend, std::memory_order_release);
  g_tKernelCalls.pfnFileWrite.store(&CallFileWrite, std::memory_order_release);
  g_tKernelCalls.pfnFileClose.store(&CallFileClose, std::memory_order_release);
  g_tKernelCalls.pfnFileReplace.store(&CallFileReplace, std::memory_order_release);
  g_tKernelCalls.pfnDebuggerWrite.store(&CallDebuggerWrite, std::memory_order_release);
  g_tKernelCalls.pfnCurrentThreadId.store(&CallCurrentThreadId, std::memory_order_release);
  g_tKernelCalls.pfnLocalTime.store(&CallLocalTime, std::memory_order_release);
  g_tKernelCalls.pfnLibraryFolder.store(&CallLibraryFolder, std::memory_order_release);
}
