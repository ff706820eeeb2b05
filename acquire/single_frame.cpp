/* AcquireSingleFrame, the body of ztGenieAcquire: takes one frame from the
 * camera of a host acquisition object into that object's image, and can wait
 * for it.  The frame is started under the slot's per-camera write lock, which
 * is then handed over to the pending frame as one read hold that its
 * completion drops. */
#include "acquire.h"
#include "acquire_entry.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "fennick.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "pending_frame.h"
#include "slot_view.h"
#include "status_printer.h"

namespace {

constexpr char kszSlotLockFailed[] = "Acq: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lRWState) failed\n";

/* Lets whatever ran on the slot before end first.  A pending frame is
 * waited for like any other; otherwise a transfer that is still running is
 * given the object's timeout to end.  Neither outcome stops the new frame:
 * the result is only what a call without waiting reports. */
int32_t WaitOutPrevious(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t *piStatus) {
  tGenieAcqEntry *ptEntry = ptSlot->ptEntry;
  if (AtomicLoad(&ptEntry->bPending) != 0) {
    GET_READ_LOCK(&ptEntry->lRWState);
    const int32_t iResult = _ztGenieWaitAcquire2(ptSlot, ptObj, piStatus);
    RELEASE_READ_LOCK(&ptEntry->lRWState);
    return iResult;
  }
  return static_cast<int32_t>(CorXferWait(ptSlot->ptDev->hXfer, TimeoutMs(ptObj)));
}

/* Everything of ztGenieAcquire that runs under the record's read hold. */
int32_t AcquireFrame(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie) {
  tSlotView tSlot;
  if (!ViewOpenSlot(ptGenie, ptObj, &tSlot)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  tGenieAcqEntry *ptEntry = tSlot.ptEntry;
  const CORHANDLE hXfer = tSlot.ptDev->hXfer;

  int32_t iResult = WaitOutPrevious(&tSlot, ptObj, piStatus);
  if (SlotTornDown(ptEntry, piStatus)) return -1;
  if (!GET_WRITE_LOCK(&ptEntry->lRWState)) {
    SlotLockTimedOut(ptEntry, hXfer, kszSlotLockFailed, piStatus);
    return -1;
  }
  // Teardown drops frames and stops transfers: none is started under it.
  if (SlotTornDown(ptEntry, piStatus)) {
    HandOverSlotLock(ptEntry, false);
    return -1;
  }
  // A single frame on the live camera ends the live acquisition first; its
  // outcome replaces what the wait above left.
  if (IsLiveSlot(&tSlot)) {
    iResult = _LiveAcquire(ptGenie, AtomicLoad(&ptGenie->ptLiveObj), 0, GENIE_LIVE_STOP_USER_VAL, piStatus);
    if (iResult != 0) {
      // No frame was marked pending: the write lock is simply given up.
      HandOverSlotLock(ptEntry, false);
      return iResult;
    }
  }

  AttachFrameObject(ptEntry, ptObj);
  _ProgramCamera(&tSlot, ptObj);
  const int32_t lFrame = MarkFramePending(ptEntry, lUserVal);
  // From here the frame owns one read hold on the slot; the frame callback
  // may complete it, and drop that hold, before CorXferStart returns.
  HandOverSlotLock(ptEntry, true);

  const CORSTATUS ulStatus = CorXferStart(hXfer, GENIE_XFER_ONE_FRAME);
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    // No frame will come: the host still hears of this acquisition once.
    // A start refused because an earlier transfer still runs would let that
    // one's frame land in this object, so it is stopped too.
    ForceCompletion(ptEntry, hXfer);
    return -1;
  }
  // Only a frame whose transfer has started may be fired by a trigger:
  // one that came earlier would stop and re-arm the transfer under this
  // start, and one of the two starts would be refused.
  ArmFrameTrigger(ptEntry, lFrame);
  if (bWait != 0) iResult = _ztGenieWaitAcquire2(&tSlot, ptObj, piStatus);
  return iResult;
}

}  // namespace

int32_t AcquireSingleFrame(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie) {
  if (!MayRunFrameExport(ptGenie, piStatus)) return -1;
  GET_READ_LOCK(&ptGenie->lRWState);
  const int32_t iResult = AcquireFrame(ptObj, bWait, lUserVal, piStatus, ptGenie);
  RELEASE_READ_LOCK(&ptGenie->lRWState);
  return iResult;
}
