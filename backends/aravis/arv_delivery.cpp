/* The delivery thread of a transfer: it takes the buffers Aravis has
 * filled, one at a time, puts each complete frame that a start asked for in
 * the transfer's frame buffer and calls the registered callback.  Only then
 * does it look at the next frame, so a callback never overlaps the next
 * frame's arrival in the frame buffer.
 *
 * A frame is delivered when the transfer runs, the frame's first packet
 * arrived after the current start told the camera to acquire, Aravis
 * received it whole, and its pixels fit the frame buffer.  Everything else
 * is counted and handed back to Aravis unseen by the callback.
 *
 * A frame of exactly the frame buffer's size is not copied: the frame
 * buffer keeps its Aravis buffer as its contents, and gives the one it held
 * before back to the stream that one came from.  A frame of another size
 * is copied into the frame buffer's own memory, the rows and columns both
 * have, and its Aravis buffer goes straight back; so is a frame of a
 * packed format, unpacked on the way.
 */
#include <string.h>

#include <algorithm>

#include "arv_pixel_format.h"
#include "arv_state.h"
#include "arv_xfer.h"

namespace {

// How long the thread waits for a buffer before it looks whether it is to
// end: the longest a disconnect waits for it.
constexpr guint64 kullPollUs = 20000;

thread_local const tArvXfer *t_ptDeliveryOf = nullptr;

enum eFrameFate { kFrameDeliver, kFrameDiscard, kFrameIncomplete, kFrameReject };

/* What happens to a filled buffer; the caller holds the transfer's mtx. */
eFrameFate FateOf(const tArvXfer &tXfer, ArvBuffer *ptBuffer) {
  const bool bRunning = tXfer.ulRemaining != 0 || tXfer.bContinuous;
  if (!bRunning || ArvStampedBefore(arv_buffer_get_system_timestamp(ptBuffer), tXfer.tStartTime)) {
    return kFrameDiscard;
  }
  if (arv_buffer_get_status(ptBuffer) != ARV_BUFFER_STATUS_SUCCESS) return kFrameIncomplete;
  if (arv_buffer_get_payload_type(ptBuffer) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE) return kFrameReject;
  if (ArvBufferFormatOf(arv_buffer_get_image_pixel_format(ptBuffer)) != tXfer.spBuffer->ulFormat) {
    return kFrameReject;
  }
  return kFrameDeliver;
}

/* Gives the held frame's buffer back to its stream, so that Aravis fills
 * it again; with bKeep its image is first copied into the frame buffer's
 * own memory, which then reads as the held frame did.  The caller holds the
 * frame buffer's mtxData, so no read of the held image is under way. */
void GiveBackHeld(tArvBuffer &tFrame, bool bKeep) {
  if (tFrame.ptHeld == nullptr) return;
  if (bKeep) memcpy(tFrame.vData.data(), tFrame.pHeldImage, tFrame.vData.size());
  arv_stream_push_buffer(tFrame.ptHeldFrom, tFrame.ptHeld);
  tFrame.ptHeld = nullptr;
  tFrame.ptHeldFrom = nullptr;
  tFrame.pHeldImage = nullptr;
}

/* Unpacks a packed frame into the frame buffer's own memory, the rows and
 * columns both have; the rest keeps the last frame.  The caller holds
 * mtxData. */
void UnpackFrame(const tArvPixelFormatInfo &tInfo, const uint8_t *pImage, size_t ulImageBytes, gint iWidth,
                  gint iHeight, tArvBuffer &tFrame) {
  GiveBackHeld(tFrame, true);
  const size_t ulRows = std::min(static_cast<size_t>(iHeight), static_cast<size_t>(tFrame.ulHeight));
  const size_t ulColumns = std::min(static_cast<size_t>(iWidth), static_cast<size_t>(tFrame.ulWidth));
  const size_t ulDestRow = static_cast<size_t>(tFrame.ulWidth) * tFrame.ulBytesPerPixel;
  for (size_t r = 0; r < ulRows; ++r) {
    const uint64_t ullFirst = static_cast<uint64_t>(r) * static_cast<uint64_t>(iWidth);
    if (ArvUnpackPixels(tInfo.ePacking, pImage, ulImageBytes, ullFirst, ulColumns,
                         tFrame.vData.data() + r * ulDestRow) != ulColumns) {
      break;
    }
  }
}

/* Makes the filled buffer's frame the frame buffer's contents, and hands
 * the buffer back to the stream unless the frame buffer keeps it. */
void PutFrame(ArvStream *ptStream, ArvBuffer *ptBuffer, tArvBuffer &tFrame) {
  size_t ulImageBytes = 0;
  const uint8_t *pImage = static_cast<const uint8_t *>(arv_buffer_get_image_data(ptBuffer, &ulImageBytes));
  const gint iWidth = arv_buffer_get_image_width(ptBuffer);
  const gint iHeight = arv_buffer_get_image_height(ptBuffer);
  std::lock_guard<std::mutex> lkData(tFrame.mtxData);
  if (pImage == nullptr || iWidth <= 0 || iHeight <= 0) {
    // Nothing to show: the frame buffer keeps what it has.
    arv_stream_push_buffer(ptStream, ptBuffer);
    return;
  }
  const tArvPixelFormatInfo *ptInfo = ArvPixelFormatInfo(arv_buffer_get_image_pixel_format(ptBuffer));
  if (ptInfo != nullptr && ptInfo->ePacking != kArvAsItComes) {
    UnpackFrame(*ptInfo, pImage, ulImageBytes, iWidth, iHeight, tFrame);
    arv_stream_push_buffer(ptStream, ptBuffer);
    return;
  }
  const bool bExact = static_cast<uint32_t>(iWidth) == tFrame.ulWidth &&
                      static_cast<uint32_t>(iHeight) == tFrame.ulHeight && ulImageBytes >= tFrame.vData.size();
  if (bExact) {
    GiveBackHeld(tFrame, false);
    tFrame.ptHeld = ptBuffer;
    tFrame.ptHeldFrom = ptStream;
    tFrame.pHeldImage = pImage;
    return;
  }
  // The frame covers part of the frame buffer at most; the rest keeps the
  // last frame, so a held one is copied in before it goes back.
  GiveBackHeld(tFrame, true);
  const size_t ulSourceRow = static_cast<size_t>(iWidth) * tFrame.ulBytesPerPixel;
  const size_t ulDestRow = static_cast<size_t>(tFrame.ulWidth) * tFrame.ulBytesPerPixel;
  const size_t ulRows = std::min({static_cast<size_t>(iHeight), static_cast<size_t>(tFrame.ulHeight),
                                  ulImageBytes / ulSourceRow});
  const size_t ulRowBytes = std::min(ulSourceRow, ulDestRow);
  if (ulSourceRow == ulDestRow) {
    memcpy(tFrame.vData.data(), pImage, ulRows * ulRowBytes);
  } else {
    for (size_t r = 0; r < ulRows; ++r) {
      memcpy(tFrame.vData.data() + r * ulDestRow, pImage + r * ulSourceRow, ulRowBytes);
    }
  }
  arv_stream_push_buffer(ptStream, ptBuffer);
}

/* Hands one filled buffer on: into the frame buffer, or back to Aravis. */
void Handle(tArvXfer &tXfer, ArvStream *ptStream, ArvBuffer *ptBuffer) {
  CORCALLBACK pfnCallback = nullptr;
  void *pContext = nullptr;
  uint32_t ulEventType = 0;
  uint32_t ulEvents = 0;
  uint64_t ullStart = 0;
  bool bLast = false;
  {
    std::lock_guard<std::mutex> lk(tXfer.mtx);
    switch (FateOf(tXfer, ptBuffer)) {
      case kFrameDiscard:
        ++tXfer.tCounts.ullDiscarded;
        arv_stream_push_buffer(ptStream, ptBuffer);
        return;
      case kFrameIncomplete:
        ++tXfer.tCounts.ullIncomplete;
        arv_stream_push_buffer(ptStream, ptBuffer);
        return;
      case kFrameReject:
        ++tXfer.tCounts.ullRejected;
        arv_stream_push_buffer(ptStream, ptBuffer);
        return;
      case kFrameDeliver:
        break;
    }
    if (!tXfer.bContinuous) --tXfer.ulRemaining;
    bLast = tXfer.ulRemaining == 0;
    ullStart = tXfer.ullStart;
    ++tXfer.tCounts.ullDelivered;
    ulEvents = ++tXfer.ulEvents;
    tXfer.bInCallback = true;
    pfnCallback = tXfer.pfnCallback;
    pContext = tXfer.pContext;
    ulEventType = tXfer.ulEventType;
  }

  PutFrame(ptStream, ptBuffer, *tXfer.spBuffer);
  if (pfnCallback != nullptr) pfnCallback(pContext, ulEventType, ulEvents);
  if (bLast) {
    // The start has its frames: the camera stops, or in trigger mode waits
    // for the next start's trigger.
    tArvCamera &tCamera = *tXfer.spCamera;
    std::lock_guard<std::mutex> lkIo(tCamera.mtxIo);
    ArvAfterStartEnds(tCamera, tXfer, ullStart);
  }

  std::lock_guard<std::mutex> lk(tXfer.mtx);
  tXfer.bInCallback = false;
  tXfer.cvIdle.notify_all();
}

}  // namespace

