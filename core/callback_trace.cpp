/* The trace lines of the frame callback and of the host's completion
 * function.  What a thread is inside of is its own: thread-local marks. */
#include "callback_trace.h"

#include "trace.h"

namespace {

constexpr int32_t klNoSlot = -1;
constexpr int32_t klNestingKept = 4;  // completions inside completions timed on their own

thread_local int32_t t_lFrameDepth = 0;        // frame callbacks this thread is inside
thread_local int64_t t_llHostUsInFrame = 0;    // host time within the innermost frame callback
thread_local int32_t t_lHostDepth = 0;         // host completion functions this thread is inside
thread_local int64_t t_allHostStartUs[klNestingKept];

}  // namespace

int32_t TraceSlotOf(const void *pEntry) {
  for (int32_t lSlot = 0; lSlot < GENIE_MAX_CAMS; ++lSlot) {
    if (pEntry == &tGenieAcq[lSlot]) return lSlot;
  }
  return klNoSlot;
}

void FrameTraceEnter(tFrameTrace *ptTrace, const tGenieAcqEntry *ptEntry) {
  ptTrace->lSlot = TraceSlotOf(ptEntry);
  ptTrace->llStartUs = TraceNow();
  ptTrace->llCopiedUs = ptTrace->llStartUs;
  ptTrace->llHostUsOuter = t_llHostUsInFrame;
  t_llHostUsInFrame = 0;
  ++t_lFrameDepth;
  TraceLine(ptTrace->llStartUs, "frame-in slot=%d", static_cast<int>(ptTrace->lSlot));
}

void FrameTraceCopied(tFrameTrace *ptTrace) { ptTrace->llCopiedUs = TraceNow(); }

void FrameTraceLeave(const tFrameTrace *ptTrace) {
  const int64_t llNow = TraceNow();
  TraceLine(llNow, "frame-out slot=%d copy_us=%lld host_us=%lld us=%lld", static_cast<int>(ptTrace->lSlot),
            static_cast<long long>(ptTrace->llCopiedUs - ptTrace->llStartUs),
            static_cast<long long>(t_llHostUsInFrame), static_cast<long long>(llNow - ptTrace->llStartUs));
  --t_lFrameDepth;
  t_llHostUsInFrame = ptTrace->llHostUsOuter;
}

void HostTraceEnter(void) {
  if (t_lHostDepth < klNestingKept) t_allHostStartUs[t_lHostDepth] = TraceNow();
  ++t_lHostDepth;
}

void HostTraceLeave(const tGenieAcqEntry *ptEntry) {
  --t_lHostDepth;
  // A completion the trace was turned on inside of has no start: not timed.
  if (t_lHostDepth < 0) {
    t_lHostDepth = 0;
    return;
  }
  if (t_lHostDepth >= klNestingKept) return;
  const int64_t llStartUs = t_allHostStartUs[t_lHostDepth];
  const int64_t llUs = TraceNow() - llStartUs;
  if (t_lHostDepth == 0 && t_lFrameDepth > 0) t_llHostUsInFrame += llUs;
  TraceLine(llStartUs, "host slot=%d frame=%d us=%lld", static_cast<int>(TraceSlotOf(ptEntry)),
            t_lFrameDepth > 0 ? 1 : 0, static_cast<long long>(llUs));
}
