/* Transfer operations: creating, connecting, starting, stopping, waiting
 * for and freeing transfers.  The frames themselves land on each
 * transfer's worker thread (sim_worker.cpp).
 *
 * A transfer is running while it has frames still to land.  A new start is
 * accepted as soon as the last frame has been counted, even while that
 * frame's callback still runs, so that a host may start the next frame from
 * its callback or from the thread the callback woke.  CorXferWait, on the
 * other hand, waits for that callback to return as well.
 */
#include "sim_xfer.h"

#include "corapi.h"
#include "corsim.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

std::shared_ptr<tSimXfer> FindXfer(tSimState &tState, CORHANDLE hXfer) { return CamLibFind(tState.mapXfers, hXfer); }

CORSTATUS XferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, CORHANDLE *phXfer) {
  if (phXfer == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const int32_t iServer = SimServerIndex(tState, hServer);
  const auto spDevice = CamLibFind(tState.mapDevices, hDevice);
  const auto spBuffer = CamLibFind(tState.mapBuffers, hBuffer);
  if (iServer < 0 || !spDevice || !spBuffer) return CORSIM_STATUS_INVALID_HANDLE;
  // The transfer runs on the camera's own server.
  if (static_cast<uint32_t>(iServer) != spDevice->iCam + 1u) return CORSIM_STATUS_INVALID_ARGUMENT;

  auto spXfer = std::make_shared<tSimXfer>();
  spXfer->iCam = spDevice->iCam;
  spXfer->spBuffer = spBuffer;
  spXfer->hXfer = CamLibNewHandle(tState, kSimKindXfer);
  // The worker thread is made at the first start: most transfers a host
  // makes and frees (a failed set-up, a camera order) never start.
  tState.mapXfers[spXfer->hXfer] = spXfer;
  *phXfer = spXfer->hXfer;
  return 0;
}

CORSTATUS RegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback, void *pContext) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  spXfer->ulEventType = ulEventType;
  spXfer->pfnCallback = pfnCallback;
  spXfer->pContext = pContext;
  return 0;
}

CORSTATUS SetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  spXfer->mapPrm[ulPrm] = ulValue;
  return 0;
}

CORSTATUS Connect(CORHANDLE hXfer) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  spXfer->bConnected = true;
  return 0;
}

CORSTATUS Disconnect(CORHANDLE hXfer) {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  if (spXfer->ulRemaining != 0) {
    if (!tState.tBehaviour.bDisconnectRunning) return CORSIM_STATUS_TRANSFER_BUSY;
    SimStopXfer(*spXfer);
  }
  spXfer->bConnected = false;
  // Disconnected, it cannot start again; once a callback still running has
  // returned, none will run any more.  A callback that disconnects its own
  // transfer is that callback and cannot wait for itself.
  if (!SimOnWorkerOf(*spXfer)) spXfer->cvIdle.wait(lk, [&] { return !spXfer->bInCallback; });
  return 0;
}

CORSTATUS Free(CORHANDLE hXfer) {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  const auto spXfer = CamLibTake(tState.mapXfers, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  SimStopXfer(*spXfer);
  spXfer->bQuit = true;
  std::thread thWorker = std::move(spXfer->thWorker);
  if (!thWorker.joinable()) return 0;  // never started: no worker, no callback
  if (SimOnWorkerOf(*spXfer)) {
    // Freed from its own callback: the worker ends when the callback
    // returns, and is joined at the next reset.
    try {
      tState.vGraveyard.push_back(std::move(thWorker));
    } catch (...) {
      thWorker.detach();
    }
    return 0;
  }
  lk.unlock();
  // Joining waits for a callback still running: after this none can run.
  thWorker.join();
  return 0;
}

CORSTATUS Stop(CORHANDLE hXfer) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  if (spXfer->ulRemaining != 0 || spXfer->bInCallback) spXfer->bStoppedRunning = true;
  SimStopXfer(*spXfer);
  return 0;
}

