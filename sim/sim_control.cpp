/* The simulator's controls for tests and the demo: cameras, reset, mode and
 * timing, landing frames and firing triggers by hand, and readback of open
 * objects and camera features.  Fault and log controls live with the fault
 * state (sim_faults.cpp), status texts with the manager (sim_manager.cpp). */
#include <stdio.h>
#include <string.h>

#include "corsim.h"
#include "sim_buffer.h"
#include "sim_device.h"
#include "sim_faults.h"
#include "sim_state.h"
#include "sim_xfer.h"

namespace {

constexpr char kszDefaultServerName[] = "CorSimCamera%u";
constexpr char kszDefaultMAC[] = "00:11:22:33:44:%02X";
constexpr uint32_t kulDefaultWidth = 640;
constexpr uint32_t kulDefaultHeight = 480;
constexpr uint32_t kulMACByteMask = 0xFFu;

/* Checks one configuration and gives it its default name when it has none. */
bool PrepareCamera(uint32_t iCam, const CorSimCameraConfig &tConfig, tSimCamera *ptCamera) {
  *ptCamera = tSimCamera{};
  ptCamera->tConfig = tConfig;
  CorSimCameraConfig &tOwn = ptCamera->tConfig;
  if (!SimTextFits(tOwn.szMAC, CORSIM_MAC_SIZE) || !SimTextFits(tOwn.szServerName, COR_SERVER_NAME_SIZE)) {
    return false;
  }
  if (tOwn.ulWidth == 0 || tOwn.ulHeight == 0 || CorSimBytesPerPixel(tOwn.ulFormat) == 0) return false;
  if (tOwn.lFrameRate < 0) return false;
  if (tOwn.szServerName[0] == '\0') {
    snprintf(tOwn.szServerName, sizeof(tOwn.szServerName), kszDefaultServerName, static_cast<unsigned>(iCam + 1u));
  }
  return strcmp(tOwn.szServerName, CORSIM_SYSTEM_SERVER_NAME) != 0;
}

bool NamesUnique(const std::vector<tSimCamera> &vCameras) {
  for (size_t i = 0; i < vCameras.size(); ++i) {
    for (size_t j = i + 1; j < vCameras.size(); ++j) {
      if (strcmp(vCameras[i].tConfig.szServerName, vCameras[j].tConfig.szServerName) == 0) return false;
    }
  }
  return true;
}

CORSTATUS SetCameras(uint32_t ulCount, const CorSimCameraConfig *atConfig) {
  std::vector<tSimCamera> vCameras;
  const CORSTATUS ulStatus = SimMakeCameras(ulCount, atConfig, &vCameras);
  if (ulStatus != 0) return ulStatus;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // Open objects refer to cameras by number; they must not change under them.
  if (CamLibAnyOpen(tState)) return CORSIM_STATUS_NOT_READY;
  tState.vCameras = std::move(vCameras);
  return 0;
}

CORSTATUS Reset() {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  std::vector<std::thread> vThreads = SimCloseAllXfers(tState);
  tState.mapDevices.clear();
  auto mapBuffers = SimCloseAllBuffers(tState);
  tState.mapFeatures.clear();
  lk.unlock();
  // Callbacks still running finish before anything they may use goes away.
  for (std::thread &thWorker : vThreads) thWorker.join();
  SimReleaseBuffers(mapBuffers);
  lk.lock();
  tState.vCameras.clear();
  SimResetSettings(tState);
  lk.unlock();
  SimResetFaultsAndLog();
  return 0;
}

/* Queues a frame on the camera's running transfer and, for a waiting
 * caller, waits until it has landed or been dropped. */
CORSTATUS LandFrame(uint32_t iCam, bool bWait) {
  tSimState &tState = SimState();
  std::unique_lock<std::mutex> lk(tState.mtx);
  if (iCam >= tState.vCameras.size()) return CORSIM_STATUS_OUT_OF_RANGE;
  const std::shared_ptr<tSimXfer> spXfer = SimRunningXfer(tState, iCam);
  if (!spXfer) return CORSIM_STATUS_NOT_READY;
  if (!bWait) {
    spXfer->dqLand.push_back(nullptr);
    spXfer->cvWork.notify_all();
    return 0;
  }
  if (SimOnWorkerOf(*spXfer)) return CORSIM_STATUS_TRANSFER_BUSY;
  tSimLandRequest tRequest{false, 0};
  spXfer->dqLand.push_back(&tRequest);
  spXfer->cvWork.notify_all();
  // The worker or a stop answers every request, so this wait ends.
  spXfer->cvIdle.wait(lk, [&] { return tRequest.bDone; });
  return tRequest.ulStatus;
}

CORSTATUS FireTrigger(uint32_t iCam) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (iCam >= tState.vCameras.size()) return CORSIM_STATUS_OUT_OF_RANGE;
  if (tState.vCameras[iCam].alFeature[kSimFeatureTriggerSource] != CORSIM_TRIGGER_SOURCE_HARDWARE) {
    return CORSIM_STATUS_NOT_READY;
  }
  return SimTriggerCamera(tState, iCam) ? CORSTATUS{0} : CORSIM_STATUS_NOT_READY;
}

