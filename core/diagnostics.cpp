/* The sink for printed lines, and the loading of the field-diagnostics
 * settings that choose where they go and whether the camera library is
 * traced.  Standard output is vprintf and the flush that follows it, as it
 * always was. */
#include "diagnostics.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "field_settings.h"
#include "kernel_calls.h"
#include "trace.h"

namespace {

enum eDestination : int32_t { kToStdout, kToStderr, kToDebugger, kToFile };
enum eLoadState : int32_t { kNotLoaded, kLoading, kLoaded };

constexpr char kszStdout[] = "stdout";
constexpr char kszStderr[] = "stderr";
constexpr char kszDebugger[] = "debugger";
constexpr char kszFilePrefix[] = "file:";
constexpr size_t kulLineSize = 4096;  // bytes of one formatted line; the longest we print is about 1.1 KiB
constexpr size_t kulStampSize = 64;   // "2027-01-02 20:12:24.123 [4294967295] " and its NUL, with room

std::atomic<int32_t> s_lLoadState{kNotLoaded};
int32_t s_lDestination = kToStdout;  // written once while loading, before s_lLoadState says loaded
HANDLE s_hLogFile = nullptr;

/* A line that says why a setting is not used: on standard output, always,
 * because the setting that would send it elsewhere is the one in doubt. */
void ReportSetting(const char *szKey, const tFieldSetting &tSetting, const char *szWhy, const char *szOutcome) {
  printf("Fennick: %s = \"%s\" (%s) cannot be used: %s; %s\n", szKey, tSetting.szValue, tSetting.szSource, szWhy,
         szOutcome);
  fflush(stdout);
}

constexpr char kszStaysOnStdout[] = "lines stay on standard output";

void ChooseDestination(const tFieldSetting &tLog) {
  s_lDestination = kToStdout;
  if (!tLog.bSet || strcmp(tLog.szValue, kszStdout) == 0) return;
  if (strcmp(tLog.szValue, kszStderr) == 0) {
    s_lDestination = kToStderr;
  } else if (strcmp(tLog.szValue, kszDebugger) == 0) {
    s_lDestination = kToDebugger;
  } else if (strncmp(tLog.szValue, kszFilePrefix, sizeof(kszFilePrefix) - 1u) == 0) {
    const char *szPath = tLog.szValue + sizeof(kszFilePrefix) - 1u;
    s_hLogFile = szPath[0] == '\0' ? nullptr : KernelFileOpenAppend(szPath);
    if (s_hLogFile == nullptr) {
      ReportSetting("log", tLog, "the file cannot be opened", kszStaysOnStdout);
      return;
    }
    s_lDestination = kToFile;
  } else {
    ReportSetting("log", tLog, "unknown value (stdout, stderr, debugger or file:PATH)", kszStaysOnStdout);
  }
}

void Load(void) {
  tFieldSettings tSettings;
  ReadFieldSettings(&tSettings);
  if (tSettings.bFileUnreadable) {
    printf("Fennick: %s cannot be read; its settings are not used\n", tSettings.szFilePath);
    fflush(stdout);
  }
  if (tSettings.szBadLine[0] != '\0') {
    printf("Fennick: \"%s\" (%s) cannot be used: no such setting (log, trace or trace_limit); it is ignored\n",
           tSettings.szBadLine, tSettings.szFilePath);
    fflush(stdout);
  }
  ChooseDestination(tSettings.tLog);
  uint64_t ullLimit = kullTraceDefaultLimit;
  if (tSettings.tTraceLimit.bSet && !ParseTraceLimit(tSettings.tTraceLimit.szValue, &ullLimit)) {
    ReportSetting("trace_limit", tSettings.tTraceLimit,
                  "not a size of at least 4096 bytes (a number, or one with K, M or G after it)",
                  "the trace keeps its limit of 64 MiB");
  }
  if (tSettings.tTrace.bSet && tSettings.tTrace.szValue[0] != '\0' &&
      !StartTrace(tSettings.tTrace.szValue, ullLimit)) {
    ReportSetting("trace", tSettings.tTrace, "the file cannot be opened", "no trace is written");
  }
}

bool Loaded(void) { return s_lLoadState.load(std::memory_order_acquire) == kLoaded; }

/* Writes a formatted text to the chosen destination other than standard
 * output.  In the file every line of it gets the local time and the thread
 * id in front, so that it can be lined up with the host's own log. */
void WriteElsewhere(const char *szFormat, va_list tArgs) {
  if (s_lDestination == kToStderr) {
    vfprintf(stderr, szFormat, tArgs);
    fflush(stderr);
    return;
  }
  char szText[kulLineSize];
  vsnprintf(szText, sizeof(szText), szFormat, tArgs);
  if (s_lDestination == kToDebugger) {
    KernelDebuggerWrite(szText);
    return;
  }
  tWallClock tNow{};
  KernelLocalTime(&tNow);
  char szStamp[kulStampSize];
  snprintf(szStamp, sizeof(szStamp), "%04u-%02u-%02u %02u:%02u:%02u.%03u [%lu] ", tNow.nYear, tNow.nMonth, tNow.nDay,
           tNow.nHour, tNow.nMinute, tNow.nSecond, tNow.nMillisecond,
           static_cast<unsigned long>(KernelCurrentThreadId()));
  char szOut[kulLineSize + kulLineSize / 2];
  size_t ulOut = 0;
  const size_t ulStamp = strlen(szStamp);
  bool bLineStart = true;
  for (const char *pc = szText; *pc != '\0' && ulOut + ulStamp + 2u < sizeof(szOut); ++pc) {
    if (bLineStart) {
      memcpy(szOut + ulOut, szStamp, ulStamp);
      ulOut += ulStamp;
    }
    szOut[ulOut++] = *pc;
    bLineStart = *pc == '\n';
  }
  // One write per line, so that lines of several threads do not mix.  A log
  // that cannot be written loses the line: printing must not fail the host.
  KernelFileWrite(s_hLogFile, szOut, static_cast<DWORD>(ulOut));
}

}  // namespace

void LoadDiagnostics(void) {
  if (Loaded()) return;
  int32_t lExpected = kNotLoaded;
  if (s_lLoadState.compare_exchange_strong(lExpected, kLoading, std::memory_order_acq_rel)) {
    Load();
    s_lLoadState.store(kLoaded, std::memory_order_release);
    return;
  }
  // Another thread is reading the settings; its lines and ours go where
  // they say.
  while (!Loaded()) KernelSwitchToThread();
}

void ReloadDiagnostics(void) {
  StopTrace();
  if (s_hLogFile != nullptr) KernelFileClose(s_hLogFile);
  s_hLogFile = nullptr;
  s_lDestination = kToStdout;
  s_lLoadState.store(kNotLoaded, std::memory_order_release);
  LoadDiagnostics();
}

void PrintLine(const char *szFormat, ...) {
  LoadDiagnostics();
  va_list tArgs;
  va_start(tArgs, szFormat);
  if (s_lDestination == kToStdout) {
    vprintf(szFormat, tArgs);
    fflush(stdout);
  } else {
    WriteElsewhere(szFormat, tArgs);
  }
  va_end(tArgs);
}

void PrintLineUnflushed(const char *szFormat, ...) {
  LoadDiagnostics();
  va_list tArgs;
  va_start(tArgs, szFormat);
  if (s_lDestination == kToStdout) {
    vprintf(szFormat, tArgs);
  } else {
    WriteElsewhere(szFormat, tArgs);
  }
  va_end(tArgs);
}
