/* The trace lines of the two callbacks: the frame callback that the camera
 * library calls when a frame has landed ("frame-in", "frame-out"), and the
 * host's completion function that the library calls ("host"); trace.h has
 * the format.  Only called while the trace is on. */
#ifndef FENNICK_CORE_CALLBACK_TRACE_H
#define FENNICK_CORE_CALLBACK_TRACE_H

#include <stdint.h>

#include "genie.h"

/* One frame callback's times, kept by the callback on its own stack. */
struct tFrameTrace {
  int32_t lSlot;        /* the slot of the callback's context, -1 for none */
  int64_t llStartUs;    /* trace clock at the callback's entry */
  int64_t llCopiedUs;   /* trace clock once the frame was copied */
  int64_t llHostUsOuter; /* the thread's host time before this callback, put back at its return */
};

/* The slot of a tGenieAcq entry, or -1 for a pointer that is none. */
int32_t TraceSlotOf(const void *pEntry);

/* Writes "frame-in" and starts the frame's times. */
void FrameTraceEnter(tFrameTrace *ptTrace, const tGenieAcqEntry *ptEntry);

/* Notes that the copy into the host's image is done. */
void FrameTraceCopied(tFrameTrace *ptTrace);

/* Writes "frame-out" with the copy's time and the time spent in the host's
 * completion function during the callback. */
void FrameTraceLeave(const tFrameTrace *ptTrace);

/* Around the host's completion function: the start, and the "host" line
 * with its duration.  Nested calls (a completion forced from inside the
 * host's function) are each timed on their own. */
void HostTraceEnter(void);
void HostTraceLeave(const tGenieAcqEntry *ptEntry);

#endif
