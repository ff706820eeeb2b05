/* The pending frame's start, completion and drop; the states of the words
 * they move, and the invariant they keep, are in pending_frame.h.
 *
 * A completion forced on a host thread first takes the object away from
 * the slot, under the completion lock, so that a frame landing from then on
 * is dropped; then it stops the transfer and waits for a frame callback
 * that may still be copying into the object; only then does it tell the
 * host, who may free the object at once. */
#include "pending_frame.h"

#include "acquire.h"
#include "atomic_field.h"
#include "diagnostics.h"
#include "genie.h"
#include "host_callback.h"
#include "kernel_calls.h"
#include "locks.h"

namespace {

constexpr char kszAcqFinishedFailed[] = "_AcqFinished failed\n";
constexpr int32_t kbFramePending = 1;
constexpr int32_t kbNoFramePending = 0;

/* Takes the slot's completion lock.  When another completer keeps it for
 * over a second, most likely inside a slow host callback for this very
 * acquisition, this reports it and gives up: the holder completes it, and
 * going on without the lock could call the host and drop the hold twice. */
bool LockCompletion(tGenieAcqEntry *ptEntry) {
  if (GET_WRITE_LOCK(&ptEntry->lDoneLock)) return true;
  PrintLine("%s", kszAcqFinishedFailed);
  return false;
}

/* Clears the pending mark and drops the frame's read hold with it: the one
 * place where the invariant's hold goes.  The caller holds the completion
 * lock and has seen the mark set. */
void ClearPending(tGenieAcqEntry *ptEntry) {
  DisarmFrameTrigger(ptEntry);
  AtomicStore(&ptEntry->bPending, kbNoFramePending);
  RELEASE_READ_LOCK(&ptEntry->lRWState);
}

/* Tells the host of the pending acquisition with its object, then clears
 * the pending mark with its hold; the caller holds the completion lock and
 * has seen the mark set. */
void DeliverCompletion(tGenieAcqEntry *ptEntry, tAcqObject *ptObj) {
  const tGenie *ptGenie = AtomicLoad(&ptEntry->ptGenie);
  const tAcqDoneFn pfnAcqDone = AtomicLoad(&ptGenie->pfnAcqDone);
  if (pfnAcqDone != nullptr) {
    // Exports called from inside the host's function know it from this
    // mark, and do not wait for what waits for this completion.
    const tGenieAcqEntry *ptOuter = EnterHostCallback(ptEntry);
    pfnAcqDone(ptObj, AtomicLoad(&ptEntry->lUserVal));
    LeaveHostCallback(ptOuter);
  }
  // A single frame, once told, is the host's again: a frame that lands
  // after it (a second trigger, a camera that sent two) finds no object and
  // is dropped.  The live object keeps taking frames until its stop.  This
  // comes before the hold is dropped, so no new start can have attached
  // its own object yet.
  if (!IsLiveObject(ptGenie, ptObj)) ForgetFrameObject(ptEntry);
  ClearPending(ptEntry);
}

/* Takes the object of the slot's pending acquisition away from the slot,
 * under the completion lock, so that a frame landing from now on is
 * dropped; bForget forgets the slot's object also when nothing is pending.
 * *pptObj is the object when it was taken, and so is this caller's to
 * deliver; null when nothing is pending (completed already: the object may
 * be a new acquisition's, set before its pending mark) or when another
 * forced completion took it.  False, with the slot left as it is, when the
 * completion lock stayed busy: the completer that holds it is at work on
 * this slot. */
bool TakeObject(tGenieAcqEntry *ptEntry, bool bForget, tAcqObject **pptObj) {
  if (!LockCompletion(ptEntry)) return false;
  *pptObj = AtomicLoad(&ptEntry->bPending) != 0 ? AtomicLoad(&ptEntry->ptAcqObj) : nullptr;
  if (*pptObj != nullptr || bForget) ForgetFrameObject(ptEntry);
  // A trigger that comes from now on would re-arm the transfer that the
  // forced completion stops.
  if (*pptObj != nullptr) DisarmFrameTrigger(ptEntry);
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
  return true;
}

/* Delivers a completion whose object TakeObject returned.  Should the
 * completion lock stay busy, the object is put back so that the completion
 * is not lost: the next completer of the slot delivers it. */
void DeliverTaken(tGenieAcqEntry *ptEntry, tAcqObject *ptObj) {
  if (!LockCompletion(ptEntry)) {
    AtomicStore(&ptEntry->ptAcqObj, ptObj);
    return;
  }
  if (AtomicLoad(&ptEntry->bPending) != 0) DeliverCompletion(ptEntry, ptObj);
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
}

}  // namespace

void ResetFrameWords(tGenieAcqEntry *ptEntry) {
  AtomicStore(&ptEntry->lRWState, 0);
  AtomicStore(&ptEntry->lDoneLock, 0);
  ForgetFrameObject(ptEntry);
  AtomicStore(&ptEntry->bPending, kbNoFramePending);
  AtomicStore(&ptEntry->lTrigArm, GENIE_TRIG_NONE);
}

