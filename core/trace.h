/* The trace: one line for every camera-library call the library makes,
 * every entry into and return from the frame callback, every call of the
 * host's completion function and every export call and return, written to
 * the file the "trace" setting names (field_settings.h).
 *
 * The line format, which scripts/trace-report.py reads and the host guide
 * documents, is defined here and nowhere else:
 *
 *   # fennick-trace 1 opened=2027-01-02T20:12:24.123 limit=67108864 version=1.1.0
 *   <us> <tid> <kind> <name> [key=value ...]
 *
 * <us> is the time in microseconds since the trace opened, on the library's
 * monotonic clock (at the start of the call for the kinds that last), <tid>
 * the thread id in decimal.  The kinds:
 *
 *   call <operation> <arguments> [<out values>] status=0x%08X us=<duration>
 *   frame-in slot=<n>                       the frame callback begins
 *   frame-out slot=<n> copy_us=<d> host_us=<d> us=<duration>
 *   host slot=<n> frame=1|0 us=<duration>   the host's completion function;
 *                                           frame=0: a completion without a
 *                                           frame (forced, failed start, stop)
 *   export-in <export> <arguments>
 *   export-out <export> result=<n> [status=<n>] us=<duration>
 *
 * Values carry no blanks: a text value has every byte outside the printable
 * ASCII range, and every blank, '%' and '=', written as %XX.  Handles and
 * addresses are hexadecimal with 0x, everything else decimal.  New keys may
 * be added to a kind; a reader skips those it does not know.
 *
 * Past the size limit the file is renamed to its name with ".1" (replacing
 * an older one) and a new file begins with a new first line, so a trace
 * takes at most twice its limit on disk.  A write that fails turns the
 * trace off with one printed line; the library goes on as before.
 */
#ifndef FENNICK_CORE_TRACE_H
#define FENNICK_CORE_TRACE_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

constexpr uint64_t kullTraceDefaultLimit = 64ull << 20;  // bytes of a trace file before it is rotated
constexpr uint64_t kullTraceMinLimit = 4096;             // the smallest limit accepted
constexpr size_t kulTraceTextSize = 160;                 // bytes of one escaped text value, with its NUL

/* Non-zero while the trace is written.  Read with one relaxed load, so that
 * with the trace off each traced place costs one well-predicted branch. */
extern std::atomic<int32_t> g_bTraceOn;

inline bool TraceOn(void) { return __builtin_expect(g_bTraceOn.load(std::memory_order_relaxed) != 0, 0); }

/* Opens the trace file at szPath (appending) with the size limit given and
 * writes its first line; false when the file cannot be opened. */
bool StartTrace(const char *szPath, uint64_t ullLimit);

/* Stops the trace and closes its file. */
void StopTrace(void);

/* Reads a size limit: bytes, or a number followed by K, M or G (binary
 * multiples); false for anything else and for less than kullTraceMinLimit. */
bool ParseTraceLimit(const char *szText, uint64_t *pullLimit);

/* The trace clock now, in microseconds since the trace opened. */
int64_t TraceNow(void);

/* Writes one line: llStartUs, the calling thread's id, then the text of
 * szFormat, and a line end.  Does nothing when the trace is off. */
void TraceLine(int64_t llStartUs, const char *szFormat, ...) __attribute__((format(printf, 2, 3)));

/* Writes szText into szOut (kulTraceTextSize bytes) as a trace value, taking
 * at most ulMax bytes of it (it may end before, at a NUL); returns szOut. */
const char *TraceText(const char *szText, size_t ulMax, char *szOut);

#endif
