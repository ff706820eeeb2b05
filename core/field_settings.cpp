/* Reading the field-diagnostics settings from fennick.cfg beside the library
 * and from the environment (field_settings.h).  Fixed buffers only: this runs
 * on the first printed line, where a failure to allocate could not be told. */
#include "field_settings.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kernel_calls.h"

namespace {

constexpr char kcComment = '#';
constexpr char kcAssign = '=';
constexpr char kszBlanks[] = " \t\r\n";

struct tKey {
  const char *szKey;  /* the key in the file */
  const char *szEnv;  /* the variable in the environment */
  tFieldSetting tFieldSettings::*ptmSetting;
};

constexpr tKey katKeys[] = {
    {"log", FENNICK_LOG_ENV, &tFieldSettings::tLog},
    {"trace", FENNICK_TRACE_ENV, &tFieldSettings::tTrace},
    {"trace_limit", FENNICK_TRACE_LIMIT_ENV, &tFieldSettings::tTraceLimit},
};

/* Copies a text into a fixed buffer, cut to fit. */
void CopyText(char *szDest, const char *szSource) { snprintf(szDest, kulFieldTextSize, "%s", szSource); }

/* The text between the first and last non-blank of [pcBegin, pcEnd). */
void Trimmed(const char *pcBegin, const char *pcEnd, char *szOut) {
  while (pcBegin < pcEnd && strchr(kszBlanks, *pcBegin) != nullptr) ++pcBegin;
  while (pcEnd > pcBegin && strchr(kszBlanks, pcEnd[-1]) != nullptr) --pcEnd;
  const size_t ulLength = static_cast<size_t>(pcEnd - pcBegin) < kulFieldTextSize - 1u
                              ? static_cast<size_t>(pcEnd - pcBegin)
                              : kulFieldTextSize - 1u;
  memcpy(szOut, pcBegin, ulLength);
  szOut[ulLength] = '\0';
}

void Store(tFieldSetting *ptSetting, const char *szValue, const char *szSource) {
  ptSetting->bSet = true;
  CopyText(ptSetting->szValue, szValue);
  CopyText(ptSetting->szSource, szSource);
}

/* One line of the file: a known key sets its setting; anything else but a
 * blank or comment line is kept as the file's first bad line. */
void ReadLine(char *szLine, tFieldSettings *ptSettings) {
  char *pcComment = strchr(szLine, kcComment);
  if (pcComment != nullptr) *pcComment = '\0';
  char szKey[kulFieldTextSize];
  char szValue[kulFieldTextSize];
  const char *pcAssign = strchr(szLine, kcAssign);
  if (pcAssign == nullptr) {
    Trimmed(szLine, szLine + strlen(szLine), szKey);
    if (szKey[0] != '\0' && ptSettings->szBadLine[0] == '\0') CopyText(ptSettings->szBadLine, szKey);
    return;
  }
  Trimmed(szLine, pcAssign, szKey);
  Trimmed(pcAssign + 1, pcAssign + strlen(pcAssign), szValue);
  for (const tKey &tKeyEntry : katKeys) {
    if (strcmp(szKey, tKeyEntry.szKey) == 0) {
      Store(&(ptSettings->*tKeyEntry.ptmSetting), szValue, ptSettings->szFilePath);
      return;
    }
  }
  if (ptSettings->szBadLine[0] == '\0') CopyText(ptSettings->szBadLine, szKey);
}

void ReadSettingsFile(tFieldSettings *ptSettings) {
  char szFolder[kulFieldTextSize];
  if (KernelLibraryFolder(szFolder, sizeof(szFolder)) == 0) return;
  if (snprintf(ptSettings->szFilePath, kulFieldTextSize, "%s%s", szFolder, FENNICK_SETTINGS_FILE) >=
      static_cast<int>(kulFieldTextSize)) {
    ptSettings->szFilePath[0] = '\0';
    return;
  }
  FILE *pFile = fopen(ptSettings->szFilePath, "r");
  // No file is the usual case, and no error.
  if (pFile == nullptr) return;
  char szLine[kulFieldTextSize];
  while (fgets(szLine, sizeof(szLine), pFile) != nullptr) ReadLine(szLine, ptSettings);
  ptSettings->bFileUnreadable = ferror(pFile) != 0;
  fclose(pFile);
}

}  // namespace

void ReadFieldSettings(tFieldSettings *ptSettings) {
  memset(ptSettings, 0, sizeof(*ptSettings));
  ReadSettingsFile(ptSettings);
  for (const tKey &tKeyEntry : katKeys) {
    const char *szEnv = getenv(tKeyEntry.szEnv);
    if (szEnv == nullptr) continue;
    char szValue[kulFieldTextSize];
    Trimmed(szEnv, szEnv + strlen(szEnv), szValue);
    // An empty variable is no setting: Windows cannot tell one from a
    // variable that is not there.
    if (szValue[0] == '\0') continue;
    Store(&(ptSettings->*tKeyEntry.ptmSetting), szValue, tKeyEntry.szEnv);
  }
}
