/* The trace of the exports: an "export-in" line with the arguments when an
 * export is called and an "export-out" line with its result, status word
 * and duration when it returns (core/trace.h has the format).  Only
 * addresses and numbers are written: the host's records are never read
 * here, since an export may refuse them without touching them, and a
 * completion may have freed them by the time the export returns. */
#ifndef FENNICK_EXPORTS_EXPORT_TRACE_H
#define FENNICK_EXPORTS_EXPORT_TRACE_H

#include <stdint.h>

#include <type_traits>

#include "trace.h"

/* What the trace says of one export. */
struct tExportTrace {
  const char *szExport;   /* the export's name */
  const char *szArgNames; /* its arguments' names in order, separated by blanks */
  int32_t iStatusArg;     /* the argument that is a status word, read back at the return; -1 for none */
  int32_t iStateArg;      /* a word written only when the result is 0, read back then; -1 for none */
};

/* One argument as the trace writes it. */
struct tExportValue {
  bool bPointer;        /* an address (written in hexadecimal) */
  const void *pAddress; /* the address, for a pointer */
  int32_t lValue;       /* the number, for the others */
};

inline tExportValue ExportValue(int32_t lValue) { return tExportValue{false, nullptr, lValue}; }
inline tExportValue ExportValue(const void *pAddress) { return tExportValue{true, pAddress, 0}; }

/* Writes "export-in" and returns the trace time it was written at. */
int64_t ExportTraceIn(const tExportTrace &tTrace, const tExportValue *atValues, int32_t lCount);

/* Writes "export-out", reading back the status words of tTrace. */
void ExportTraceOut(const tExportTrace &tTrace, int64_t llStartUs, int32_t lResult, const tExportValue *atValues,
                    int32_t lCount);

/* Calls an export's body with its arguments; while the trace is on, the
 * call and its return are traced around it. */
template <typename... tArgs>
inline int32_t RunExport(const tExportTrace &tTrace, int32_t (*pfnBody)(tArgs...),
                         std::type_identity_t<tArgs>... args) {
  if (!TraceOn()) return pfnBody(args...);
  const tExportValue atValues[] = {ExportValue(args)...};
  constexpr int32_t lCount = static_cast<int32_t>(sizeof...(tArgs));
  const int64_t llStartUs = ExportTraceIn(tTrace, atValues, lCount);
  const int32_t lResult = pfnBody(args...);
  ExportTraceOut(tTrace, llStartUs, lResult, atValues, lCount);
  return lResult;
}

#endif
