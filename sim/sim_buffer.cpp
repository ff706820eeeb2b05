/* Buffers: real, zeroed memory of width x height x bytes per pixel, read
 * back with every range checked. */
#include <string.h>

#include "corapi.h"
#include "corsim.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// Larger buffers are refused rather than attempted: no camera is that big,
// and a 32-bit process would only fail later.
constexpr uint64_t kullMaxBufferBytes = CORSIM_MAX_BUFFER_BYTES;
constexpr int kiHighOffsetShift = 32;

CORSTATUS _BufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType,
                     CORHANDLE *phBuffer) {
  if (phBuffer == nullptr || ulWidth == 0 || ulHeight == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  const uint32_t ulBytesPerPixel = CorSimBytesPerPixel(ulFormat);
  if (ulBytesPerPixel == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  const uint64_t ullBytes = static_cast<uint64_t>(ulWidth) * ulHeight * ulBytesPerPixel;
  if (ullBytes > kullMaxBufferBytes) return CORSIM_STATUS_OUT_OF_RANGE;
  {
    tSimState &tState = _SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    if (_SimServerIndex(tState, hServer) < 0) return CORSIM_STATUS_INVALID_HANDLE;
  }
  // The memory is had without the lock: a large allocation must not stall
  // the other cameras.
  auto spBuffer = std::make_shared<tSimBuffer>();
  spBuffer->ulWidth = ulWidth;
  spBuffer->ulHeight = ulHeight;
  spBuffer->ulFormat = ulFormat;
  spBuffer->ulBytesPerPixel = ulBytesPerPixel;
  spBuffer->ulType = ulType;
  spBuffer->vData.assign(static_cast<size_t>(ullBytes), 0);

  tSimState &tState = _SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const CORHANDLE hBuffer = _SimNewHandle(tState, kSimKindBuffer);
  tState.mapBuffers[hBuffer] = spBuffer;
  *phBuffer = hBuffer;
  return 0;
}

CORSTATUS _BufferFree(CORHANDLE hBuffer) {
  tSimState &tState = _SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return tState.mapBuffers.erase(hBuffer) != 0 ? CORSTATUS{0} : CORSIM_STATUS_INVALID_HANDLE;
}

std::shared_ptr<tSimBuffer> _FindBuffer(CORHANDLE hBuffer) {
  tSimState &tState = _SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return _SimFind(tState.mapBuffers, hBuffer);
}

CORSTATUS _BufferRead(CORHANDLE hBuffer, uint64_t ullOffset, void *pDest, uint32_t ulSize) {
  const auto spBuffer = _FindBuffer(hBuffer);
  if (!spBuffer) return CORSIM_STATUS_INVALID_HANDLE;
  if (pDest == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  const uint64_t ullBytes = spBuffer->vData.size();
  // Written so that no sum can overflow: offset first, then what is left.
  if (ullOffset > ullBytes || ulSize > ullBytes - ullOffset) return CORSIM_STATUS_OUT_OF_RANGE;
  memcpy(pDest, spBuffer->vData.data() + ullOffset, ulSize);
  return 0;
}

CORSTATUS _BufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                          uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const auto spBuffer = _FindBuffer(hBuffer);
  if (!spBuffer) return CORSIM_STATUS_INVALID_HANDLE;
  if (pDest == nullptr || pulCount == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  // One row at a time, left to right.
  if (ulY2 != ulY1 || ulX1 > ulX2) return CORSIM_STATUS_INVALID_ARGUMENT;
  if (ulX2 >= spBuffer->ulWidth || ulY1 >= spBuffer->ulHeight) return CORSIM_STATUS_OUT_OF_RANGE;
  const uint32_t ulPixels = ulX2 - ulX1 + 1u;
  const uint64_t ullRowBytes = static_cast<uint64_t>(spBuffer->ulWidth) * spBuffer->ulBytesPerPixel;
  const uint64_t ullBytes = static_cast<uint64_t>(ulPixels) * spBuffer->ulBytesPerPixel;
  if (ullBytes > ulSize) return CORSIM_STATUS_WRONG_SIZE;
  const uint64_t ullOffset = ulY1 * ullRowBytes + static_cast<uint64_t>(ulX1) * spBuffer->ulBytesPerPixel;
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  memcpy(pDest, spBuffer->vData.data() + ullOffset, static_cast<size_t>(ullBytes));
  *pulCount = ulPixels;
  return 0;
}

}  // namespace

extern "C" {

uint32_t CorSimBytesPerPixel(uint32_t ulFormat) {
  switch (ulFormat) {
    case CORSIM_FORMAT_MONO8:
      return sizeof(uint8_t);
    case CORSIM_FORMAT_MONO16:
      return sizeof(uint16_t);
    default:
      return 0;
  }
}

CORSTATUS COR_CALL CorBufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat,
                                uint32_t ulType, CORHANDLE *phBuffer) {
  tSimCallInfo tInfo = _SimCall(kSimOpBufferNew, {hServer, ulWidth, ulHeight, ulFormat, ulType});
  tInfo.phOut = phBuffer;
  return _SimRunOp(tInfo, [&] { return _BufferNew(hServer, ulWidth, ulHeight, ulFormat, ulType, phBuffer); });
}

CORSTATUS COR_CALL CorBufferFree(CORHANDLE hBuffer) {
  return _SimRunOp(_SimCall(kSimOpBufferFree, {hBuffer}), [&] { return _BufferFree(hBuffer); });
}

CORSTATUS COR_CALL CorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                                 uint32_t ulSize) {
  const tSimCallInfo tInfo = _SimCall(kSimOpBufferRead, {hBuffer, ulOffsetLow, ulOffsetHigh, ulSize});
  return _SimRunOp(tInfo, [&] {
    const uint64_t ullOffset = (static_cast<uint64_t>(ulOffsetHigh) << kiHighOffsetShift) | ulOffsetLow;
    return _BufferRead(hBuffer, ullOffset, pDest, ulSize);
  });
}

CORSTATUS COR_CALL CorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                                     uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const tSimCallInfo tInfo = _SimCall(kSimOpBufferReadLine, {hBuffer, ulX1, ulY1, ulX2, ulY2, ulSize});
  return _SimRunOp(tInfo, [&] { return _BufferReadLine(hBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize); });
}

const uint8_t *CorSimBufferBytes(CORHANDLE hBuffer, uint32_t *pulSize) {
  const auto spBuffer = _FindBuffer(hBuffer);
  if (!spBuffer) return nullptr;
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  // A buffer never exceeds kullMaxBufferBytes, so its size fits.
  if (pulSize != nullptr) *pulSize = static_cast<uint32_t>(spBuffer->vData.size());
  return spBuffer->vData.data();
}

int32_t CorSimBufferFrame(CORHANDLE hBuffer, uint32_t *piCam, uint32_t *pulFrame) {
  const auto spBuffer = _FindBuffer(hBuffer);
  if (!spBuffer) return 0;
  std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
  if (!spBuffer->bHasFrame) return 0;
  if (piCam != nullptr) *piCam = spBuffer->iFrameCam;
  if (pulFrame != nullptr) *pulFrame = spBuffer->ulFrame;
  return 1;
}

}  // extern "C"
