/* Helpers that release or quiesce one slot: used by teardown and by the
 * camera order, which both must leave no transfer running and no read hold
 * behind when they drop frames the host will never hear of. */
#include <stdio.h>

#include "atomic_field.h"
#include "corapi.h"
#include "kernel_calls.h"
#include "locks.h"
#include "setup_internal.h"
#include "status_printer.h"

void CloseDoneEvent(tGenieAcqEntry *ptEntry) {
  const HANDLE hEvent = AtomicLoad(&ptEntry->hDoneEvent);
  if (hEvent == nullptr) return;
  KernelCloseHandle(hEvent);
  AtomicStore(&ptEntry->hDoneEvent, static_cast<HANDLE>(nullptr));
}

bool FrameOutstanding(const tGenieAcqEntry *ptEntry) {
  const HANDLE hEvent = AtomicLoad(&ptEntry->hDoneEvent);
  // An event that cannot be read is taken for one not set, so the transfer
  // is stopped first: stopping an idle transfer costs a call, disconnecting
  // a running one fails.
  return hEvent != nullptr && KernelWaitForSingleObject(hEvent, 0) != WAIT_OBJECT_0;
}

void StopSlotTransfer(tGenie *ptGenie, int32_t s, const tAcqObject *ptObj) {
  const CORHANDLE hXfer = ptGenie->atCamDev[s].hXfer;
  const uint32_t ulTimeout = (ptObj != nullptr && ptObj->ptSettings != nullptr) ? TimeoutMs(ptObj) : 0;
  if (CorXferStop(hXfer) != 0) return;
  CorXferWait(hXfer, ulTimeout);
}

void DisconnectSlotTransfer(CORHANDLE hXfer) {
  const CORSTATUS ulStatus = CorXferDisconnect(hXfer);
  if (ulStatus != 0) PrintCorStatus(ulStatus);
}

void DropPendingFrame(tGenieAcqEntry *ptEntry, const char *szCaller) {
  if (!GET_WRITE_LOCK(&ptEntry->lDoneLock)) {
    // Another completer holds the lock and will clear the flag and drop the
    // hold itself; doing it here too would drop it twice.
    printf("%s: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lDoneLock) failed\n", szCaller);
    fflush(stdout);
    return;
  }
  if (AtomicLoad(&ptEntry->bPending) != 0) {
    AtomicStore(&ptEntry->bPending, 0);
    InterlockedDecrement(LockWordOf(&ptEntry->lRWState));
  }
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
}
