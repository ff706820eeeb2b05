/* Frame delivery and completion: the transfer's end-of-frame callback,
 * which copies a landed frame into the host's image, and the one place
 * where an acquisition is completed, exactly once, whether its frame came or
 * the completion was forced.
 *
 * A completion forced on a host thread first takes the object away from
 * the slot, under the completion lock, so that a frame landing from then on
 * is dropped; then it stops the transfer and waits for a frame callback
 * that may still be copying into the object; only then does it tell the
 * host, who may free the object at once.  While the object is taken away
 * the acquisition is still pending, with a null object: the frame callback
 * leaves such a completion to the thread that took the object. */
#include <stddef.h>
#include <stdio.h>

#include "acquire.h"
#include "atomic_field.h"
#include "corapi.h"
#include "genie.h"
#include "kernel_calls.h"
#include "host_callback.h"
#include "locks.h"

namespace {

constexpr char kszAcqFinishedFailed[] = "_AcqFinished failed\n";
constexpr uint32_t kulFirstPixel = 0;
constexpr uint32_t kulBufferOffset = 0;
// A whole frame is read in one call whose byte count the host's 32-bit
// arithmetic could hold; a larger frame cannot be in a 32-bit process.
constexpr int64_t kllMaxFrameBytes = INT32_MAX;
constexpr int32_t kbLiveFrameLanded = 1;

/* Copies the frame from the slot's buffer into the object's image, reading
 * each field of the image descriptor once.  A descriptor without image
 * memory, without rows or with rows of no bytes reads nothing.  A negative
 * row length would hand the camera library a count it must refuse, so it
 * is not passed on: the copy counts as failed at once, as that refusal
 * would make it.  A failed read marks the record's lError and ends the
 * copy; rows already copied stay. */
void CopyFrame(const tGenieAcqEntry *ptEntry, const tAcqObject *ptObj, tGenie *ptGenie) {
  const tImageDesc *ptImage = ptObj->ptImage;
  if (ptImage == nullptr) return;
  uint8_t *pPixels = ptImage->pPixels;
  const int32_t iRowLen = ptImage->iRowLen;
  const int32_t iRows = ptImage->iRows;
  const int32_t iPitch = ptImage->iPitch;
  const int32_t iFirstRow = ptImage->iFirstRow;
  if (pPixels == nullptr || iRows <= 0 || iRowLen == 0) return;
  if (iRowLen < 0) {
    AtomicStore(&ptGenie->lError, GENIE_LERROR_FAILED);
    return;
  }

  uint8_t *pDest = pPixels + static_cast<ptrdiff_t>(static_cast<int64_t>(iFirstRow) * iPitch);
  const CORHANDLE hBuffer = AtomicLoad(&ptEntry->hBuffer);
  if (iPitch == iRowLen) {
    // Rows back to back: one read of the whole frame.
    const int64_t llBytes = static_cast<int64_t>(iRows) * iRowLen;
    if (llBytes > kllMaxFrameBytes ||
        CorBufferRead(hBuffer, kulBufferOffset, kulBufferOffset, pDest, static_cast<uint32_t>(llBytes)) != 0) {
      AtomicStore(&ptGenie->lError, GENIE_LERROR_FAILED);
    }
    return;
  }
  uint32_t ulCount = 0;
  const uint32_t ulLastPixel = static_cast<uint32_t>(iRowLen - 1);
  const uint32_t ulRowBytes = static_cast<uint32_t>(iRowLen);
  for (uint32_t ulRow = 0; ulRow < static_cast<uint32_t>(iRows); ++ulRow) {
    if (CorBufferReadLine(hBuffer, kulFirstPixel, ulRow, ulLastPixel, ulRow, &ulCount, pDest, ulRowBytes) != 0) {
      AtomicStore(&ptGenie->lError, GENIE_LERROR_FAILED);
      return;
    }
    pDest += iPitch;
  }
}

/* Raises the host's live-frame flag of the object; an object without live
 * records has no flag to raise. */
void FlagLiveFrame(const tAcqObject *ptObj) {
  const tCamSettings *ptSettings = ptObj->ptSettings;
  if (ptSettings == nullptr) return;
  const tLiveView *ptLiveView = ptSettings->ptLiveView;
  if (ptLiveView == nullptr) return;
  tLiveState *ptLiveState = ptLiveView->ptLiveState;
  if (ptLiveState == nullptr) return;
  // The host reads and clears this flag on its own threads.
  AtomicStore(&ptLiveState->bLiveFrame, kbLiveFrameLanded);
}

/* Takes the slot's completion lock.  When another completer keeps it for
 * over a second, most likely inside a slow host callback for this very
 * acquisition, this reports it and gives up: the holder completes it, and
 * going on without the lock could call the host and drop the hold twice. */
bool LockCompletion(tGenieAcqEntry *ptEntry) {
  if (GET_WRITE_LOCK(&ptEntry->lDoneLock)) return true;
  fputs(kszAcqFinishedFailed, stdout);
  fflush(stdout);
  return false;
}

/* Tells the host of the pending acquisition with its object, clears the
 * pending mark and drops the acquisition's read hold; the caller holds the
 * completion lock and has seen the mark set. */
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
  AtomicStore(&ptEntry->bPending, 0);
  // The pending acquisition's read hold on the slot goes with it.
  RELEASE_READ_LOCK(&ptEntry->lRWState);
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
  if (*pptObj != nullptr || bForget) AtomicStore(&ptEntry->ptAcqObj, static_cast<tAcqObject *>(nullptr));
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

uint32_t COR_CALL _FrameCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  (void)ulEventType;
  (void)ulEventCount;
  tGenieAcqEntry *ptEntry = static_cast<tGenieAcqEntry *>(pContext);
  const tAcqObject *ptObj = AtomicLoad(&ptEntry->ptAcqObj);
  // A frame before any acquisition on this slot has no destination and
  // nobody waiting for it.
  if (ptObj == nullptr) return 0;
  tGenie *ptGenie = AtomicLoad(&ptEntry->ptGenie);

  CopyFrame(ptEntry, ptObj, ptGenie);
  if (IsLiveObject(ptGenie, ptObj)) FlagLiveFrame(ptObj);
  // The test under the completion lock is the one that counts; this look
  // only spares the lock for the frames of a running live acquisition.
  if (AtomicLoad(&ptEntry->bPending) != 0) _AcqFinished(ptEntry);
  // Set last, so a waiting host thread wakes only after the host has been
  // told and the image is complete.
  const HANDLE hDoneEvent = AtomicLoad(&ptEntry->hDoneEvent);
  if (hDoneEvent != nullptr) KernelSetEvent(hDoneEvent);
  return 0;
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
  StopTransferAndWait(hXfer);
  DeliverTaken(ptEntry, ptObj);
}

void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry) {
  tAcqObject *ptObj = nullptr;
  if (TakeObject(ptEntry, true, &ptObj) && ptObj != nullptr) DeliverTaken(ptEntry, ptObj);
}

void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus) {
  fputs(szCallerLine, stdout);
  fflush(stdout);
  SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
  // The frame whose hold keeps the slot locked is completed now, so the
  // camera does not stay blocked behind it.
  if (AtomicLoad(&ptEntry->bPending) != 0) ForceCompletion(ptEntry, hXfer);
}
