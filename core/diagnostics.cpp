/* The sink for printed lines: vprintf, and the flush that follows it. */
#include "diagnostics.h"

#include <stdarg.h>
#include <stdio.h>

void PrintLine(const char *szFormat, ...) {
  va_list tArgs;
  va_start(tArgs, szFormat);
  vprintf(szFormat, tArgs);
  va_end(tArgs);
  fflush(stdout);
}

void PrintLineUnflushed(const char *szFormat, ...) {
  va_list tArgs;
  va_start(tArgs, szFormat);
  vprintf(szFormat, tArgs);
  va_end(tArgs);
}
