/* Frame delivery: the transfer's end-of-frame callback, which copies a
 * landed frame into the host's image, raises the live-frame flag and hands
 * the pending frame to its completion (_AcqFinished, core/slot.h).  While a
 * forced completion holds the object, once a single frame has been
 * completed, and once teardown has begun its release, the slot's object is
 * null and the callback copies nothing.  Each run is counted on the slot,
 * so that teardown can wait until none runs.  With the trace on, the
 * callback's entry, copy and return are traced (core/callback_trace.h). */
#include <stddef.h>
#include <stdint.h>

#include "acquire.h"
#include "atomic_field.h"
#include "callback_trace.h"
#include "corapi_trace.h"
#include "genie.h"
#include "kernel_calls.h"
#include "locks.h"
#include "trace.h"

namespace {

constexpr uint32_t kulFirstPixel = 0;
constexpr uint32_t kulBufferOffset = 0;
// No image of a 32-bit host spans more bytes than its 32-bit signed
// arithmetic holds: a whole frame read in one call has a byte count that
// fits, and no row of an image ends further from pPixels, in any build, so
// the native builds refuse what the DLL must.
constexpr int64_t kllMaxImageBytes = INT32_MAX;
constexpr int32_t kbLiveFrameLanded = 1;

/* True when every destination row of the descriptor starts at or after
 * pPixels and ends within the process's address space and within
 * kllMaxImageBytes of pPixels.  Row i starts (iFirstRow + i) * iPitch
 * bytes from pPixels; in 64-bit arithmetic no such product or sum of
 * 32-bit fields can overflow.  The rows step evenly, so the first and the
 * last bound them all.  iRows and iRowLen are positive. */
bool RowsStayInHostMemory(const uint8_t *pPixels, int32_t iRowLen, int32_t iRows, int32_t iPitch,
                          int32_t iFirstRow) {
  const int64_t llFirstStart = static_cast<int64_t>(iFirstRow) * iPitch;
  const int64_t llLastStart = (static_cast<int64_t>(iFirstRow) + iRows - 1) * iPitch;
  const int64_t llLowest = llFirstStart < llLastStart ? llFirstStart : llLastStart;
  const int64_t llHighest = llFirstStart > llLastStart ? llFirstStart : llLastStart;
  if (llLowest < 0) return false;
  const uint64_t ullEnd = static_cast<uint64_t>(llHighest) + static_cast<uint64_t>(iRowLen);
  // pPixels is not null, so this cannot wrap.
  const uint64_t ullAddressesLeft = static_cast<uint64_t>(UINTPTR_MAX - reinterpret_cast<uintptr_t>(pPixels)) + 1u;
  return ullEnd <= ullAddressesLeft && ullEnd <= static_cast<uint64_t>(kllMaxImageBytes);
}

/* Copies the frame from the slot's buffer into the object's image, reading
 * each field of the image descriptor once.  A descriptor without image
 * memory, without rows or with rows of no bytes reads nothing.  A negative
 * row length would hand the camera library a count it must refuse, so it
 * is not passed on: the copy counts as failed at once, as that refusal
 * would make it.  So does a descriptor any of whose rows would lie before
 * pPixels, beyond the end of the address space or further from pPixels
 * than any image of a 32-bit host reaches: the host's memory cannot be
 * there, and nothing is read.  A failed read marks the record's
 * lError and ends the copy; rows already copied stay. */
void CopyFrame(const tGenieAcqEntry *ptEntry, const tAcqObject *ptObj, tGenie *ptGenie) {
  const tImageDesc *ptImage = ptObj->ptImage;
  if (ptImage == nullptr) return;
  uint8_t *pPixels = ptImage->pPixels;
  const int32_t iRowLen = ptImage->iRowLen;
  const int32_t iRows = ptImage->iRows;
  const int32_t iPitch = ptImage->iPitch;
  const int32_t iFirstRow = ptImage->iFirstRow;
  if (pPixels == nullptr || iRows <= 0 || iRowLen == 0) return;
  if (iRowLen < 0 || !RowsStayInHostMemory(pPixels, iRowLen, iRows, iPitch, iFirstRow)) {
    AtomicStore(&ptGenie->lError, GENIE_LERROR_FAILED);
    return;
  }

  // Checked above to lie within the address space; the offset may exceed
  // what a 32-bit ptrdiff_t holds, so it is added as an address.
  uint8_t *pDest = reinterpret_cast<uint8_t *>(reinterpret_cast<uintptr_t>(pPixels) +
                                               static_cast<uintptr_t>(static_cast<int64_t>(iFirstRow) * iPitch));
  const CORHANDLE hBuffer = ptEntry->Buffer();
  if (iPitch == iRowLen) {
    // Rows back to back: one read of the whole frame, whose byte count
    // the check above bounds by kllMaxImageBytes.
    const uint32_t ulBytes = static_cast<uint32_t>(static_cast<int64_t>(iRows) * iRowLen);
    if (CorBufferRead(hBuffer, kulBufferOffset, kulBufferOffset, pDest, ulBytes) != 0) {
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

/* Everything the frame callback does with a landed frame.  ptTrace is null
 * while the trace is off, and the compiler drops the trace's step from
 * that path. */
inline void DeliverFrame(tGenieAcqEntry *ptEntry, tFrameTrace *ptTrace) {
  const tAcqObject *ptObj = ptEntry->FrameObject();
  // A frame before any acquisition on this slot, or after a single frame's
  // completion, has no destination and nobody waiting for it.
  if (ptObj == nullptr) return;
  tGenie *ptGenie = ptEntry->Genie();

  CopyFrame(ptEntry, ptObj, ptGenie);
  if (ptTrace != nullptr) FrameTraceCopied(ptTrace);
  if (IsLiveObject(ptGenie, ptObj)) FlagLiveFrame(ptObj);
  // The test under the completion lock is the one that counts; this look
  // only spares the lock for the frames of a running live acquisition.
  if (ptEntry->IsPending()) _AcqFinished(ptEntry);
  // Set last, so a waiting host thread wakes only after the host has been
  // told and the image is complete.
  ptEntry->SetDoneEvent();
}

}  // namespace

uint32_t COR_CALL _FrameCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  (void)ulEventType;
  (void)ulEventCount;
  tGenieAcqEntry *ptEntry = static_cast<tGenieAcqEntry *>(pContext);
  // Counted in before the slot's object is read, so a teardown that has
  // forgotten the objects and then finds no callback counted in knows that
  // every later one finds none (both sides are sequentially consistent).
  ptEntry->FrameCallbackIn();
  if (!TraceOn()) {
    DeliverFrame(ptEntry, nullptr);
  } else {
    tFrameTrace tTrace;
    FrameTraceEnter(&tTrace, ptEntry);
    DeliverFrame(ptEntry, &tTrace);
    FrameTraceLeave(&tTrace);
  }
  ptEntry->FrameCallbackOut();
  return 0;
}
