/* The kernel services behind the library's field diagnostics: an append-only
 * log or trace file, the debugger's output, the calling thread's id, the
 * local wall-clock time and the folder the library was loaded from.
 *
 * Each is a small function of our own rather than the Win32 call itself,
 * because the Win32 calls take more flags than the library ever passes; the
 * Windows file (platform/win32/field_services.cpp) makes them of
 * CreateFileA, WriteFile, MoveFileExA, OutputDebugStringA,
 * GetCurrentThreadId, GetLocalTime and GetModuleFileNameA, the stand-in
 * (platform/posix/field_services.cpp) of open, write, rename, standard
 * error, gettid, localtime_r and dladdr.  The library reaches them only
 * through the table of kernel calls (kernel_calls.h).
 */
#ifndef FENNICK_PLATFORM_FIELD_SERVICES_H
#define FENNICK_PLATFORM_FIELD_SERVICES_H

#include <stddef.h>
#include <stdint.h>

#include "win32_services.h"

/* A local wall-clock time, to the millisecond. */
struct tWallClock {
  uint16_t nYear;         /* four digits */
  uint16_t nMonth;        /* 1..12 */
  uint16_t nDay;          /* 1..31 */
  uint16_t nHour;         /* 0..23 */
  uint16_t nMinute;       /* 0..59 */
  uint16_t nSecond;       /* 0..59 (60 in a leap second) */
  uint16_t nMillisecond;  /* 0..999 */
};

/* Opens szPath for writing at its end, creating it when it is missing, so
 * that others may read it (and write it) meanwhile.  NULL when it cannot be
 * opened. */
HANDLE FieldFileOpenAppend(const char *szPath);

/* Writes all dwBytes bytes at the end of the file; FALSE when not all of
 * them could be written. */
BOOL FieldFileWrite(HANDLE hFile, const void *pData, DWORD dwBytes);

/* Closes a file FieldFileOpenAppend opened; FALSE for one that is not open. */
BOOL FieldFileClose(HANDLE hFile);

/* Renames szFrom to szTo, replacing a file of that name; FALSE on failure. */
BOOL FieldFileReplace(const char *szFrom, const char *szTo);

/* Hands a NUL-terminated text to the debugger: OutputDebugStringA on
 * Windows, standard error elsewhere. */
void FieldDebuggerWrite(const char *szText);

/* The calling thread's id, as the system's tools show it. */
DWORD FieldCurrentThreadId(void);

/* The local time now. */
void FieldLocalTime(tWallClock *ptTime);

/* Writes into szFolder the folder the library was loaded from, ending in
 * its separator, and returns its length; 0 (with "" written) when it is
 * not known or does not fit ulSize bytes. */
size_t FieldLibraryFolder(char *szFolder, size_t ulSize);

#endif
