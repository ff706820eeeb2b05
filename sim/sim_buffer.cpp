/* Buffers: real, zeroed memory of width x height x bytes per pixel, read
 * back with every range checked, and found for a read without a lock. */
#include "sim_buffer.h"

#include <string.h>

#include <atomic>
#include <thread>

#include "buffer_read.h"
#include "corapi.h"
#include "corsim.h"
#include "sim_faults.h"
#include "sim_state.h"
#include "sim_threads.h"

namespace {

// Larger buffers are refused rather than attempted: no camera is that big,
// and a 32-bit process would only fail later.
constexpr uint64_t kullMaxBufferBytes = CORSIM_MAX_BUFFER_BYTES;

/* The lock-free table: a buffer sits in the slot its handle's low bits
 * name, when that slot is free; handles are handed out in sequence, so two
 * buffers open at once rarely share a slot, and one that finds its slot
 * taken is still found through the map. */
constexpr uint32_t kulTableSlots = 1024;  // a power of two
constexpr uint32_t kulTableMask = kulTableSlots - 1u;

struct tBufferSlot {
  std::atomic<CORHANDLE> hBuffer;     // 0 when free; set last, cleared first
  std::atomic<tSimBuffer *> ptBuffer; // owned by the map's shared_ptr
};

tBufferSlot s_atTable[kulTableSlots];

tBufferSlot &SlotOf(CORHANDLE hBuffer) { return s_atTable[hBuffer & kulTableMask]; }

/* Caller holds the state's lock, as for every change of the table. */
void Publish(CORHANDLE hBuffer, tSimBuffer *ptBuffer) {
  tBufferSlot &tSlot = SlotOf(hBuffer);
  if (tSlot.hBuffer.load(std::memory_order_relaxed) != 0) return;
  tSlot.ptBuffer.store(ptBuffer, std::memory_order_relaxed);
  tSlot.hBuffer.store(hBuffer, std::memory_order_release);
}

void Unpublish(CORHANDLE hBuffer) {
  tBufferSlot &tSlot = SlotOf(hBuffer);
  if (tSlot.hBuffer.load(std::memory_order_relaxed) != hBuffer) return;
  tSlot.hBuffer.store(0, std::memory_order_seq_cst);
  tSlot.ptBuffer.store(nullptr, std::memory_order_relaxed);
}

/* Finds the buffer for a read of its bytes without a lock: publishes it in
 * the reader's record, then checks that it is still in the table and that
 * no frame is being written into it, so that a freer or writer that comes
 * later waits for the read to end.  Null (and nothing published) when the
 * read must take the other way. */
[[gnu::always_inline]] inline tSimBuffer *BeginFastRead(CORHANDLE hBuffer, tSimThreadRecord &tSelf) {
  tBufferSlot &tSlot = SlotOf(hBuffer);
  if (tSlot.hBuffer.load(std::memory_order_acquire) != hBuffer) return nullptr;
  tSimBuffer *ptBuffer = tSlot.ptBuffer.load(std::memory_order_acquire);
  if (ptBuffer == nullptr) return nullptr;
  SimPublishReading(tSelf, ptBuffer);
  if (tSlot.hBuffer.load(std::memory_order_seq_cst) == hBuffer &&
      tSlot.ptBuffer.load(std::memory_order_relaxed) == ptBuffer &&
      !ptBuffer->bWriting.load(std::memory_order_seq_cst)) {
    return ptBuffer;
  }
  SimEndReading(tSelf);
  return nullptr;
}

/* Takes the buffer's own lock for a read, counted when it comes and when
 * it has the lock, so that the next frame's writer lets it in first
 * (SimLetWaitingReadersIn).  The counts order nothing but the writer's
 * wait; the mutex orders the bytes. */
std::unique_lock<std::mutex> LockForRead(tSimBuffer &tBuffer) {
  tBuffer.ulLockedArrived.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lkData(tBuffer.mtxData);
  tBuffer.ulLockedEntered.fetch_add(1, std::memory_order_relaxed);
  return lkData;
}

/* The other way: the buffer found in the map under the state's lock, held,
 * and read under its own lock, which a frame being written holds. */
template <typename F>
[[gnu::noinline]] CORSTATUS LockedRead(CORHANDLE hBuffer, F fnRead) {
  std::shared_ptr<tSimBuffer> spBuffer;
  {
    tSimState &tState = SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    spBuffer = CamLibFind(tState.mapBuffers, hBuffer);
  }
  if (!spBuffer) return CORSIM_STATUS_INVALID_HANDLE;
  const std::unique_lock<std::mutex> lkData = LockForRead(*spBuffer);
  return fnRead(*spBuffer);
}

/* Runs a read of the buffer's bytes, fnRead(const tSimBuffer &), on the
 * buffer the handle names. */
template <typename F>
CORSTATUS WithBufferRead(CORHANDLE hBuffer, F fnRead) {
  tSimThreadRecord &tSelf = SimThisThread();
  const tSimBuffer *ptBuffer = BeginFastRead(hBuffer, tSelf);
  if (ptBuffer == nullptr) return LockedRead(hBuffer, fnRead);
  const CORSTATUS ulStatus = fnRead(*ptBuffer);
  SimEndReading(tSelf);
  return ulStatus;
}

CORSTATUS BufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType,
                     CORHANDLE *phBuffer) {
  if (phBuffer == nullptr || ulWidth == 0 || ulHeight == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  const uint32_t ulBytesPerPixel = CorSimBytesPerPixel(ulFormat);
  if (ulBytesPerPixel == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  const uint64_t ullBytes = static_cast<uint64_t>(ulWidth) * ulHeight * ulBytesPerPixel;
  if (ullBytes > kullMaxBufferBytes) return CORSIM_STATUS_OUT_OF_RANGE;
  {
    tSimState &tState = SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    if (SimServerIndex(tState, hServer) < 0) return CORSIM_STATUS_INVALID_HANDLE;
  }
  const tCamLibBufferShape tShape{ulWidth, ulHeight, ulFormat, ulBytesPerPixel, ulType};
  auto spBuffer = CamLibNewFrameBuffer<tSimBuffer>(tShape, static_cast<size_t>(ullBytes));

  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tSimBuffer *ptBuffer = spBuffer.get();
  const CORHANDLE hBuffer = CamLibAdd(tState, tState.mapBuffers, kSimKindBuffer, std::move(spBuffer));
  Publish(hBuffer, ptBuffer);
  *phBuffer = hBuffer;
  return 0;
}

CORSTATUS BufferFree(CORHANDLE hBuffer) {
  std::shared_ptr<tSimBuffer> spBuffer;
  {
    tSimState &tState = SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    spBuffer = CamLibTake(tState.mapBuffers, hBuffer);
    if (!spBuffer) return CORSIM_STATUS_INVALID_HANDLE;
    Unpublish(hBuffer);
  }
  // Released only once no read found it in the table before it left.
  SimWaitForReaders(spBuffer.get());
  return 0;
}

std::shared_ptr<tSimBuffer> FindBuffer(CORHANDLE hBuffer) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return CamLibFind(tState.mapBuffers, hBuffer);
}

/* A read's refusal as the simulator's status. */
CORSTATUS RefusalStatus(eCamLibReadRefusal eRefusal) {
  switch (eRefusal) {
    case kCamLibReadAllowed:
      return 0;
    case kCamLibReadNoDestination:
    case kCamLibReadNotOneRow:
      return CORSIM_STATUS_INVALID_ARGUMENT;
    case kCamLibReadOutside:
      return CORSIM_STATUS_OUT_OF_RANGE;
    case kCamLibReadTooSmall:
      return CORSIM_STATUS_WRONG_SIZE;
  }
  return CORSIM_STATUS_INVALID_ARGUMENT;
}

CORSTATUS ReadBytes(const tSimBuffer &tBuffer, uint64_t ullOffset, void *pDest, uint32_t ulSize) {
  const tCamLibRead tRead = CamLibCheckRead(tBuffer.vData.size(), ullOffset, pDest, ulSize);
  if (tRead.eRefusal != kCamLibReadAllowed) return RefusalStatus(tRead.eRefusal);
  memcpy(pDest, tBuffer.vData.data() + tRead.ullOffset, static_cast<size_t>(tRead.ullBytes));
  return 0;
}

CORSTATUS ReadLine(const tSimBuffer &tBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                    uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const tCamLibRead tRead = CamLibCheckReadLine(tBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize);
  if (tRead.eRefusal != kCamLibReadAllowed) return RefusalStatus(tRead.eRefusal);
  memcpy(pDest, tBuffer.vData.data() + tRead.ullOffset, static_cast<size_t>(tRead.ullBytes));
  *pulCount = tRead.ulPixels;
  return 0;
}

}  // namespace

