/* The calling thread's mark of being inside the host's completion function,
 * and the line an export prints when it refuses to run there.
 *
 * A C++ thread_local holds the mark: the mark is set and read only by the
 * library's own code on the thread it describes, and a per-thread variable
 * needs no kernel call and no set-up or clean-up of its own. */
#include "host_callback.h"

#include "callback_trace.h"
#include "diagnostics.h"
#include "trace.h"

namespace {

thread_local const tGenieAcqEntry *t_ptCallbackEntry = nullptr;

}  // namespace

const tGenieAcqEntry *EnterHostCallback(const tGenieAcqEntry *ptEntry) {
  const tGenieAcqEntry *ptOuter = t_ptCallbackEntry;
  t_ptCallbackEntry = ptEntry;
  if (TraceOn()) HostTraceEnter();
  return ptOuter;
}

void LeaveHostCallback(const tGenieAcqEntry *ptOuter) {
  if (TraceOn()) HostTraceLeave(t_ptCallbackEntry);
  t_ptCallbackEntry = ptOuter;
}

const tGenieAcqEntry *HostCallbackEntry(void) { return t_ptCallbackEntry; }

bool RefuseInCallback(int32_t *piStatus) {
  if (t_ptCallbackEntry == nullptr) return false;
  SetStatus(piStatus, GENIE_STATUS_IN_CALLBACK);
  return true;
}

void PrintRefusedInCallback(const char *szExport) {
  PrintLine("%s: refused, called from inside the completion callback\n", szExport);
}
