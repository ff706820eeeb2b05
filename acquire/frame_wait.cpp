/* Waiting for a started frame: the internal wait for one slot, which also
 * completes the frame by force when it does not come in time (stopping its
 * transfer, so that a late frame neither lands in the finished object nor
 * keeps the camera busy), and WaitForFrame, the body of the export
 * ztGenieWaitAcquire, built on it. */
#include "acquire.h"
#include "acquire_entry.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "diagnostics.h"
#include "fennick_assert.h"
#include "fennick.h"
#include "genie.h"
#include "kernel_calls.h"
#include "host_callback.h"
#include "locks.h"
#include "pending_frame.h"
#include "slot_view.h"
#include "status_printer.h"

namespace {

constexpr char kszDoneTimeout[] = "_ztGenieWaitAcquire2: Timeout waiting for acquisition to complete\n";

/* Everything of ztGenieWaitAcquire that runs under the record's read hold. */
int32_t WaitForObject(tAcqObject *ptObj, int32_t *piStatus, tGenie *ptGenie) {
  if (IsLiveObject(ptGenie, ptObj)) {
    SetStatus(piStatus, GENIE_STATUS_LIVE);
    return -1;
  }
  tSlotView tSlot;
  if (!ViewOpenSlot(ptGenie, ptObj, &tSlot)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  return _ztGenieWaitAcquire2(&tSlot, ptObj, piStatus, kWaitTakesSlotHold);
}

/* The wait itself, on the hold its caller stands on; tSite is the caller's
 * place in the code, which the kernel call of the event wait names. */
int32_t WaitForSlotFrame(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t *piStatus, tKernelSite tSite) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  // A live acquisition's transfer never ends by itself: it is not waited for.
  if (IsLiveObject(ptSlot->ptGenie, ptObj)) {
    SetStatus(piStatus, GENIE_STATUS_LIVE);
    return -1;
  }
  const uint32_t ulTimeoutMs = TimeoutMs(ptObj);
  tGenieAcqEntry *ptEntry = ptSlot->ptEntry;
  const CORHANDLE hXfer = ptSlot->ptDev->hXfer;
  if (SlotTornDown(ptEntry, piStatus)) return -1;
  if (!ptEntry->IsPending()) {
    // Nothing pending: only let a transfer that still runs end.
    CorXferWait(hXfer, ulTimeoutMs);
    return 0;
  }
  const CORSTATUS ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  // Teardown stops the transfer, which ends this wait, and drops the frame.
  if (SlotTornDown(ptEntry, piStatus)) return -1;
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    // Only the camera library's time-out means the frame will not come; on
    // any other failure the frame stays pending for a later wait.
    if (IsCorTimeout(ulStatus)) {
      SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
      if (ptEntry->IsPending()) ForceCompletion(ptEntry, hXfer);
    }
    return -1;
  }
  // The transfer has ended; the done event tells when the frame callback
  // has copied the frame and told the host.  Only WAIT_OBJECT_0 says so: a
  // failed wait (a done event closed under it) is a time-out like any
  // other, so the frame is completed by force and the host hears of it.
  const DWORD dwWait = ptEntry->WaitDoneEvent(ulTimeoutMs, tSite);
  // Teardown sets the event to wake this wait, and closes it only after
  // this call has left.
  if (SlotTornDown(ptEntry, piStatus)) return -1;
  if (dwWait != WAIT_OBJECT_0) {
    SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
    PrintLine("%s", kszDoneTimeout);
    if (ptEntry->IsPending()) ForceCompletion(ptEntry, hXfer);
  }
  return 0;
}

}  // namespace

int32_t _ztGenieWaitAcquire2(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t *piStatus, tWaitHold eHold) {
  FENNICK_ASSERT(eHold == kWaitOnRecordWriteLock ? LockWordWriteHeld(AtomicLoad(&ptSlot->ptGenie->lRWState))
                                                  : LockWordHasReadHold(AtomicLoad(&ptSlot->ptGenie->lRWState)));
  if (eHold != kWaitTakesSlotHold) return WaitForSlotFrame(ptSlot, ptObj, piStatus, tKernelSite::current());
  ptSlot->ptEntry->TakeReadHold();
  const int32_t iResult = WaitForSlotFrame(ptSlot, ptObj, piStatus, tKernelSite::current());
  ptSlot->ptEntry->DropReadHold();
  return iResult;
}

int32_t WaitForFrame(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2, int32_t *piStatus, tGenie *ptGenie) {
  (void)lUnused1;
  (void)lUnused2;
  if (!MayRunFrameExport(ptGenie, piStatus)) return -1;
  if (ptObj == nullptr) return 0;
  GET_READ_LOCK(&ptGenie->lRWState);
  const int32_t iResult = WaitForObject(ptObj, piStatus, ptGenie);
  RELEASE_READ_LOCK(&ptGenie->lRWState);
  return iResult;
}
