/* The one seam between the library and the kernel services it calls.
 *
 * Every kernel call the library makes goes through this table of function
 * pointers, in the Windows build and on the Linux stand-in alike, so that a
 * test can put its own function in place of any of them: to make the n-th
 * CreateEventA fail, a wait answer WAIT_FAILED, or the performance counter
 * stop, and then check what the library does.  The pattern is SQLite's
 * table of system calls in os_unix.c.  The defaults call the services of
 * win32_services.h.
 *
 * The interlocked operations are not in the table.  They are processor
 * instructions, not calls into the kernel (compiler intrinsics on Windows),
 * they cannot fail, and the lock words' uncontended paths are one of them
 * each; an indirect call there would slow every lock for nothing a test
 * could use.
 *
 * The entries are atomic, so a test may replace one while threads of the
 * camera library call through it.  A replacement must be safe to call from
 * any thread.
 */
#ifndef FENNICK_PLATFORM_KERNEL_CALLS_H
#define FENNICK_PLATFORM_KERNEL_CALLS_H

#include <stdint.h>

#include <atomic>

#include "field_services.h"
#include "win32_services.h"

/* Every entry gets, last, the place in the library's code that made the
 * call, so that a test can tell one call site from another; the defaults
 * ignore it.  The compiler fills it in where a default argument asks for it
 * (std::source_location would do, but the clang of the fuzz build lacks
 * it). */
struct tKernelSite {
  const char *szFunction; /* the calling function's name */
  uint32_t ulLine;        /* the line of the call */

  static constexpr tKernelSite current(const char *szFunction = __builtin_FUNCTION(),
                                       uint32_t ulLine = __builtin_LINE()) {
    return tKernelSite{szFunction, ulLine};
  }
};

typedef HANDLE (*tCreateEventFn)(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState,
                                 const char *szName, tKernelSite tSite);
typedef BOOL (*tEventFn)(HANDLE hEvent, tKernelSite tSite);
typedef DWORD (*tWaitFn)(HANDLE hHandle, DWORD dwMilliseconds, tKernelSite tSite);
typedef void (*tSleepFn)(DWORD dwMilliseconds, tKernelSite tSite);
typedef BOOL (*tYieldFn)(tKernelSite tSite);
typedef BOOL (*tCounterFn)(LARGE_INTEGER *pValue, tKernelSite tSite);
typedef HANDLE (*tFileOpenFn)(const char *szPath, tKernelSite tSite);
typedef BOOL (*tFileWriteFn)(HANDLE hFile, const void *pData, DWORD dwBytes, tKernelSite tSite);
typedef BOOL (*tFileReplaceFn)(const char *szFrom, const char *szTo, tKernelSite tSite);
typedef void (*tDebuggerWriteFn)(const char *szText, tKernelSite tSite);
typedef DWORD (*tThreadIdFn)(tKernelSite tSite);
typedef void (*tLocalTimeFn)(tWallClock *ptTime, tKernelSite tSite);
typedef size_t (*tLibraryFolderFn)(char *szFolder, size_t ulSize, tKernelSite tSite);

struct tKernelCalls {
  std::atomic<tCreateEventFn> pfnCreateEventA;           /* NULL when no event could be made */
  std::atomic<tEventFn> pfnResetEvent;                   /* FALSE for a handle that is no event */
  std::atomic<tEventFn> pfnSetEvent;                     /* FALSE for a handle that is no event */
  std::atomic<tWaitFn> pfnWaitForSingleObject;           /* WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED */
  std::atomic<tEventFn> pfnCloseHandle;                  /* FALSE for a handle that is not open */
  std::atomic<tSleepFn> pfnSleep;                        /* cannot fail */
  std::atomic<tYieldFn> pfnSwitchToThread;               /* whether another thread ran; not a failure */
  std::atomic<tCounterFn> pfnQueryPerformanceFrequency;  /* FALSE: no counter */
  std::atomic<tCounterFn> pfnQueryPerformanceCounter;    /* FALSE: no reading */
  /* The field diagnostics' services (field_services.h). */
  std::atomic<tFileOpenFn> pfnFileOpenAppend;            /* NULL when the file cannot be opened */
  std::atomic<tFileWriteFn> pfnFileWrite;                /* FALSE when not every byte was written */
  std::atomic<tEventFn> pfnFileClose;                    /* FALSE for a file that is not open */
  std::atomic<tFileReplaceFn> pfnFileReplace;            /* FALSE when the rename failed */
  std::atomic<tDebuggerWriteFn> pfnDebuggerWrite;        /* cannot fail */
  std::atomic<tThreadIdFn> pfnCurrentThreadId;           /* cannot fail */
  std::atomic<tLocalTimeFn> pfnLocalTime;                /* cannot fail */
  std::atomic<tLibraryFolderFn> pfnLibraryFolder;        /* 0 when the folder is not known */
};

