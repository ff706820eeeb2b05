/* The worker thread of a transfer: it decides when a frame lands, writes
 * the picture into the buffer and calls the transfer's callback.
 *
 * Each transfer has a worker of its own, so frames of different cameras
 * land in parallel and a slow callback holds up only its own camera.  The
 * worker decides under the state's lock and lets go of it for the picture
 * and the callback: the callback reads the buffer through the library and
 * may take as long as it likes.
 */
#include "corsim.h"
#include "sim_buffer.h"
#include "sim_pattern.h"
#include "sim_state.h"
#include "sim_xfer.h"

namespace {

// Period of a frame rate in microseconds: 1e6 us/s divided by the rate in
// hertz, which "FrameRate" gives in thousandths.
constexpr uint64_t kullMicrosTimesMillihertz = 1000000000ull;
// xorshift64 for the jitter.
constexpr int kiXorShiftA = 13;
constexpr int kiXorShiftB = 7;
constexpr int kiXorShiftC = 17;

thread_local const tSimXfer *t_ptWorkerOf = nullptr;

uint64_t NextJitterRandom(tSimState &tState) {
  uint64_t ullX = tState.ullJitterRandom;
  ullX ^= ullX << kiXorShiftA;
  ullX ^= ullX >> kiXorShiftB;
  ullX ^= ullX << kiXorShiftC;
  tState.ullJitterRandom = ullX;
  return ullX;
}

uint64_t FrameIntervalUs(const tSimState &tState, const tSimCamera &tCamera) {
  if (tState.ulIntervalUs != CORSIM_INTERVAL_FROM_FRAME_RATE) return tState.ulIntervalUs;
  int32_t lRate = tCamera.tConfig.lFrameRate > 0 ? tCamera.tConfig.lFrameRate : CORSIM_DEFAULT_FRAME_RATE_MILLIHZ;
  // A rate of zero or below would never land a frame; the default stands.
  if (tCamera.abWritten[kSimFeatureFrameRate] && tCamera.alFeature[kSimFeatureFrameRate] > 0) {
    lRate = tCamera.alFeature[kSimFeatureFrameRate];
  }
  return kullMicrosTimesMillihertz / static_cast<uint64_t>(lRate);
}

/* Answers every waiting CorSimLandFrame: its frame will not land. */
void DropRequests(tSimXfer &tXfer) {
  for (tSimLandRequest *ptRequest : tXfer.dqLand) {
    if (ptRequest == nullptr) continue;
    ptRequest->bDone = true;
    ptRequest->ulStatus = CORSIM_STATUS_NOT_READY;
  }
  tXfer.dqLand.clear();
}

/* Lands one frame; called and returning with the lock held, which it lets
 * go of while writing the picture and calling back. */
void Land(tSimState &tState, tSimXfer &tXfer, std::unique_lock<std::mutex> &lk, tSimLandRequest *ptRequest) {
  tSimCamera &tCamera = tState.vCameras[tXfer.iCam];
  const uint32_t iCam = tXfer.iCam;
  const uint32_t ulFrame = tCamera.ulFramesLanded++;
  const uint32_t ulEvents = ++tXfer.ulEvents;
  tXfer.bTriggerLatched = false;
  if (!tXfer.bContinuous) --tXfer.ulRemaining;
  if (tXfer.ulRemaining == 0) {
    // The start has all its frames; a frame asked for beyond them is not one.
    DropRequests(tXfer);
  } else {
    SimScheduleNext(tState, tXfer, false);
  }
  tXfer.bInCallback = true;
  const std::shared_ptr<tSimBuffer> spBuffer = tXfer.spBuffer;
  const CORCALLBACK pfnCallback = tXfer.pfnCallback;
  void *const pContext = tXfer.pContext;
  const uint32_t ulEventType = tXfer.ulEventType;
  const bool bFill = tState.bFill;
  lk.unlock();

  if (bFill) {
    SimLetWaitingReadersIn(*spBuffer);
    std::lock_guard<std::mutex> lkData(spBuffer->mtxData);
    SimBeginFrameWrite(*spBuffer);
    SimPatternFill(iCam, ulFrame, spBuffer->vData.data(), spBuffer->ulWidth * spBuffer->ulBytesPerPixel,
                    spBuffer->ulHeight);
    SimEndFrameWrite(*spBuffer);
    spBuffer->bHasFrame = true;
    spBuffer->iFrameCam = iCam;
    spBuffer->ulFrame = ulFrame;
  }
  if (pfnCallback != nullptr) pfnCallback(pContext, ulEventType, ulEvents);

  lk.lock();
  tXfer.bInCallback = false;
  if (ptRequest != nullptr) {
    ptRequest->bDone = true;
    ptRequest->ulStatus = 0;
  }
  // Woken with the lock let go of: a waiter woken under it would only
  // block again on the lock this thread still holds.
  lk.unlock();
  tXfer.cvIdle.notify_all();
  lk.lock();
}

/* One decision of the worker: lands a frame or waits for a reason to. */
void Step(tSimState &tState, tSimXfer &tXfer, std::unique_lock<std::mutex> &lk) {
  if (tXfer.ulRemaining == 0) {
    tXfer.cvWork.wait(lk);
    return;
  }
  if (!tXfer.dqLand.empty()) {
    // Asked-for frames land whatever the mode and the trigger say.
    tSimLandRequest *ptRequest = tXfer.dqLand.front();
    tXfer.dqLand.pop_front();
    Land(tState, tXfer, lk, ptRequest);
    return;
  }
  const bool bTriggered = tState.vCameras[tXfer.iCam].alFeature[kSimFeatureTriggerEnable] != 0;
  if (tState.ulMode == CORSIM_MODE_TIMED) {
    if (tSimClock::now() < tXfer.tDue) {
      tXfer.cvWork.wait_until(lk, tXfer.tDue);
      return;
    }
    if (!bTriggered || tXfer.bTriggerLatched) {
      Land(tState, tXfer, lk, nullptr);
      return;
    }
  } else if (bTriggered && tXfer.bTriggerLatched) {
    // In manual mode a frame waits for its trigger from the start on.
    Land(tState, tXfer, lk, nullptr);
    return;
  }
  tXfer.cvWork.wait(lk);
}

}  // namespace