/* Runs a control with no exception escaping to the C caller. */
template <typename F>
CORSTATUS Guarded(F fnBody) {
  try {
    return fnBody();
  } catch (...) {
    return kSimStatusException;
  }
}

}  // namespace

CORSTATUS SimMakeCameras(uint32_t ulCount, const CorSimCameraConfig *atConfig, std::vector<tSimCamera> *pvCameras) {
  if (ulCount > CORSIM_MAX_CAMERAS) return CORSIM_STATUS_OUT_OF_RANGE;
  if (ulCount > 0 && atConfig == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  std::vector<tSimCamera> vCameras(ulCount);
  for (uint32_t i = 0; i < ulCount; ++i) {
    if (!PrepareCamera(i, atConfig[i], &vCameras[i])) return CORSIM_STATUS_INVALID_ARGUMENT;
  }
  if (!NamesUnique(vCameras)) return CORSIM_STATUS_INVALID_ARGUMENT;
  *pvCameras = std::move(vCameras);
  return 0;
}

extern "C" {

void CorSimDefaultCamera(uint32_t iCam, CorSimCameraConfig *ptConfig) {
  if (ptConfig == nullptr) return;
  *ptConfig = CorSimCameraConfig{};
  snprintf(ptConfig->szMAC, sizeof(ptConfig->szMAC), kszDefaultMAC, static_cast<unsigned>(iCam & kulMACByteMask));
  ptConfig->ulWidth = kulDefaultWidth;
  ptConfig->ulHeight = kulDefaultHeight;
  ptConfig->ulFormat = CORSIM_FORMAT_MONO8;
}

CORSTATUS CorSimSetCameras(uint32_t ulCount, const CorSimCameraConfig *atConfig) {
  return Guarded([&] { return SetCameras(ulCount, atConfig); });
}

CORSTATUS CorSimReset(void) {
  // A callback cannot wait for its own worker to end.
  if (SimOnAnyWorker()) return CORSIM_STATUS_TRANSFER_BUSY;
  return Guarded([] { return Reset(); });
}

CORSTATUS CorSimSetMode(uint32_t ulMode) {
  if (ulMode != CORSIM_MODE_MANUAL && ulMode != CORSIM_MODE_TIMED) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tState.ulMode = ulMode;
  SimWakeAll(tState);
  return 0;
}

CORSTATUS CorSimSetTiming(uint32_t ulOneFrameDelayUs, uint32_t ulIntervalUs, uint32_t ulJitterUs) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tState.ulOneFrameDelayUs = ulOneFrameDelayUs;
  tState.ulIntervalUs = ulIntervalUs;
  tState.ulJitterUs = ulJitterUs;
  SimWakeAll(tState);
  return 0;
}

CORSTATUS CorSimLandFrame(uint32_t iCam) {
  return Guarded([&] { return LandFrame(iCam, true); });
}

CORSTATUS CorSimLandFrameAsync(uint32_t iCam) {
  return Guarded([&] { return LandFrame(iCam, false); });
}

CORSTATUS CorSimFireTrigger(uint32_t iCam) { return FireTrigger(iCam); }

CORSTATUS CorSimGetOpenCounts(CorSimOpenCounts *ptCounts) {
  if (ptCounts == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  CamLibCountOpen(tState, ptCounts);
  return 0;
}

int32_t CorSimGetFeature(uint32_t iCam, const char *szName, int32_t *plValue) {
  const int32_t iFeature = SimFeatureIndex(szName);
  if (iFeature < 0) return 0;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (iCam >= tState.vCameras.size() || !tState.vCameras[iCam].abWritten[iFeature]) return 0;
  if (plValue != nullptr) *plValue = tState.vCameras[iCam].alFeature[iFeature];
  return 1;
}

uint32_t CorSimFramesLanded(uint32_t iCam) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return iCam < tState.vCameras.size() ? tState.vCameras[iCam].ulFramesLanded : 0;
}

void CorSimSetFill(int32_t bOn) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tState.bFill = bOn != 0;
}

}  // extern "C"
