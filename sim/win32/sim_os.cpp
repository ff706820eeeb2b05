/* What the simulator's per-thread records need of the operating system, on
 * Windows: a process-wide barrier, FlushProcessWriteBuffers, which makes
 * every running thread of the process drain its stores; and a hook that
 * runs when a thread ends, the callback of a fiber-local slot. */
#include <windows.h>

#include "sim_threads.h"

namespace {

DWORD s_ulExitSlot = FLS_OUT_OF_INDEXES;

void WINAPI _OnExit(void *pRecord) {
  if (pRecord != nullptr) _SimThreadEnded(static_cast<tSimThreadRecord *>(pRecord));
}

}  // namespace

bool _SimOsSetUp() {
  s_ulExitSlot = FlsAlloc(_OnExit);
  return true;
}

void _SimProcessBarrier() { FlushProcessWriteBuffers(); }

bool _SimCallAtThreadEnd(tSimThreadRecord *ptRecord) {
  return s_ulExitSlot != FLS_OUT_OF_INDEXES && FlsSetValue(s_ulExitSlot, ptRecord) != 0;
}