/* The table the library calls through. */
extern tKernelCalls g_tKernelCalls;

/* Puts every entry back to the kernel's own service. */
void KernelCallsRestoreDefaults(void);

/* The library's calls: each the service of the same name, through the
 * table, with the caller's place in the code. */
inline HANDLE KernelCreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState,
                                 const char *szName, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnCreateEventA.load(std::memory_order_acquire)(pAttributes, bManualReset, bInitialState,
                                                                        szName, tSite);
}
inline BOOL KernelResetEvent(HANDLE hEvent, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnResetEvent.load(std::memory_order_acquire)(hEvent, tSite);
}
inline BOOL KernelSetEvent(HANDLE hEvent, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnSetEvent.load(std::memory_order_acquire)(hEvent, tSite);
}
inline DWORD KernelWaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds,
                                       tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnWaitForSingleObject.load(std::memory_order_acquire)(hHandle, dwMilliseconds, tSite);
}
inline BOOL KernelCloseHandle(HANDLE hObject, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnCloseHandle.load(std::memory_order_acquire)(hObject, tSite);
}
inline void KernelSleep(DWORD dwMilliseconds, tKernelSite tSite = tKernelSite::current()) {
  g_tKernelCalls.pfnSleep.load(std::memory_order_acquire)(dwMilliseconds, tSite);
}
inline BOOL KernelSwitchToThread(tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnSwitchToThread.load(std::memory_order_acquire)(tSite);
}
inline BOOL KernelQueryPerformanceFrequency(LARGE_INTEGER *pFrequency, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnQueryPerformanceFrequency.load(std::memory_order_acquire)(pFrequency, tSite);
}
inline BOOL KernelQueryPerformanceCounter(LARGE_INTEGER *pCount, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnQueryPerformanceCounter.load(std::memory_order_acquire)(pCount, tSite);
}

inline HANDLE KernelFileOpenAppend(const char *szPath, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnFileOpenAppend.load(std::memory_order_acquire)(szPath, tSite);
}
inline BOOL KernelFileWrite(HANDLE hFile, const void *pData, DWORD dwBytes,
                            tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnFileWrite.load(std::memory_order_acquire)(hFile, pData, dwBytes, tSite);
}
inline BOOL KernelFileClose(HANDLE hFile, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnFileClose.load(std::memory_order_acquire)(hFile, tSite);
}
inline BOOL KernelFileReplace(const char *szFrom, const char *szTo, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnFileReplace.load(std::memory_order_acquire)(szFrom, szTo, tSite);
}
inline void KernelDebuggerWrite(const char *szText, tKernelSite tSite = tKernelSite::current()) {
  g_tKernelCalls.pfnDebuggerWrite.load(std::memory_order_acquire)(szText, tSite);
}
inline DWORD KernelCurrentThreadId(tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnCurrentThreadId.load(std::memory_order_acquire)(tSite);
}
inline void KernelLocalTime(tWallClock *ptTime, tKernelSite tSite = tKernelSite::current()) {
  g_tKernelCalls.pfnLocalTime.load(std::memory_order_acquire)(ptTime, tSite);
}
inline size_t KernelLibraryFolder(char *szFolder, size_t ulSize, tKernelSite tSite = tKernelSite::current()) {
  return g_tKernelCalls.pfnLibraryFolder.load(std::memory_order_acquire)(szFolder, ulSize, tSite);
}

#endif
