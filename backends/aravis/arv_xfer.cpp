/* Transfer operations: creating, connecting, starting, stopping, waiting
 * for and freeing transfers.  The frames themselves are taken from the
 * Aravis stream and called back on each transfer's delivery thread
 * (arv_delivery.cpp).
 *
 * A transfer is running from a start until it has delivered the frames the
 * start asked for, or until it is stopped.  A new start is accepted as soon
 * as the last frame has been counted, even while that frame's callback
 * still runs; CorXferWait, on the other hand, waits for that callback to
 * return and for the camera to be stopped after it.
 */
#include "arv_camera.h"
#include "arv_features.h"
#include "arv_state.h"
#include "arv_status.h"
#include "arv_stream.h"
#include "arv_xfer.h"
#include "corapi.h"

namespace {

std::shared_ptr<tArvXfer> FindXfer(CORHANDLE hXfer) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return CamLibFind(tState.mapXfers, hXfer);
}

CORSTATUS NoXfer(CORHANDLE hXfer) {
  return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open transfer", hXfer);
}

bool Running(const tArvXfer &tXfer) { return tXfer.ulRemaining != 0 || tXfer.bContinuous; }

CORSTATUS XferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, CORHANDLE *phXfer) {
  if (phXfer == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorXferNew: no handle address");
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spDevice = CamLibFind(tState.mapDevices, hDevice);
  const auto spBuffer = CamLibFind(tState.mapBuffers, hBuffer);
  if (!ArvIsServer(tState, hServer) || !spDevice || !spBuffer) {
    return ArvFail(CORARV_KIND_INVALID_HANDLE, "CorXferNew: server 0x%08X, device 0x%08X or buffer 0x%08X is not open",
                    hServer, hDevice, hBuffer);
  }
  // The transfer runs on the camera's own server, from a device that may
  // stream.
  if (spDevice->hServer != hServer) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorXferNew: device 0x%08X is not on server 0x%08X", hDevice,
                    hServer);
  }
  if (spDevice->bReadOnly) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorXferNew: device 0x%08X is read-only", hDevice);
  }
  auto spXfer = std::make_shared<tArvXfer>();
  spXfer->hServer = hServer;
  spXfer->spCamera = spDevice->spCamera;
  spXfer->spBuffer = spBuffer;
  spXfer->hXfer = CamLibNewHandle(tState, kArvKindXfer);
  tState.mapXfers[spXfer->hXfer] = spXfer;
  *phXfer = spXfer->hXfer;
  return 0;
}

CORSTATUS Connect(CORHANDLE hXfer) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  int32_t iPacketResend = -1;
  {
    tArvState &tState = ArvState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    iPacketResend = tState.iPacketResend;
  }
  tArvCamera &tCamera = *spXfer->spCamera;
  std::lock_guard<std::mutex> lkIo(tCamera.mtxIo);
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    if (spXfer->bConnected) return 0;
  }
  ArvStream *ptStream = nullptr;
  const CORSTATUS ulStatus = ArvOpenStream(tCamera, *spXfer, iPacketResend, &ptStream);
  if (ulStatus != 0) return ulStatus;
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  spXfer->ptStream = ptStream;
  spXfer->bQuit = false;
  try {
    spXfer->thDelivery = std::thread(ArvDeliveryMain, spXfer);
  } catch (...) {
    spXfer->ptStream = nullptr;
    ArvCloseStream(*spXfer, ptStream);
    return ArvFail(CORARV_KIND_RESOURCES, "CorXferConnect: no thread for the transfer");
  }
  spXfer->bConnected = true;
  return 0;
}

/* Ends the delivery thread and the stream of a connected transfer.  From
 * the transfer's own callback the thread cannot be joined: it ends, and
 * closes the stream, once that callback has returned. */
void CloseDelivery(tArvXfer &tXfer) {
  std::thread thDelivery;
  ArvStream *ptStream = nullptr;
  {
    std::lock_guard<std::mutex> lk(tXfer.mtx);
    if (!tXfer.bConnected) return;
    tXfer.bConnected = false;
    tXfer.bQuit = true;
    thDelivery = std::move(tXfer.thDelivery);
    if (!ArvOnDeliveryThreadOf(tXfer)) {
      ptStream = tXfer.ptStream;
      tXfer.ptStream = nullptr;
    }
  }
  if (ptStream == nullptr) {
    // Called from the callback: the thread closes the stream itself.
    thDelivery.detach();
    return;
  }
  // After the join no callback of this transfer runs, and none will.
  thDelivery.join();
  std::lock_guard<std::mutex> lkIo(tXfer.spCamera->mtxIo);
  ArvCloseStream(tXfer, ptStream);
}

CORSTATUS Disconnect(CORHANDLE hXfer) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    if (Running(*spXfer)) {
      return ArvFail(CORARV_KIND_TRANSFER_BUSY, "CorXferDisconnect: transfer 0x%08X is running", hXfer);
    }
  }
  CloseDelivery(*spXfer);
  return 0;
}

CORSTATUS Free(CORHANDLE hXfer) {
  const auto spXfer = ArvTake(ArvState().mapXfers, hXfer);
  if (!spXfer) return NoXfer(hXfer);
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    spXfer->ulRemaining = 0;
    spXfer->bContinuous = false;
    ++spXfer->ullStart;
  }
  CloseDelivery(*spXfer);
  return 0;
}

CORSTATUS Stop(CORHANDLE hXfer) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  tArvCamera &tCamera = *spXfer->spCamera;
  std::lock_guard<std::mutex> lkIo(tCamera.mtxIo);
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    spXfer->ulRemaining = 0;
    spXfer->bContinuous = false;
    // A frame taken for the start being stopped is not delivered.
    ++spXfer->ullStart;
    spXfer->cvIdle.notify_all();
  }
  return ArvAfterStartEnds(tCamera, *spXfer, 0);
}