void SimBeginFrameWrite(tSimBuffer &tBuffer) {
  tBuffer.bWriting.store(true, std::memory_order_seq_cst);
  SimWaitForReaders(&tBuffer);
}

void SimEndFrameWrite(tSimBuffer &tBuffer) { tBuffer.bWriting.store(false, std::memory_order_release); }

void SimLetWaitingReadersIn(tSimBuffer &tBuffer) {
  // Only the reads that had come by now are waited for: reads that keep
  // coming (the control interface's reads always take the lock) cannot
  // hold the writer back for longer than one turn of each.  The difference
  // is taken as signed, so the counts may wrap.
  const uint32_t ulArrived = tBuffer.ulLockedArrived.load(std::memory_order_relaxed);
  while (static_cast<int32_t>(ulArrived - tBuffer.ulLockedEntered.load(std::memory_order_relaxed)) > 0) {
    std::this_thread::yield();
  }
}

std::map<CORHANDLE, std::shared_ptr<tSimBuffer>> SimCloseAllBuffers(tSimState &tState) {
  for (const auto &[hBuffer, spBuffer] : tState.mapBuffers) Unpublish(hBuffer);
  std::map<CORHANDLE, std::shared_ptr<tSimBuffer>> mapBuffers;
  mapBuffers.swap(tState.mapBuffers);
  return mapBuffers;
}