void AttachFrameObject(tGenieAcqEntry *ptEntry, tAcqObject *ptObj) { AtomicStore(&ptEntry->ptAcqObj, ptObj); }

void ForgetFrameObject(tGenieAcqEntry *ptEntry) {
  AtomicStore(&ptEntry->ptAcqObj, static_cast<tAcqObject *>(nullptr));
}

int32_t MarkFramePending(tGenieAcqEntry *ptEntry, int32_t lUserVal) {
  AtomicStore(&ptEntry->lUserVal, lUserVal);
  // The count above the state bits wraps harmlessly: a token only has to
  // differ from those of the few frames a start can overlap with.
  const int32_t lToken = static_cast<int32_t>(
      (static_cast<uint32_t>(AtomicLoad(&ptEntry->lTrigArm)) & ~static_cast<uint32_t>(GENIE_TRIG_STATE_MASK)) +
      GENIE_TRIG_FRAME_STEP);
  AtomicStore(&ptEntry->lTrigArm, lToken | GENIE_TRIG_STARTING);
  AtomicStore(&ptEntry->bPending, kbFramePending);
  KernelResetEvent(AtomicLoad(&ptEntry->hDoneEvent));
  return lToken;
}

void ArmFrameTrigger(tGenieAcqEntry *ptEntry, int32_t lToken) {
  AtomicCompareExchange(&ptEntry->lTrigArm, lToken | GENIE_TRIG_STARTING, lToken | GENIE_TRIG_ARMED);
}

bool ClaimFrameTrigger(tGenieAcqEntry *ptEntry) {
  const int32_t lSeen = AtomicLoad(&ptEntry->lTrigArm);
  if ((lSeen & GENIE_TRIG_STATE_MASK) != GENIE_TRIG_ARMED) return false;
  return AtomicCompareExchange(&ptEntry->lTrigArm, lSeen, (lSeen & ~GENIE_TRIG_STATE_MASK) | GENIE_TRIG_FIRED);
}

void DisarmFrameTrigger(tGenieAcqEntry *ptEntry) { AtomicFetchAnd(&ptEntry->lTrigArm, ~GENIE_TRIG_STATE_MASK); }

void HandOverSlotLock(tGenieAcqEntry *ptEntry, bool bMarkedPending) {
  if (bMarkedPending) {
    WRITE_TO_READ_LOCK(&ptEntry->lRWState);
  } else {
    RELEASE_WRITE_LOCK(&ptEntry->lRWState);
  }
}

void _AcqFinished(tGenieAcqEntry *ptEntry) {
  if (!LockCompletion(ptEntry)) return;
  // A null object means a forced completion has taken it away and delivers
  // this completion itself once no frame callback uses the object any more.
  tAcqObject *ptObj = AtomicLoad(&ptEntry->ptAcqObj);
  if (AtomicLoad(&ptEntry->bPending) != 0 && ptObj != nullptr) DeliverCompletion(ptEntry, ptObj);
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
}

void ForceCompletion(tGenieAcqEntry *ptEntry, CORHANDLE hXfer) {
  // Teardown has stopped the transfer and drops what is still pending.
  if (AtomicLoad(&ptEntry->bTornDown) != 0) return;
  // The running live acquisition keeps its object and its transfer: its
  // frames go on landing in the live image until the live stop, which
  // forgets the object.  That the slot runs it cannot change meanwhile: a
  // live start or stop needs the record's or the slot's write lock, and
  // every caller holds the record's write lock or a hold on the slot.
  if (IsLiveObject(AtomicLoad(&ptEntry->ptGenie), AtomicLoad(&ptEntry->ptAcqObj))) {
    _AcqFinished(ptEntry);
    return;
  }
  // With nothing taken the acquisition was completed meanwhile, by its
  // frame (its transfer has ended) or by another forced completion (which
  // stops it): the transfer may already carry the camera's next start.
  tAcqObject *ptObj = nullptr;
  if (!TakeObject(ptEntry, false, &ptObj) || ptObj == nullptr) return;
  // A frame that never came, or a start refused because an earlier one is
  // still armed, leaves the transfer armed.
  StopTransferAndWait(hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  DeliverTaken(ptEntry, ptObj);
}

void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry) {
  tAcqObject *ptObj = nullptr;
  if (TakeObject(ptEntry, true, &ptObj) && ptObj != nullptr) DeliverTaken(ptEntry, ptObj);
}

void DropPendingFrame(tGenieAcqEntry *ptEntry, const char *szCaller) {
  if (!GET_WRITE_LOCK(&ptEntry->lDoneLock)) {
    // Another completer holds the lock and will clear the flag and drop the
    // hold itself; doing it here too would drop it twice.
    PrintLine("%s: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lDoneLock) failed\n", szCaller);
    return;
  }
  if (AtomicLoad(&ptEntry->bPending) != 0) ClearPending(ptEntry);
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
}

void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus) {
  PrintLine("%s", szCallerLine);
  SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
  // The frame whose hold keeps the slot locked is completed now, so the
  // camera does not stay blocked behind it.
  if (AtomicLoad(&ptEntry->bPending) != 0) ForceCompletion(ptEntry, hXfer);
}