void ArvStreamEvent(void *pUserData, ArvStreamCallbackType eType, ArvBuffer *ptBuffer) {
  (void)ptBuffer;
  if (eType != ARV_STREAM_CALLBACK_TYPE_BUFFER_DONE) return;
  // Aravis has written the whole buffer and is about to queue it; this
  // release pairs with the delivery thread's lock once it takes the buffer.
  tArvXfer *ptXfer = static_cast<tArvXfer *>(pUserData);
  std::lock_guard<std::mutex> lk(ptXfer->mtxHandOver);
}

bool ArvOnDeliveryThreadOf(const tArvXfer &tXfer) { return t_ptDeliveryOf == &tXfer; }

void ArvTakeBackHeldFrame(tArvBuffer &tFrame, ArvStream *ptStream) {
  std::lock_guard<std::mutex> lkData(tFrame.mtxData);
  if (tFrame.ptHeldFrom == ptStream) GiveBackHeld(tFrame, true);
}

void ArvDeliveryMain(std::shared_ptr<tArvXfer> spXfer) {
  tArvXfer &tXfer = *spXfer;
  t_ptDeliveryOf = &tXfer;
  for (;;) {
    ArvStream *ptStream = nullptr;
    {
      std::lock_guard<std::mutex> lk(tXfer.mtx);
      if (tXfer.bQuit) break;
      ptStream = tXfer.ptStream;
    }
    ArvBuffer *ptBuffer = arv_stream_timeout_pop_buffer(ptStream, kullPollUs);
    if (ptBuffer == nullptr) continue;
    { std::lock_guard<std::mutex> lkHandOver(tXfer.mtxHandOver); }
    Handle(tXfer, ptStream, ptBuffer);
  }
  // Disconnected or freed from its own callback: nobody could join this
  // thread to close the stream, so it does so itself.
  ArvStream *ptStream = nullptr;
  {
    std::lock_guard<std::mutex> lk(tXfer.mtx);
    ptStream = tXfer.ptStream;
    tXfer.ptStream = nullptr;
  }
  if (ptStream != nullptr) {
    std::lock_guard<std::mutex> lkIo(tXfer.spCamera->mtxIo);
    ArvCloseStream(tXfer, ptStream);
  }
}