void SimReleaseBuffers(std::map<CORHANDLE, std::shared_ptr<tSimBuffer>> &mapBuffers) {
  for (const auto &[hBuffer, spBuffer] : mapBuffers) SimWaitForReaders(spBuffer.get());
  mapBuffers.clear();
}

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
  tSimCallInfo tInfo = SimCall(kSimOpBufferNew, {hServer, ulWidth, ulHeight, ulFormat, ulType});
  tInfo.phOut = phBuffer;
  return SimRunOp(tInfo, [&] { return BufferNew(hServer, ulWidth, ulHeight, ulFormat, ulType, phBuffer); });
}

CORSTATUS COR_CALL CorBufferFree(CORHANDLE hBuffer) {
  return SimRunOp(SimCall(kSimOpBufferFree, {hBuffer}), [&] { return BufferFree(hBuffer); });
}

CORSTATUS COR_CALL CorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                                 uint32_t ulSize) {
  const auto fnInfo = [&] { return SimCall(kSimOpBufferRead, {hBuffer, ulOffsetLow, ulOffsetHigh, ulSize}); };
  return SimRunOpDescribed(kSimOpBufferRead, fnInfo, [&] {
    const uint64_t ullOffset = CamLibReadOffset(ulOffsetLow, ulOffsetHigh);
    return WithBufferRead(hBuffer, [&](const tSimBuffer &tBuffer) { return ReadBytes(tBuffer, ullOffset, pDest, ulSize); });
  });
}

CORSTATUS COR_CALL CorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                                     uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const auto fnInfo = [&] { return SimCall(kSimOpBufferReadLine, {hBuffer, ulX1, ulY1, ulX2, ulY2, ulSize}); };
  return SimRunOpDescribed(kSimOpBufferReadLine, fnInfo, [&] {
    return WithBufferRead(hBuffer, [&](const tSimBuffer &tBuffer) {
      return ReadLine(tBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize);
    });
  });
}

const uint8_t *CorSimBufferBytes(CORHANDLE hBuffer, uint32_t *pulSize) {
  const auto spBuffer = FindBuffer(hBuffer);
  if (!spBuffer) return nullptr;
  const std::unique_lock<std::mutex> lkData = LockForRead(*spBuffer);
  // A buffer never exceeds kullMaxBufferBytes, so its size fits.
  if (pulSize != nullptr) *pulSize = static_cast<uint32_t>(spBuffer->vData.size());
  return spBuffer->vData.data();
}

int32_t CorSimBufferFrame(CORHANDLE hBuffer, uint32_t *piCam, uint32_t *pulFrame) {
  const auto spBuffer = FindBuffer(hBuffer);
  if (!spBuffer) return 0;
  const std::unique_lock<std::mutex> lkData = LockForRead(*spBuffer);
  if (!spBuffer->bHasFrame) return 0;
  if (piCam != nullptr) *piCam = spBuffer->iFrameCam;
  if (pulFrame != nullptr) *pulFrame = spBuffer->ulFrame;
  return 1;
}

}  // extern "C"
