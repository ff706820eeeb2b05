/* The forced completion, the end of a stopped acquisition and a start's
 * lock time-out, built on the slot's operations (core/slot.h) and the stop
 * of the frame's transfer. */
#include "pending_frame.h"

#include "acquire.h"
#include "diagnostics.h"
#include "genie.h"

void ForceCompletion(tGenieAcqEntry *ptEntry, CORHANDLE hXfer) {
  // Teardown has stopped the transfer and drops what is still pending.
  if (ptEntry->TornDown()) return;
  // The running live acquisition keeps its object and its transfer: its
  // frames go on landing in the live image until the live stop, which
  // forgets the object.  That the slot runs it cannot change meanwhile: a
  // live start or stop needs the record's or the slot's write lock, and
  // every caller holds the record's write lock or a hold on the slot.
  if (IsLiveObject(ptEntry->Genie(), ptEntry->FrameObject())) {
    _AcqFinished(ptEntry);
    return;
  }
  // With nothing taken the acquisition was completed meanwhile, by its
  // frame (its transfer has ended) or by another forced completion (which
  // stops it): the transfer may already carry the camera's next start.
  tAcqObject *ptObj = nullptr;
  if (!ptEntry->TakeObject(false, &ptObj) || ptObj == nullptr) return;
  // A frame that never came, or a start refused because an earlier one is
  // still armed, leaves the transfer armed.
  StopTransferAndDrain(ptEntry, hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  ptEntry->DeliverTaken(ptObj);
}

void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry) {
  tAcqObject *ptObj = nullptr;
  if (!ptEntry->TakeObject(true, &ptObj) || ptObj == nullptr) return;
  // The caller's stop and wait have ended the transfer; a frame callback
  // the camera library still runs may yet be copying into the object.
  ptEntry->WaitOutFrameCallbacks(GENIE_STOPPED_XFER_WAIT_MS);
  ptEntry->DeliverTaken(ptObj);
}

void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus) {
  PrintLine("%s", szCallerLine);
  SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
  // The frame whose hold keeps the slot locked is completed now, so the
  // camera does not stay blocked behind it.
  if (ptEntry->IsPending()) ForceCompletion(ptEntry, hXfer);
}