CORSTATUS Start(CORHANDLE hXfer, uint32_t ulCount) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  if (ulCount == 0) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorXferStart: a start of 0 frames");
  tArvCamera &tCamera = *spXfer->spCamera;
  std::lock_guard<std::mutex> lkIo(tCamera.mtxIo);
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    if (!spXfer->bConnected) {
      return ArvFail(CORARV_KIND_NOT_CONNECTED, "CorXferStart: transfer 0x%08X is not connected", hXfer);
    }
    if (Running(*spXfer)) {
      return ArvFail(CORARV_KIND_TRANSFER_BUSY, "CorXferStart: transfer 0x%08X is running", hXfer);
    }
  }
  CORSTATUS ulStatus = ArvSettleTriggerMode(tCamera);
  if (ulStatus != 0) return ulStatus;
  // In trigger mode a start of frames on the transfer the camera still
  // acquires for takes over that acquisition as it runs.
  const bool bRearm = ulCount != COR_XFER_COUNT_CONTINUOUS && ArvCanRearm(tCamera, *spXfer);
  ulStatus = bRearm ? 0 : ArvPrepareCamera(tCamera);
  if (ulStatus != 0) return ulStatus;
  uint64_t ullStart = 0;
  {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    ullStart = ++spXfer->ullStart;
    spXfer->bContinuous = ulCount == COR_XFER_COUNT_CONTINUOUS;
    spXfer->ulRemaining = spXfer->bContinuous ? 1u : ulCount;
    // Taken after the camera stopped and before it is told to start: a
    // frame that began earlier is an old acquisition's.
    spXfer->tStartTime = ArvHostTimeNow();
  }
  if (bRearm) {
    ArvRearmCamera(tCamera, ullStart);
    return 0;
  }
  ulStatus = ArvStartCamera(tCamera, *spXfer, ullStart);
  if (ulStatus != 0) {
    std::lock_guard<std::mutex> lk(spXfer->mtx);
    if (spXfer->ullStart == ullStart) {
      spXfer->ulRemaining = 0;
      spXfer->bContinuous = false;
      spXfer->cvIdle.notify_all();
    }
  }
  return ulStatus;
}

CORSTATUS Wait(CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  std::unique_lock<std::mutex> lk(spXfer->mtx);
  // From its own callback the transfer's current callback is the caller.
  const bool bSelf = ArvOnDeliveryThreadOf(*spXfer);
  const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ulTimeoutMs);
  const bool bEnded = spXfer->cvIdle.wait_until(
      lk, tDeadline, [&] { return !Running(*spXfer) && (bSelf || !spXfer->bInCallback); });
  if (bEnded) return 0;
  const tArvXferCounts &tCounts = spXfer->tCounts;
  return ArvFail(CORARV_KIND_TIMEOUT,
                  "%s: the transfer did not end within %u ms (frames so far: %llu delivered, %llu incomplete, "
                  "%llu not asked for, %llu of another format)",
                  spXfer->spCamera->sDeviceId.c_str(), ulTimeoutMs,
                  static_cast<unsigned long long>(tCounts.ullDelivered),
                  static_cast<unsigned long long>(tCounts.ullIncomplete),
                  static_cast<unsigned long long>(tCounts.ullDiscarded),
                  static_cast<unsigned long long>(tCounts.ullRejected));
}

}  // namespace

void ArvCloseStream(tArvXfer &tXfer, ArvStream *ptStream) {
  // The camera ends in the mode it was last given.
  ArvSettleTriggerMode(*tXfer.spCamera);
  ArvStopCameraFor(*tXfer.spCamera, tXfer, 0);
  if (ptStream == nullptr) return;
  ArvTraceStreamEnd(tXfer, ptStream);
  // The frame buffer reads its last frame also once the stream is gone.
  ArvTakeBackHeldFrame(*tXfer.spBuffer, ptStream);
  g_object_unref(ptStream);
}

extern "C" {

CORSTATUS COR_CALL CorXferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, const void *pReserved,
                              CORHANDLE *phXfer) {
  // The reserved argument is neither used nor checked.
  (void)pReserved;
  return XferNew(hServer, hDevice, hBuffer, phXfer);
}

CORSTATUS COR_CALL CorXferRegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback,
                                           void *pContext) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  spXfer->ulEventType = ulEventType;
  spXfer->pfnCallback = pfnCallback;
  spXfer->pContext = pContext;
  return 0;
}

CORSTATUS COR_CALL CorXferSetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue) {
  const auto spXfer = FindXfer(hXfer);
  if (!spXfer) return NoXfer(hXfer);
  // Kept only: the cycle mode the library sets is what transfers here do
  // anyway, one frame buffer overwritten by every frame.
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  spXfer->mapPrm[ulPrm] = ulValue;
  return 0;
}

CORSTATUS COR_CALL CorXferConnect(CORHANDLE hXfer) { return Connect(hXfer); }

CORSTATUS COR_CALL CorXferDisconnect(CORHANDLE hXfer) { return Disconnect(hXfer); }

CORSTATUS COR_CALL CorXferFree(CORHANDLE hXfer) { return Free(hXfer); }

CORSTATUS COR_CALL CorXferStop(CORHANDLE hXfer) { return Stop(hXfer); }

CORSTATUS COR_CALL CorXferStart(CORHANDLE hXfer, uint32_t ulCount) { return Start(hXfer, ulCount); }

CORSTATUS COR_CALL CorXferWait(CORHANDLE hXfer, uint32_t ulTimeoutMs) { return Wait(hXfer, ulTimeoutMs); }

}  // extern "C"
