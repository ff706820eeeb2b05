/* What the simulator's per-thread records need of the operating system, on
 * Windows: a process-wide barrier, FlushProcessWriteBuffers, which makes
 * every running thread of the process drain its stores.
 *
 * The end of a thread is not hooked here: a fiber-local slot's callback
 * also runs while the process exits, after the runtime statically linked
 * into this DLL may have shut down, and so could not safely take the
 * registry's lock.  The record of an ended thread stays listed instead; its
 * counts stay right, and a test process makes few enough threads that the
 * list stays short. */
#include <windows.h>

#include "sim_threads.h"

bool SimOsSetUp() { return true; }

void SimProcessBarrier() { FlushProcessWriteBuffers(); }

bool SimCallAtThreadEnd(tSimThreadRecord *ptRecord) {
  (void)ptRecord;
  return false;
}
