/* Stand-in of the kernel services behind the field diagnostics
 * (field_services.h): files through open and write, the debugger's output
 * on standard error, the thread id of gettid, local time of localtime_r and
 * the library's folder from dladdr. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "field_services.h"

namespace {

constexpr int kiCreateMode = 0644;  // rw-r--r--, as a log file is made
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr int kiYearBase = 1900;    // struct tm counts years from here
constexpr int kiMonthBase = 1;      // and months from 0
constexpr int kiStandardError = 2;

/* A file handle is its descriptor plus one, so that descriptor 0 is not
 * the NULL that means failure. */
HANDLE HandleOfDescriptor(int iFd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(iFd) + 1); }
int DescriptorOfHandle(HANDLE hFile) { return static_cast<int>(reinterpret_cast<intptr_t>(hFile) - 1); }

/* Writes all of the bytes, going on after a short write or a signal. */
bool WriteAll(int iFd, const char *pcData, size_t ulBytes) {
  while (ulBytes > 0) {
    const ssize_t lWritten = write(iFd, pcData, ulBytes);
    if (lWritten < 0 && errno == EINTR) continue;
    if (lWritten <= 0) return false;
    pcData += lWritten;
    ulBytes -= static_cast<size_t>(lWritten);
  }
  return true;
}

}  // namespace

HANDLE FieldFileOpenAppend(const char *szPath) {
  if (szPath == nullptr) return nullptr;
  const int iFd = open(szPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kiCreateMode);
  return iFd < 0 ? nullptr : HandleOfDescriptor(iFd);
}

BOOL FieldFileWrite(HANDLE hFile, const void *pData, DWORD dwBytes) {
  if (hFile == nullptr) return FALSE;
  return WriteAll(DescriptorOfHandle(hFile), static_cast<const char *>(pData), dwBytes) ? TRUE : FALSE;
}

BOOL FieldFileClose(HANDLE hFile) {
  if (hFile == nullptr) return FALSE;
  return close(DescriptorOfHandle(hFile)) == 0 ? TRUE : FALSE;
}

BOOL FieldFileReplace(const char *szFrom, const char *szTo) { return rename(szFrom, szTo) == 0 ? TRUE : FALSE; }

void FieldDebuggerWrite(const char *szText) { WriteAll(kiStandardError, szText, strlen(szText)); }

DWORD FieldCurrentThreadId(void) { return static_cast<DWORD>(syscall(SYS_gettid)); }

void FieldLocalTime(tWallClock *ptTime) {
  struct timespec tNow{};
  clock_gettime(CLOCK_REALTIME, &tNow);
  struct tm tLocal{};
  localtime_r(&tNow.tv_sec, &tLocal);
  ptTime->nYear = static_cast<uint16_t>(tLocal.tm_year + kiYearBase);
  ptTime->nMonth = static_cast<uint16_t>(tLocal.tm_mon + kiMonthBase);
  ptTime->nDay = static_cast<uint16_t>(tLocal.tm_mday);
  ptTime->nHour = static_cast<uint16_t>(tLocal.tm_hour);
  ptTime->nMinute = static_cast<uint16_t>(tLocal.tm_min);
  ptTime->nSecond = static_cast<uint16_t>(tLocal.tm_sec);
  ptTime->nMillisecond = static_cast<uint16_t>(tNow.tv_nsec / kNanosecondsPerMillisecond);
}

size_t FieldLibraryFolder(char *szFolder, size_t ulSize) {
  if (ulSize == 0) return 0;
  szFolder[0] = '\0';
  Dl_info tInfo{};
  // Any function of the library names the file it was loaded from.
  if (dladdr(reinterpret_cast<void *>(&FieldLibraryFolder), &tInfo) == 0 || tInfo.dli_fname == nullptr) return 0;
  const char *pcSlash = strrchr(tInfo.dli_fname, '/');
  // A bare name was found through the search path, whose folder dladdr does not give.
  if (pcSlash == nullptr) return 0;
  const size_t ulLength = static_cast<size_t>(pcSlash - tInfo.dli_fname) + 1u;
  if (ulLength >= ulSize) return 0;
  memcpy(szFolder, tInfo.dli_fname, ulLength);
  szFolder[ulLength] = '\0';
  return ulLength;
}
