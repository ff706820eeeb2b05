/* The "export-in" and "export-out" lines of the trace (export_trace.h). */
#include "export_trace.h"

#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kulArgsSize = 512;  // bytes of an export's argument text
constexpr size_t kulNameSize = 32;   // bytes of one argument's name

/* The lIndex-th blank-separated name of szNames into szName. */
void ArgName(const char *szNames, int32_t lIndex, char *szName) {
  const char *pc = szNames;
  for (int32_t i = 0; i < lIndex && pc != nullptr; ++i) {
    pc = strchr(pc, ' ');
    if (pc != nullptr) ++pc;
  }
  size_t ulLength = 0;
  while (pc != nullptr && pc[ulLength] != '\0' && pc[ulLength] != ' ' && ulLength + 1u < kulNameSize) ++ulLength;
  if (ulLength > 0) memcpy(szName, pc, ulLength);
  szName[ulLength] = '\0';
}

/* Appends " name=value" of an argument's pointed-to word to szText. */
void AppendWord(char *szText, size_t ulSize, const char *szNames, int32_t lIndex, const tExportValue &tValue) {
  // A null address is left out of the line, since the word behind it is dereferenced below.
  if (!tValue.bPointer || tValue.pAddress == nullptr) return;
  char szName[kulNameSize];
  ArgName(szNames, lIndex, szName);
  const size_t ulUsed = strlen(szText);
  snprintf(szText + ulUsed, ulSize - ulUsed, " %s=%d", szName,
           static_cast<int>(*static_cast<const int32_t *>(tValue.pAddress)));
}

}  // namespace

int64_t ExportTraceIn(const tExportTrace &tTrace, const tExportValue *atValues, int32_t lCount) {
  char szArgs[kulArgsSize] = "";
  size_t ulUsed = 0;
  // snprintf returns the length the full text needed, so a cut argument can push ulUsed past 512;
  // the loop condition then ends the loop before the remaining size, an unsigned subtraction,
  // wraps around.
  for (int32_t i = 0; i < lCount && ulUsed < sizeof(szArgs); ++i) {
    // The words the export writes are read back at its return; where they
    // lie says nothing.
    if (i == tTrace.iStatusArg || i == tTrace.iStateArg) continue;
    char szName[kulNameSize];
    ArgName(tTrace.szArgNames, i, szName);
    const int iWritten =
        atValues[i].bPointer
            ? snprintf(szArgs + ulUsed, sizeof(szArgs) - ulUsed, " %s=0x%llX", szName,
                       static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(atValues[i].pAddress)))
            : snprintf(szArgs + ulUsed, sizeof(szArgs) - ulUsed, " %s=%d", szName, static_cast<int>(atValues[i].lValue));
    if (iWritten < 0) break;
    ulUsed += static_cast<size_t>(iWritten);
  }
  // Taken after the arguments are formatted, so that work stays out of the duration ExportTraceOut
  // reports.
  const int64_t llStartUs = TraceNow();
  TraceLine(llStartUs, "export-in %s%s", tTrace.szExport, szArgs);
  return llStartUs;
}

void ExportTraceOut(const tExportTrace &tTrace, int64_t llStartUs, int32_t lResult, const tExportValue *atValues,
                    int32_t lCount) {
  // Measured first, so reading back and formatting the words does not count.
  const int64_t llUs = TraceNow() - llStartUs;
  char szWords[kulArgsSize] = "";
  if (tTrace.iStatusArg >= 0 && tTrace.iStatusArg < lCount) {
    AppendWord(szWords, sizeof(szWords), tTrace.szArgNames, tTrace.iStatusArg, atValues[tTrace.iStatusArg]);
  }
  // The state word follows the status word: for ztGenieAcquireStatus a result of 0 may give "
  // error=0 state=4", any other result only the error.
  if (lResult == 0 && tTrace.iStateArg >= 0 && tTrace.iStateArg < lCount) {
    AppendWord(szWords, sizeof(szWords), tTrace.szArgNames, tTrace.iStateArg, atValues[tTrace.iStateArg]);
  }
  TraceLine(TraceNow(), "export-out %s result=%d%s us=%lld", tTrace.szExport, static_cast<int>(lResult), szWords,
            static_cast<long long>(llUs));
}
