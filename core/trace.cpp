/* The trace file: opening it, writing its lines one whole line per write,
 * rotating it past its size limit, and turning it off when a write fails
 * (trace.h has the line format). */
#include "trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "diagnostics.h"
#include "fennick_version.h"
#include "kernel_calls.h"
#include "locks.h"

std::atomic<int32_t> g_bTraceOn{0};

namespace {

constexpr size_t kulLineSize = 1024;         // bytes of one trace line; longer ones are cut
constexpr size_t kulPathSize = 520;          // bytes of the trace file's path and its ".1" name
constexpr char kszRotatedSuffix[] = ".1";
constexpr int32_t kiFormatVersion = 1;
constexpr uint64_t kullKilo = 1024;
constexpr char kcFirstPrintable = '!';       // printable ASCII without the blank
constexpr char kcLastPrintable = '~';
constexpr char kszEscaped[] = "%=";          // printable, but escaped all the same

struct tTraceFile {
  std::mutex tLock;            /* held for each line's write and for a rotation */
  HANDLE hFile;                /* the open trace file, null when off */
  uint64_t ullWritten;         /* bytes in the current file */
  uint64_t ullLimit;           /* bytes after which it is rotated */
  std::atomic<double> dOriginUs; /* _MicroClock at the opening; read without the lock by TraceNow */
  char szPath[kulPathSize];    /* the file's path */
  char szRotated[kulPathSize]; /* the path with ".1" */
};

tTraceFile s_tTrace;

thread_local DWORD t_dwThreadId = 0;

DWORD ThreadId(void) {
  if (t_dwThreadId == 0) t_dwThreadId = KernelCurrentThreadId();
  return t_dwThreadId;
}

/* Writes the first line of a trace file; the lock is held. */
bool WriteHeader(void) {
  tWallClock tNow{};
  KernelLocalTime(&tNow);
  char szLine[kulLineSize];
  const int iLength = snprintf(szLine, sizeof(szLine),
                               "# fennick-trace %d opened=%04u-%02u-%02uT%02u:%02u:%02u.%03u limit=%llu version=%s\n",
                               kiFormatVersion, tNow.nYear, tNow.nMonth, tNow.nDay, tNow.nHour, tNow.nMinute,
                               tNow.nSecond, tNow.nMillisecond, static_cast<unsigned long long>(s_tTrace.ullLimit),
                               FENNICK_VERSION_STRING);
  if (!KernelFileWrite(s_tTrace.hFile, szLine, static_cast<DWORD>(iLength))) return false;
  s_tTrace.ullWritten = static_cast<uint64_t>(iLength);
  return true;
}

/* Moves the full file to its ".1" name and begins a new one; the lock is
 * held.  False when the new file cannot be begun. */
bool Rotate(void) {
  KernelFileClose(s_tTrace.hFile);
  // A rename that fails leaves the old file in place; the new lines are
  // appended to it rather than lost.
  KernelFileReplace(s_tTrace.szPath, s_tTrace.szRotated);
  s_tTrace.hFile = KernelFileOpenAppend(s_tTrace.szPath);
  return s_tTrace.hFile != nullptr && WriteHeader();
}

/* Closes the file after a failure; the lock is held.  The line that says so
 * is printed by the caller, once the lock is no longer held. */
void CloseAfterFailure(void) {
  g_bTraceOn.store(0, std::memory_order_relaxed);
  if (s_tTrace.hFile != nullptr) KernelFileClose(s_tTrace.hFile);
  s_tTrace.hFile = nullptr;
}

}  // namespace

bool StartTrace(const char *szPath, uint64_t ullLimit) {
  std::lock_guard<std::mutex> tGuard(s_tTrace.tLock);
  if (snprintf(s_tTrace.szPath, sizeof(s_tTrace.szPath), "%s", szPath) >= static_cast<int>(kulPathSize) - 2 ||
      snprintf(s_tTrace.szRotated, sizeof(s_tTrace.szRotated), "%s%s", szPath, kszRotatedSuffix) >=
          static_cast<int>(kulPathSize)) {
    return false;
  }
  s_tTrace.hFile = KernelFileOpenAppend(szPath);
  if (s_tTrace.hFile == nullptr) return false;
  s_tTrace.ullLimit = ullLimit;
  s_tTrace.dOriginUs.store(_MicroClock(), std::memory_order_relaxed);
  if (!WriteHeader()) {
    CloseAfterFailure();
    return false;
  }
  g_bTraceOn.store(1, std::memory_order_relaxed);
  return true;
}

