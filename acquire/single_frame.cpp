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
  if (ptSlot->ptEntry->IsPending()) return _ztGenieWaitAcquire2(ptSlot, ptObj, piStatus, kWaitTakesSlotHold);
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
  tFrameStart tStart(ptEntry);
  if (!tStart.Held()) {
    SlotLockTimedOut(ptEntry, hXfer, kszSlotLockFailed, piStatus);
    return -1;
  }
  // Teardown drops frames and stops transfers: none is started under it.
  // (On every return before the frame is marked the guard gives the write
  // lock up.)
  if (SlotTornDown(ptEntry, piStatus)) return -1;
  // A single frame on the live camera ends the live acquisition first; its
  // outcome replaces what the wait above left.
  if (IsLiveSlot(&tSlot)) {
    iResult = _LiveAcquireStop(ptGenie, AtomicLoad(&ptGenie->ptLiveObj), piStatus);
    if (iResult != 0) return iResult;
  }

  tStart.AttachFrameObject(ptObj);
  _ProgramCamera(&tSlot, ptObj);
  const int32_t lFrame = tStart.MarkFramePending(lUserVal);
  // From here the frame owns one read hold on the slot; the frame callback
  // may complete it, and drop that hold, before CorXferStart returns.
  tStart.HandOver();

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
  ptEntry->ArmFrameTrigger(lFrame);
  if (bWait != 0) iResult = _ztGenieWaitAcquire2(&tSlot, ptObj, piStatus, kWaitOnRecordReadHold);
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
