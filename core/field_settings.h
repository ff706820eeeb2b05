/* The field-diagnostics settings: where printed lines go, and the trace of
 * the camera library.
 *
 * They come from "key = value" lines of the file fennick.cfg in the folder
 * the library was loaded from, and then from the environment, which wins:
 *
 *   log = stdout | stderr | debugger | file:PATH      FENNICK_LOG
 *   trace = PATH                                      FENNICK_TRACE
 *   trace_limit = BYTES[K|M|G]                        FENNICK_TRACE_LIMIT
 *
 * '#' starts a comment, keys are lower case, blanks around keys and values
 * do not count.  The settings are only read here; what a value means and
 * whether it can be used is for the print sink and the trace to decide. */
#ifndef FENNICK_CORE_FIELD_SETTINGS_H
#define FENNICK_CORE_FIELD_SETTINGS_H

#include <stddef.h>

#define FENNICK_SETTINGS_FILE "fennick.cfg"
#define FENNICK_LOG_ENV "FENNICK_LOG"
#define FENNICK_TRACE_ENV "FENNICK_TRACE"
#define FENNICK_TRACE_LIMIT_ENV "FENNICK_TRACE_LIMIT"

constexpr size_t kulFieldTextSize = 512;  // bytes of a setting's value or source, with its NUL

/* One setting as found: its value and where it came from. */
struct tFieldSetting {
  bool bSet;                        /* a value was found */
  char szValue[kulFieldTextSize];   /* the value, blanks trimmed */
  char szSource[kulFieldTextSize];  /* the file's path, or the variable's name */
};

struct tFieldSettings {
  tFieldSetting tLog;         /* "log" */
  tFieldSetting tTrace;       /* "trace" */
  tFieldSetting tTraceLimit;  /* "trace_limit" */
  bool bFileUnreadable;       /* fennick.cfg is there but could not be read */
  char szBadLine[kulFieldTextSize];  /* the first line of the file that is no known setting, "" if none */
  char szFilePath[kulFieldTextSize]; /* the settings file's path, "" when its folder is not known */
};

/* Reads the settings file beside the library, then the environment. */
void ReadFieldSettings(tFieldSettings *ptSettings);

#endif