CORSTATUS Start(CORHANDLE hXfer, uint32_t ulCount) {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  if (!spXfer->bConnected) return CORSIM_STATUS_NOT_CONNECTED;
  if (spXfer->ulRemaining != 0) return CORSIM_STATUS_TRANSFER_BUSY;
  if (ulCount == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  if (!spXfer->thWorker.joinable()) {
    try {
      // The worker blocks on the lock held here until the start is complete.
      spXfer->thWorker = std::thread(SimWorkerMain, spXfer);
    } catch (...) {
      return CORSIM_STATUS_RESOURCES;
    }
  }
  spXfer->bStoppedRunning = false;
  spXfer->bContinuous = ulCount == COR_XFER_COUNT_CONTINUOUS;
  // A continuous start keeps one frame outstanding until it is stopped.
  spXfer->ulRemaining = spXfer->bContinuous ? 1u : ulCount;
  // No trigger is latched here: a latch lives only while frames are still
  // to land, and both the last landing and a stop clear it.
  SimScheduleNext(tState, *spXfer, true);
  if (tState.tBehaviour.bCallbackOnCaller) SimLandOnCaller(tState, *spXfer, lk);
  // The worker is woken with the lock let go of, so that it does not wake
  // only to block on it.
  lk.unlock();
  spXfer->cvWork.notify_all();
  return 0;
}

CORSTATUS Wait(CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  if (!spXfer) return CORSIM_STATUS_INVALID_HANDLE;
  const tSimBehaviour &tBehaviour = tState.tBehaviour;
  const CORSTATUS ulTimeout = tBehaviour.ulTimeoutStatus;
  if (spXfer->bStoppedRunning && tBehaviour.eStoppedWait == kSimStoppedWaitAtOnce) return ulTimeout;
  // From its own callback the transfer's current callback is the caller.
  const bool bSelf = SimOnWorkerOf(*spXfer);
  const auto fnEnded = [&] { return spXfer->ulRemaining == 0 && (bSelf || !spXfer->bInCallback); };
  if (spXfer->bStoppedRunning && tBehaviour.eStoppedWait == kSimStoppedWaitAtDeadline) {
    // Ends early only when the transfer is started again meanwhile.
    const auto tDeadline = tSimClock::now() + std::chrono::milliseconds(ulTimeoutMs);
    if (!spXfer->cvIdle.wait_until(lk, tDeadline, [&] { return !spXfer->bStoppedRunning; })) return ulTimeout;
  }
  // A transfer that has ended already needs no deadline, and so no reading
  // of the clock: the common case of a wait before a new start.
  if (fnEnded()) return 0;
  const auto tDeadline = tSimClock::now() + std::chrono::milliseconds(ulTimeoutMs);
  return spXfer->cvIdle.wait_until(lk, tDeadline, fnEnded) ? CORSTATUS{0} : ulTimeout;
}

}  // namespace

extern "C" {

CORSTATUS COR_CALL CorXferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, const void *pReserved,
                              CORHANDLE *phXfer) {
  // The reserved argument is neither used nor checked.
  (void)pReserved;
  tSimCallInfo tInfo = SimCall(kSimOpXferNew, {hServer, hDevice, hBuffer});
  tInfo.phOut = phXfer;
  return SimRunOp(tInfo, [&] { return XferNew(hServer, hDevice, hBuffer, phXfer); });
}

CORSTATUS COR_CALL CorXferRegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback,
                                           void *pContext) {
  return SimRunOp(SimCall(kSimOpXferRegisterCallback, {hXfer, ulEventType}),
                   [&] { return RegisterCallback(hXfer, ulEventType, pfnCallback, pContext); });
}

CORSTATUS COR_CALL CorXferSetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue) {
  return SimRunOp(SimCall(kSimOpXferSetPrm, {hXfer, ulPrm, ulValue}), [&] { return SetPrm(hXfer, ulPrm, ulValue); });
}

CORSTATUS COR_CALL CorXferConnect(CORHANDLE hXfer) {
  return SimRunOp(SimCall(kSimOpXferConnect, {hXfer}), [&] { return Connect(hXfer); });
}

CORSTATUS COR_CALL CorXferDisconnect(CORHANDLE hXfer) {
  return SimRunOp(SimCall(kSimOpXferDisconnect, {hXfer}), [&] { return Disconnect(hXfer); });
}

CORSTATUS COR_CALL CorXferFree(CORHANDLE hXfer) {
  return SimRunOp(SimCall(kSimOpXferFree, {hXfer}), [&] { return Free(hXfer); });
}

CORSTATUS COR_CALL CorXferStop(CORHANDLE hXfer) {
  return SimRunOp(SimCall(kSimOpXferStop, {hXfer}), [&] { return Stop(hXfer); });
}

CORSTATUS COR_CALL CorXferStart(CORHANDLE hXfer, uint32_t ulCount) {
  return SimRunOp(SimCall(kSimOpXferStart, {hXfer, ulCount}), [&] { return Start(hXfer, ulCount); });
}

CORSTATUS COR_CALL CorXferWait(CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  return SimRunOp(SimCall(kSimOpXferWait, {hXfer, ulTimeoutMs}), [&] { return Wait(hXfer, ulTimeoutMs); });
}

int32_t CorSimXferCamera(CORHANDLE hXfer) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spXfer = FindXfer(tState, hXfer);
  return spXfer ? static_cast<int32_t>(spXfer->iCam) : -1;
}

}  // extern "C"