void StopTrace(void) {
  std::lock_guard<std::mutex> tGuard(s_tTrace.tLock);
  CloseAfterFailure();
}

bool ParseTraceLimit(const char *szText, uint64_t *pullLimit) {
  char *pcEnd = nullptr;
  if (szText[0] < '0' || szText[0] > '9') return false;
  uint64_t ullValue = strtoull(szText, &pcEnd, 10);
  uint64_t ullUnit = 1;
  if (*pcEnd == 'K' || *pcEnd == 'k') ullUnit = kullKilo;
  if (*pcEnd == 'M' || *pcEnd == 'm') ullUnit = kullKilo * kullKilo;
  if (*pcEnd == 'G' || *pcEnd == 'g') ullUnit = kullKilo * kullKilo * kullKilo;
  if (ullUnit != 1) ++pcEnd;
  if (*pcEnd != '\0' || ullValue > UINT64_MAX / ullUnit) return false;
  ullValue *= ullUnit;
  if (ullValue < kullTraceMinLimit) return false;
  *pullLimit = ullValue;
  return true;
}

int64_t TraceNow(void) {
  return static_cast<int64_t>(_MicroClock() - s_tTrace.dOriginUs.load(std::memory_order_relaxed));
}

void TraceLine(int64_t llStartUs, const char *szFormat, ...) {
  char szLine[kulLineSize];
  int iLength = snprintf(szLine, sizeof(szLine), "%lld %lu ", static_cast<long long>(llStartUs),
                         static_cast<unsigned long>(ThreadId()));
  va_list tArgs;
  va_start(tArgs, szFormat);
  const int iText = vsnprintf(szLine + iLength, sizeof(szLine) - static_cast<size_t>(iLength) - 1u, szFormat, tArgs);
  va_end(tArgs);
  // A line cut short still ends where a reader expects it to.
  iLength += iText < 0 ? 0 : (iText < static_cast<int>(sizeof(szLine)) - iLength - 1 ? iText
                                                                                      : static_cast<int>(sizeof(szLine)) - iLength - 2);
  szLine[iLength++] = '\n';

  bool bFailed = false;
  char szPath[kulPathSize];
  {
    std::lock_guard<std::mutex> tGuard(s_tTrace.tLock);
    if (s_tTrace.hFile == nullptr) return;
    if (s_tTrace.ullWritten + static_cast<uint64_t>(iLength) > s_tTrace.ullLimit && !Rotate()) {
      bFailed = true;
    } else if (!KernelFileWrite(s_tTrace.hFile, szLine, static_cast<DWORD>(iLength))) {
      bFailed = true;
    } else {
      s_tTrace.ullWritten += static_cast<uint64_t>(iLength);
    }
    if (bFailed) {
      CloseAfterFailure();
      memcpy(szPath, s_tTrace.szPath, sizeof(szPath));
    }
  }
  if (bFailed) PrintLine("Fennick: the trace could not be written to %s; the trace is off\n", szPath);
}

const char *TraceText(const char *szText, size_t ulMax, char *szOut) {
  static constexpr char kszHex[] = "0123456789ABCDEF";
  size_t ulOut = 0;
  for (size_t i = 0; i < ulMax && szText[i] != '\0' && ulOut + 4u < kulTraceTextSize; ++i) {
    const char c = szText[i];
    if (c >= kcFirstPrintable && c <= kcLastPrintable && strchr(kszEscaped, c) == nullptr) {
      szOut[ulOut++] = c;
    } else {
      const unsigned char uc = static_cast<unsigned char>(c);
      szOut[ulOut++] = '%';
      szOut[ulOut++] = kszHex[uc >> 4];
      szOut[ulOut++] = kszHex[uc & 0xFu];
    }
  }
  szOut[ulOut] = '\0';
  return szOut;
}
