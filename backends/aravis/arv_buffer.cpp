/* Frame buffers: zeroed host memory of width x height x bytes per pixel,
 * read back with every range checked.  A transfer's complete frames become
 * their contents: a frame of exactly their size as the Aravis buffer that
 * the frame buffer holds, which reads are served from, any other frame
 * copied into the host memory (arv_delivery.cpp). */
#include <string.h>

#include "arv_pixel_format.h"
#include "arv_state.h"
#include "arv_status.h"
#include "buffer_read.h"
#include "corapi.h"

namespace {

// Larger buffers are refused rather than attempted: no camera is that big,
// and a 32-bit process would only fail later.
constexpr uint64_t kullMaxBufferBytes = 256ull << 20;

std::shared_ptr<tArvBuffer> FindBuffer(CORHANDLE hBuffer) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return CamLibFind(tState.mapBuffers, hBuffer);
}

/* The first byte of the frame buffer's contents, vData.size() bytes: the
 * held frame's image, or the buffer's own memory.  The caller holds
 * mtxData. */
const uint8_t *Contents(const tArvBuffer &tBuffer) {
  return tBuffer.pHeldImage != nullptr ? tBuffer.pHeldImage : tBuffer.vData.data();
}

CORSTATUS NoBuffer(CORHANDLE hBuffer) {
  return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open buffer", hBuffer);
}

CORSTATUS BufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType,
                     CORHANDLE *phBuffer) {
  if (phBuffer == nullptr || ulWidth == 0 || ulHeight == 0) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorBufferNew: %ux%u, handle address %s", ulWidth, ulHeight,
                    phBuffer != nullptr ? "given" : "missing");
  }
  const uint32_t ulBytesPerPixel = ArvBytesPerPixel(ulFormat);
  if (ulBytesPerPixel == 0) {
    return ArvFail(CORARV_KIND_UNSUPPORTED_FORMAT, "CorBufferNew: no frame-buffer format 0x%08X", ulFormat);
  }
  const uint64_t ullBytes = static_cast<uint64_t>(ulWidth) * ulHeight * ulBytesPerPixel;
  if (ullBytes > kullMaxBufferBytes) {
    return ArvFail(CORARV_KIND_OUT_OF_RANGE, "CorBufferNew: %llu bytes is more than a frame buffer may have",
                    static_cast<unsigned long long>(ullBytes));
  }
  {
    tArvState &tState = ArvState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    if (!ArvIsServer(tState, hServer)) {
      return ArvFail(CORARV_KIND_INVALID_HANDLE, "CorBufferNew: 0x%08X is not a server", hServer);
    }
  }
  const tCamLibBufferShape tShape{ulWidth, ulHeight, ulFormat, ulBytesPerPixel, ulType};
  auto spBuffer = CamLibNewFrameBuffer<tArvBuffer>(tShape, static_cast<size_t>(ullBytes));

  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  *phBuffer = CamLibAdd(tState, tState.mapBuffers, kArvKindBuffer, std::move(spBuffer));
  return 0;
}

CORSTATUS BufferRead(CORHANDLE hBuffer, uint64_t ullOffset, void *pDest, uint32_t ulSize) {
  const auto spBuffer = FindBuffer(hBuffer);
  if (!spBuffer) return NoBuffer(hBuffer);
  if (pDest == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorBufferRead: no destination");
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  const uint64_t ullBytes = spBuffer->vData.size();
  const tCamLibRead tRead = CamLibCheckRead(ullBytes, ullOffset, pDest, ulSize);
  if (tRead.eRefusal != kCamLibReadAllowed) {
    return ArvFail(CORARV_KIND_OUT_OF_RANGE, "CorBufferRead: %u bytes at %llu of a %llu-byte buffer", ulSize,
                    static_cast<unsigned long long>(ullOffset), static_cast<unsigned long long>(ullBytes));
  }
  memcpy(pDest, Contents(*spBuffer) + tRead.ullOffset, static_cast<size_t>(tRead.ullBytes));
  return 0;
}

CORSTATUS BufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                          uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const auto spBuffer = FindBuffer(hBuffer);
  if (!spBuffer) return NoBuffer(hBuffer);
  const tCamLibRead tRead = CamLibCheckReadLine(*spBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize);
  switch (tRead.eRefusal) {
    case kCamLibReadAllowed:
      break;
    case kCamLibReadNoDestination:
      return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorBufferReadLine: no destination or count address");
    case kCamLibReadNotOneRow:
      return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorBufferReadLine: (%u,%u)-(%u,%u) is not part of one row", ulX1,
                      ulY1, ulX2, ulY2);
    case kCamLibReadOutside:
      return ArvFail(CORARV_KIND_OUT_OF_RANGE, "CorBufferReadLine: (%u,%u) is outside a %ux%u buffer", ulX2, ulY1,
                      spBuffer->ulWidth, spBuffer->ulHeight);
    case kCamLibReadTooSmall:
      return ArvFail(CORARV_KIND_WRONG_SIZE, "CorBufferReadLine: %llu bytes do not fit %u",
                      static_cast<unsigned long long>(tRead.ullBytes), ulSize);
  }
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  memcpy(pDest, Contents(*spBuffer) + tRead.ullOffset, static_cast<size_t>(tRead.ullBytes));
  *pulCount = tRead.ulPixels;
  return 0;
}

}  // namespace

extern "C" {

CORSTATUS COR_CALL CorBufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat,
                                uint32_t ulType, CORHANDLE *phBuffer) {
  return BufferNew(hServer, ulWidth, ulHeight, ulFormat, ulType, phBuffer);
}

CORSTATUS COR_CALL CorBufferFree(CORHANDLE hBuffer) {
  if (!ArvTake(ArvState().mapBuffers, hBuffer)) return NoBuffer(hBuffer);
  // A transfer that still uses the buffer keeps its memory, and a frame it
  // holds, until it is disconnected or freed itself; only the handle is
  // gone.
  return 0;
}

CORSTATUS COR_CALL CorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                                 uint32_t ulSize) {
  return BufferRead(hBuffer, CamLibReadOffset(ulOffsetLow, ulOffsetHigh), pDest, ulSize);
}

CORSTATUS COR_CALL CorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                                     uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  return BufferReadLine(hBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize);
}

}  // extern "C"
