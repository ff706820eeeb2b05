/* The one sink of the backend's messages: every line goes to standard
 * error with the backend's prefix, whole and flushed, one line at a time
 * also when several cameras' threads write at once. */
#include "arv_trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <mutex>

namespace {

constexpr char kszPrefix[] = "fennick-aravis: ";
constexpr size_t kulLineSize = 1024;
constexpr const char *kaszOffValues[] = {"", "0", "off", "no", "false"};

std::mutex &SinkMutex() {
  // Never destroyed: delivery threads may still write while the process
  // exits.
  static std::mutex *s_ptMutex = new std::mutex();
  return *s_ptMutex;
}

void PrintLine(const char *szFormat, va_list args) {
  char szLine[kulLineSize];
  vsnprintf(szLine, sizeof(szLine), szFormat, args);
  std::lock_guard<std::mutex> lk(SinkMutex());
  fprintf(stderr, "%s%s\n", kszPrefix, szLine);
  fflush(stderr);
}

}  // namespace

bool ArvTraceOn() {
  const char *szValue = getenv(FENNICK_ARAVIS_ENV_TRACE);
  if (szValue == nullptr) return false;
  for (const char *szOff : kaszOffValues) {
    if (g_ascii_strcasecmp(szValue, szOff) == 0) return false;
  }
  return true;
}

void ArvTrace(const char *szFormat, ...) {
  if (!ArvTraceOn()) return;
  va_list args;
  va_start(args, szFormat);
  PrintLine(szFormat, args);
  va_end(args);
}

void ArvNotice(const char *szFormat, ...) {
  va_list args;
  va_start(args, szFormat);
  PrintLine(szFormat, args);
  va_end(args);
}