void SimScheduleNext(tSimState &tState, tSimXfer &tXfer, bool bFirstOfStart) {
  uint64_t ullDelayUs = (bFirstOfStart && !tXfer.bContinuous) ? tState.ulOneFrameDelayUs
                                                              : FrameIntervalUs(tState, tState.vCameras[tXfer.iCam]);
  if (tState.ulJitterUs != 0) ullDelayUs += NextJitterRandom(tState) % (uint64_t{tState.ulJitterUs} + 1u);
  tXfer.tDue = tSimClock::now() + std::chrono::microseconds(ullDelayUs);
}

void SimWorkerMain(std::shared_ptr<tSimXfer> spXfer) {
  t_ptWorkerOf = spXfer.get();
  tSimState &tState = SimState();
  try {
    std::unique_lock<std::mutex> lk(tState.mtx);
    while (!spXfer->bQuit) Step(tState, *spXfer, lk);
    spXfer->cvIdle.notify_all();
  } catch (...) {
    // Only the locking itself can throw here; the transfer then lands no
    // more frames, and its handle stays valid until freed.
  }
}

std::shared_ptr<tSimXfer> SimRunningXfer(tSimState &tState, uint32_t iCam) {
  for (const auto &[hXfer, spXfer] : tState.mapXfers) {
    if (spXfer->iCam == iCam && spXfer->ulRemaining != 0) return spXfer;
  }
  return nullptr;
}

void SimWakeCamera(tSimState &tState, uint32_t iCam) {
  for (const auto &[hXfer, spXfer] : tState.mapXfers) {
    // A transfer with no frame to land has nothing to decide until its next
    // start, which wakes it itself; waking it now would only have it take
    // the lock and go back to sleep, on every feature write.
    if (spXfer->iCam == iCam && spXfer->ulRemaining != 0) spXfer->cvWork.notify_all();
  }
}

void SimWakeAll(tSimState &tState) {
  for (const auto &[hXfer, spXfer] : tState.mapXfers) spXfer->cvWork.notify_all();
}

bool SimTriggerCamera(tSimState &tState, uint32_t iCam) {
  bool bDelivered = false;
  for (const auto &[hXfer, spXfer] : tState.mapXfers) {
    if (spXfer->iCam != iCam || spXfer->ulRemaining == 0) continue;
    // Kept until the next frame lands, so a trigger that comes before its
    // frame is due is not lost.
    spXfer->bTriggerLatched = true;
    spXfer->cvWork.notify_all();
    bDelivered = true;
  }
  return bDelivered;
}

void SimStopXfer(tSimXfer &tXfer) {
  tXfer.ulRemaining = 0;
  tXfer.bContinuous = false;
  tXfer.bTriggerLatched = false;
  DropRequests(tXfer);
  tXfer.cvWork.notify_all();
  tXfer.cvIdle.notify_all();
}

std::vector<std::thread> SimCloseAllXfers(tSimState &tState) {
  std::vector<std::thread> vThreads;
  // Reserved first, so that no move below can fail half way.
  vThreads.reserve(tState.vGraveyard.size() + tState.mapXfers.size());
  for (std::thread &thWorker : tState.vGraveyard) vThreads.push_back(std::move(thWorker));
  tState.vGraveyard.clear();
  for (const auto &[hXfer, spXfer] : tState.mapXfers) {
    SimStopXfer(*spXfer);
    spXfer->bQuit = true;
    if (spXfer->thWorker.joinable()) vThreads.push_back(std::move(spXfer->thWorker));
  }
  tState.mapXfers.clear();
  return vThreads;
}

void SimLandOnCaller(tSimState &tState, tSimXfer &tXfer, std::unique_lock<std::mutex> &lk) {
  if (tState.ulMode != CORSIM_MODE_TIMED || tXfer.pfnCallback == nullptr || tXfer.ulRemaining == 0) return;
  if (tState.vCameras[tXfer.iCam].alFeature[kSimFeatureTriggerEnable] != 0) return;
  // The caller stands in for the worker for this one frame, so that a wait
  // or a free from inside the callback knows it is the callback.
  const tSimXfer *const ptWasWorkerOf = t_ptWorkerOf;
  t_ptWorkerOf = &tXfer;
  Land(tState, tXfer, lk, nullptr);
  t_ptWorkerOf = ptWasWorkerOf;
}

bool SimOnWorkerOf(const tSimXfer &tXfer) { return t_ptWorkerOf == &tXfer; }

bool SimOnAnyWorker() { return t_ptWorkerOf != nullptr; }
