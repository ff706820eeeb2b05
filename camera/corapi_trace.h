/* The traced camera-library calls of the library's own code.
 *
 * Each operation of corapi_ops.h has a twin here, TraceCor..., that makes
 * the same call, returns what it returned and writes one "call" line of the
 * trace (core/trace.h).  The library's sources include this header where
 * they would include corapi.h (which refuses to compile in them alone); its
 * macros turn every call of an operation into: the operation itself while
 * the trace is off (one well-predicted branch), the twin while it is on.  So
 * the call sites keep the operations' names, and no call of the library
 * escapes the trace.  Programs around the library that include its headers
 * (tests, tools) see the operations alone, as the simulator does; so does
 * corapi_trace.cpp itself (FENNICK_CORAPI_UNTRACED), whose twins call the
 * operations. */
#ifndef FENNICK_CORAPI_TRACE_H
#define FENNICK_CORAPI_TRACE_H

#include "corapi.h"
#include "corapi_ops.h"
#include "trace.h"

/* The twins, one per operation of the table. */
#define FENNICK_TRACE_TWIN(stem, bytes, parameters, arguments) CORSTATUS TraceCor##stem parameters;
CORAPI_OPERATIONS(FENNICK_TRACE_TWIN)
#undef FENNICK_TRACE_TWIN

#if defined(FENNICK_LIBRARY_SOURCE) && !defined(FENNICK_CORAPI_UNTRACED)

/* A macro's own name is not expanded again inside it, so the operation in
 * each second branch is the camera library's. */
#define FENNICK_TRACED(op, ...) (TraceOn() ? Trace##op(__VA_ARGS__) : op(__VA_ARGS__))

/* One macro per operation, CorXxx(...) as FENNICK_TRACED(CorXxx, ...): a
 * macro cannot define macros, so the build writes them from the table. */
#include "corapi_traced_calls.h"

#endif /* FENNICK_LIBRARY_SOURCE && !FENNICK_CORAPI_UNTRACED */

#endif
