/* Acquisition devices, their features, and feature objects. */
#include "sim_device.h"

#include <string.h>

#include "corapi.h"
#include "corsim.h"
#include "sim_faults.h"
#include "sim_state.h"
#include "sim_xfer.h"

namespace {

// Indexed by eSimFeature.
constexpr const char *kaszWritableFeatures[kSimFeatureCount] = {
    "ExposureTime", "FrameRate", "Gain", "BlackLevel", "TriggerEnable", "TriggerSource", "TriggerSoftware",
};

// SimFeatureIndex knows none of these four names, so SetFeature answers a write to them with
// CORSIM_STATUS_UNKNOWN_FEATURE; GetFeature takes their values from the camera's configuration.
constexpr char kszFeatureWidth[] = "Width";
constexpr char kszFeatureHeight[] = "Height";
constexpr char kszFeatureFormat[] = "SaperaBufferFormat";
constexpr char kszFeatureMAC[] = "MACAddress";
// Integer features cross the interface as raw bytes of exactly this size, for reads and writes
// alike.
constexpr uint32_t kulIntFeatureSize = sizeof(int32_t);
// Every camera has exactly one acquisition device.
constexpr uint32_t kulDeviceIndex = 0;
// "ExposureTime" of a camera whose exposure was never written, in microseconds.
constexpr int32_t klStartExposureUs = 16384;

/* A writable feature's value: the last written, else what the camera file
 * set, else what the camera starts with. */
int32_t FeatureValue(const tSimCamera &tCamera, uint32_t iFeature) {
  // A write and a loaded file share the one slot in alFeature, so a read gets the later of the
  // two, whichever flag is set.
  if (tCamera.abWritten[iFeature] || tCamera.abFromFile[iFeature]) return tCamera.alFeature[iFeature];
  if (iFeature == kSimFeatureExposureTime) return klStartExposureUs;
  if (iFeature == kSimFeatureFrameRate) {
    // A configured rate of zero or below counts as not set.
    return tCamera.tConfig.lFrameRate > 0 ? tCamera.tConfig.lFrameRate : CORSIM_DEFAULT_FRAME_RATE_MILLIHZ;
  }
  // The remaining features, the trigger ones included, read 0 until a write or a file sets them.
  return 0;
}

// Serves both ways of opening a device; each success adds a device object of its own. A failure
// leaves *phDevice alone here, though SimRunOp may still overwrite it afterwards through
// SimSpoilFailedOutput.
CORSTATUS OpenDevice(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice, bool bReadOnly) {
  if (phDevice == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const int32_t iServer = SimServerIndex(tState, hServer);
  if (iServer < 0) return CORSIM_STATUS_INVALID_HANDLE;
  // The system server has no acquisition device.
  if (iServer == 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  if (ulIndex != kulDeviceIndex) return CORSIM_STATUS_OUT_OF_RANGE;
  // Server 0 was turned away above, so this cannot wrap: server 1 is camera 0, server 3 is camera
  // 2.
  const uint32_t iCam = static_cast<uint32_t>(iServer) - 1u;
  // bFailGetHandle refuses only full access; a read-only opening of the same camera still goes
  // through.
  if (!bReadOnly && tState.vCameras[iCam].tConfig.bFailGetHandle != 0) return CORSIM_STATUS_DEVICE_OPEN;
  auto spDevice = std::make_shared<tSimDevice>();
  spDevice->iCam = iCam;
  spDevice->bReadOnly = bReadOnly;
  *phDevice = CamLibAdd(tState, tState.mapDevices, kSimKindDevice, std::move(spDevice));
  return 0;
}

// Erasing drops the map's share of the device. A handle that is not in the map, such as one just
// released, gets CORSIM_STATUS_INVALID_HANDLE.
CORSTATUS Release(CORHANDLE hDevice) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return tState.mapDevices.erase(hDevice) != 0 ? CORSTATUS{0} : CORSIM_STATUS_INVALID_HANDLE;
}

// No file is opened: szFile only has to be non-null, and the values come from the feature rules in
// tBehaviour.
CORSTATUS LoadFeatures(CORHANDLE hDevice, const char *szFile) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spDevice = CamLibFind(tState.mapDevices, hDevice);
  if (!spDevice) return CORSIM_STATUS_INVALID_HANDLE;
  if (szFile == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimCamera &tCamera = tState.vCameras[spDevice->iCam];
  for (uint32_t i = 0; i < kSimFeatureCount; ++i) {
    const tSimFeatureRule &tRule = tState.tBehaviour.atFeature[i];
    // A feature the rules declare missing is passed over without failing the load.
    if (!tRule.bFromFile || tRule.bMissing) continue;
    tCamera.alFeature[i] = tRule.lFileValue;
    tCamera.abFromFile[i] = true;
  }
  // Loaded values can change when frames land, just as writes do, so the camera is woken, once,
  // after the whole set is in place.
  SimWakeCamera(tState, spDevice->iCam);
  return 0;
}

/* Answers an integer feature into pValue after checking its size. */
CORSTATUS ReadInt(int32_t lValue, void *pValue, uint32_t ulSize) {
  // The size must match exactly: a buffer of 8 bytes is refused just like one of 2.
  if (ulSize != kulIntFeatureSize) return CORSIM_STATUS_WRONG_SIZE;
  // pValue carries no promise of alignment, so the bytes are copied rather than stored through an
  // int32_t pointer.
  memcpy(pValue, &lValue, sizeof(lValue));
  return 0;
}

CORSTATUS GetFeature(CORHANDLE hDevice, const char *szName, void *pValue, uint32_t ulSize) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spDevice = CamLibFind(tState.mapDevices, hDevice);
  if (!spDevice) return CORSIM_STATUS_INVALID_HANDLE;
  if (szName == nullptr || pValue == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  const CorSimCameraConfig &tConfig = tState.vCameras[spDevice->iCam].tConfig;
  if (strcmp(szName, kszFeatureWidth) == 0) return ReadInt(static_cast<int32_t>(tConfig.ulWidth), pValue, ulSize);
  if (strcmp(szName, kszFeatureHeight) == 0) return ReadInt(static_cast<int32_t>(tConfig.ulHeight), pValue, ulSize);
  if (strcmp(szName, kszFeatureFormat) == 0) return ReadInt(static_cast<int32_t>(tConfig.ulFormat), pValue, ulSize);
  if (strcmp(szName, kszFeatureMAC) == 0) {
    // The address is copied as it stands, with nothing appended, so the caller's buffer must have
    // exactly this size.
    if (ulSize != CORSIM_MAC_SIZE) return CORSIM_STATUS_WRONG_SIZE;
    memcpy(pValue, tConfig.szMAC, CORSIM_MAC_SIZE);
    return 0;
  }
  const int32_t iFeature = SimFeatureIndex(szName);
  // A feature marked missing answers like a name that does not exist. The rules cover only the
  // writable features, so the four fixed names above are not affected.
  if (iFeature < 0 || tState.tBehaviour.atFeature[iFeature].bMissing) return CORSIM_STATUS_UNKNOWN_FEATURE;
  return ReadInt(FeatureValue(tState.vCameras[spDevice->iCam], static_cast<uint32_t>(iFeature)), pValue, ulSize);
}

// Every check comes before the first store, so a refused write leaves the camera's values as they
// were and neither wakes nor triggers it.
CORSTATUS SetFeature(CORHANDLE hDevice, const char *szName, const void *pValue, uint32_t ulSize) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto spDevice = CamLibFind(tState.mapDevices, hDevice);
  if (!spDevice) return CORSIM_STATUS_INVALID_HANDLE;
  if (szName == nullptr || pValue == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  const int32_t iFeature = SimFeatureIndex(szName);
  if (iFeature < 0) return CORSIM_STATUS_UNKNOWN_FEATURE;
  const tSimFeatureRule &tRule = tState.tBehaviour.atFeature[iFeature];
  if (tRule.bMissing) return CORSIM_STATUS_UNKNOWN_FEATURE;
  if (ulSize != kulIntFeatureSize) return CORSIM_STATUS_WRONG_SIZE;
  int32_t lValue = 0;
  memcpy(&lValue, pValue, sizeof(lValue));
  // Both limits are themselves allowed: with lMin 10 and lMax 100, the values 10 and 100 pass
  // while 9 and 101 are refused. Without bLimited any int32_t passes.
  if (tRule.bLimited && (lValue < tRule.lMin || lValue > tRule.lMax)) return CORSIM_STATUS_OUT_OF_RANGE;

  const uint32_t iCam = spDevice->iCam;
  tSimCamera &tCamera = tState.vCameras[iCam];
  tCamera.alFeature[iFeature] = lValue;
  // The flag, not the value, marks a feature as set: after a write of 0 to ExposureTime,
  // FeatureValue answers 0 and not klStartExposureUs.
  tCamera.abWritten[iFeature] = true;
  if (iFeature == kSimFeatureTriggerSoftware) {
    // A software trigger fires only while software is the trigger source;
    // otherwise the camera ignores it, as a real one would.
    if (lValue != 0 && tCamera.alFeature[kSimFeatureTriggerSource] == CORSIM_TRIGGER_SOURCE_SOFTWARE) {
      // Reached with the state lock held. An ignored trigger skips this call, yet its value is
      // stored and the caller still gets 0.
      SimTriggerCamera(tState, iCam);
    }
  } else {
    // Frame rate and trigger enable change when and whether frames land.
    SimWakeCamera(tState, iCam);
  }
  return 0;
}

// Unlike OpenDevice this accepts the system server too, since only a negative server index is
// refused.
CORSTATUS FeatureNew(CORHANDLE hServer, CORHANDLE *phFeature) {
  if (phFeature == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (SimServerIndex(tState, hServer) < 0) return CORSIM_STATUS_INVALID_HANDLE;
  auto spFeature = std::make_shared<tSimFeatureObject>();
  spFeature->hServer = hServer;
  *phFeature = CamLibAdd(tState, tState.mapFeatures, kSimKindFeature, std::move(spFeature));
  return 0;
}

CORSTATUS FeatureFree(CORHANDLE hFeature) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return tState.mapFeatures.erase(hFeature) != 0 ? CORSTATUS{0} : CORSIM_STATUS_INVALID_HANDLE;
}

}  // namespace

// The position in the table is the answer, so the table must keep the order of eSimFeature. Names
// match whole and by case: "Gain" gives 2, "gain" gives -1.
int32_t SimFeatureIndex(const char *szName) {
  if (szName == nullptr) return -1;
  for (uint32_t i = 0; i < kSimFeatureCount; ++i) {
    if (strcmp(kaszWritableFeatures[i], szName) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

extern "C" {

CORSTATUS COR_CALL CorAcqDeviceGetHandleReadOnly(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  tSimCallInfo tInfo = SimCall(kSimOpAcqDeviceGetHandleReadOnly, {hServer, ulIndex});
  // With phOut set, SimRunOp can log the handle a successful call created and, after a failed one,
  // spoil the output if the behaviour asks for it.
  tInfo.phOut = phDevice;
  return SimRunOp(tInfo, [&] { return OpenDevice(hServer, ulIndex, phDevice, true); });
}

CORSTATUS COR_CALL CorAcqDeviceGetHandle(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  tSimCallInfo tInfo = SimCall(kSimOpAcqDeviceGetHandle, {hServer, ulIndex});
  tInfo.phOut = phDevice;
  return SimRunOp(tInfo, [&] { return OpenDevice(hServer, ulIndex, phDevice, false); });
}

CORSTATUS COR_CALL CorAcqDeviceRelease(CORHANDLE hDevice) {
  return SimRunOp(SimCall(kSimOpAcqDeviceRelease, {hDevice}), [&] { return Release(hDevice); });
}

CORSTATUS COR_CALL CorAcqDeviceLoadFeatures(CORHANDLE hDevice, const char *szFile) {
  tSimCallInfo tInfo = SimCall(kSimOpAcqDeviceLoadFeatures, {hDevice});
  tInfo.szName = szFile;
  return SimRunOp(tInfo, [&] { return LoadFeatures(hDevice, szFile); });
}

CORSTATUS COR_CALL CorAcqDeviceGetFeatureValueByName(CORHANDLE hDevice, const char *szName, void *pValue,
                                                     uint32_t ulSize) {
  tSimCallInfo tInfo = SimCall(kSimOpAcqDeviceGetFeatureValueByName, {hDevice, ulSize});
  tInfo.szName = szName;
  return SimRunOp(tInfo, [&] { return GetFeature(hDevice, szName, pValue, ulSize); });
}

CORSTATUS COR_CALL CorAcqDeviceSetFeatureValueByName(CORHANDLE hDevice, const char *szName, const void *pValue,
                                                     uint32_t ulSize) {
  tSimCallInfo tInfo = SimCall(kSimOpAcqDeviceSetFeatureValueByName, {hDevice, ulSize});
  tInfo.szName = szName;
  // The value is taken before the body runs, so the log shows it even for a write that is refused
  // or failed on purpose. The test keeps the copy from reading through null or past a shorter
  // buffer.
  if (pValue != nullptr && ulSize == kulIntFeatureSize) {
    tInfo.bHasValue = true;
    memcpy(&tInfo.lValue, pValue, sizeof(tInfo.lValue));
  }
  return SimRunOp(tInfo, [&] { return SetFeature(hDevice, szName, pValue, ulSize); });
}

CORSTATUS COR_CALL CorFeatureNew(CORHANDLE hServer, CORHANDLE *phFeature) {
  tSimCallInfo tInfo = SimCall(kSimOpFeatureNew, {hServer});
  tInfo.phOut = phFeature;
  return SimRunOp(tInfo, [&] { return FeatureNew(hServer, phFeature); });
}

CORSTATUS COR_CALL CorFeatureFree(CORHANDLE hFeature) {
  return SimRunOp(SimCall(kSimOpFeatureFree, {hFeature}), [&] { return FeatureFree(hFeature); });
}

}  // extern "C"
