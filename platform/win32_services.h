/* The Win32 kernel services the library uses, and nothing more.
 *
 * On Windows these are the real ones from <windows.h>.  Elsewhere they are a
 * stand-in of our own (platform/posix/) with the same names, argument types
 * and meaning: sequentially consistent interlocked operations on 32-bit
 * words, a monotonic performance counter, and manual-reset events built on
 * an atomic state word with a futex wait, timed on a monotonic clock.
 * Only platform/ knows which system it is on.
 */
#ifndef FENNICK_PLATFORM_WIN32_SERVICES_H
#define FENNICK_PLATFORM_WIN32_SERVICES_H

#if defined(_WIN32)

#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <windows.h>

#else

#  include <stdint.h>

#  ifdef __cplusplus
extern "C" {
#  endif

typedef int32_t LONG;
typedef uint32_t DWORD;
typedef int BOOL;
typedef void *HANDLE;
typedef union _LARGE_INTEGER {
  struct {
    uint32_t LowPart;
    int32_t HighPart;
  } u;
  int64_t QuadPart;
} LARGE_INTEGER;
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;

#  define TRUE 1
#  define FALSE 0
#  define INFINITE 0xFFFFFFFFu
#  define WAIT_OBJECT_0 0x00000000u
#  define WAIT_TIMEOUT 0x00000102u
#  define WAIT_FAILED 0xFFFFFFFFu

BOOL SwitchToThread(void);
void Sleep(DWORD dwMilliseconds);

BOOL QueryPerformanceFrequency(LARGE_INTEGER *pFrequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *pCount);

HANDLE CreateEventA(SECURITY_ATTRIBUTES *pAttributes, BOOL bManualReset, BOOL bInitialState, const char *szName);
BOOL ResetEvent(HANDLE hEvent);
BOOL SetEvent(HANDLE hEvent);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL CloseHandle(HANDLE hObject);

#  ifdef __cplusplus
}
#  endif

#  include "posix/interlocked.h"

#endif /* _WIN32 */

#endif /* FENNICK_PLATFORM_WIN32_SERVICES_H */
