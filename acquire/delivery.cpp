/* Frame delivery: the transfer's end-of-frame callback, which copies a
 * landed frame into the host's image, raises the live-frame flag and hands
 * the pending frame to its completion (acquire/pending_frame.cpp).  While a
 * forced completion holds the object, the slot's object is null and the
 * callback copies nothing.  With the trace on, the callback's entry, copy
 * and return are traced (core/callback_trace.h). */
#include <stddef.h>

#include "acquire.h"
#include "atomic_field.h"
#include "callback_trace.h"
#include "corapi.h"
#include "genie.h"
#include "kernel_calls.h"
#include "pending_frame.h"
#include "trace.h"

namespace {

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

/* Copies a landed frame and completes its acquisition; false for a frame
 * before any acquisition on the slot, which has no destination and nobody
 * waiting for it.  ptTrace is null while the trace is off, and the
 * compiler drops the trace's step from that path. */
inline bool DeliverFrame(tGenieAcqEntry *ptEntry, tFrameTrace *ptTrace) {
  const tAcqObject *ptObj = AtomicLoad(&ptEntry->ptAcqObj);
  if (ptObj == nullptr) return false;
  tGenie *ptGenie = AtomicLoad(&ptEntry->ptGenie);

  CopyFrame(ptEntry, ptObj, ptGenie);
  if (ptTrace != nullptr) FrameTraceCopied(ptTrace);
  if (IsLiveObject(ptGenie, ptObj)) FlagLiveFrame(ptObj);
  // The test under the completion lock is the one that counts; this look
  // only spares the lock for the frames of a running live acquisition.
  if (AtomicLoad(&ptEntry->bPending) != 0) _AcqFinished(ptEntry);
  return true;
}

}  // namespace

uint32_t COR_CALL _FrameCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  (void)ulEventType;
  (void)ulEventCount;
  tGenieAcqEntry *ptEntry = static_cast<tGenieAcqEntry *>(pContext);
  tFrameTrace tTrace;
  const bool bTraced = TraceOn();
  if (bTraced) FrameTraceEnter(&tTrace, ptEntry);
  if (bTraced ? DeliverFrame(ptEntry, &tTrace) : DeliverFrame(ptEntry, nullptr)) {
    // Set last, so a waiting host thread wakes only after the host has been
    // told and the image is complete.
    const HANDLE hDoneEvent = AtomicLoad(&ptEntry->hDoneEvent);
    if (hDoneEvent != nullptr) KernelSetEvent(hDoneEvent);
  }
  if (bTraced) FrameTraceLeave(&tTrace);
  return 0;
}
