/* The checks of what set-up and parameter programming rely on: servers and
 * cameras read as set-up reads them (setup/setup.cpp), the features
 * _ProgramCamera, the live start and the software trigger write with the
 * values and bounds they use (acquire/program_camera.cpp, live.cpp,
 * trigger.cpp), the state the camera file leaves, which set-up records
 * without writing, and a failed open's output (setup/slot_open_close.cpp). */
#include <string.h>

#include "acquire.h"
#include "feature_bounds.h"
#include "fennick_version.h"
#include "genie.h"
#include "probe_checks.h"
#include "setup_internal.h"

namespace {

constexpr uint32_t kulSystemServer = 0;
constexpr uint32_t kulMaxServers = 9;       // set-up uses servers 1..8 and says so beyond
constexpr size_t kulMACTextLength = 17;     // "00:01:0d:c2:1a:07"
constexpr size_t kulMACGroupStride = 3;     // two digits and a separator
constexpr uint32_t kulNoSuchDevice = 99;    // a device index no camera has: an open that must fail
constexpr CORHANDLE kulUntouchedMark = 0x5EED5EEDu;  // what a failed open must leave in its output
constexpr int32_t kiTriggerSourceSoftware = 2;       // acquire/trigger.cpp
constexpr int32_t kiTriggerOn = 1;
// Fennick >= 1.1 writes trigger, exposure, gain and black level at a
// camera's first acquisition after set-up, so it no longer relies on what
// the camera file leaves.
constexpr bool kbCameraFileInformative = FENNICK_VERSION_MAJOR > 1 || FENNICK_VERSION_MINOR >= 1;
constexpr char kszFeatureTriggerSoftware[] = "TriggerSoftware";

struct tFeatureValues {
  const char *szName;
  std::vector<int32_t> vValues;  // what Fennick writes, bounds first
  const char *szFennick;         // what Fennick does when a write is refused
};

const std::vector<tFeatureValues> &FeatureTable() {
  static const std::vector<tFeatureValues> vTable = {
      {kszFeatureExposureTime,
       {static_cast<int32_t>(kdExposureMinMs * GENIE_US_PER_MS), static_cast<int32_t>(kdExposureMaxMs * GENIE_US_PER_MS),
        static_cast<int32_t>(GENIE_EXPOSURE_AFTER_SETUP * GENIE_US_PER_MS)},
       "_ProgramCamera prints the status, sets lError to -1 and the camera keeps its exposure"},
      {kszFeatureFrameRate,
       {kiRateMinMilliHz, kiRateMaxMilliHz},
       "_ProgramCamera prints the status, sets lError to -1 and the camera keeps its rate"},
      {kszFeatureGain, {kiGainMin, kiGainMax, 0}, "_ProgramCamera prints the status, sets lError to -1 and the camera keeps its gain"},
      {kszFeatureBlackLevel,
       {kiBlackMin, kiBlackMax, 0},
       "_ProgramCamera prints the status, sets lError to -1 and the camera keeps its black level"},
      {GENIE_FEATURE_TRIGGER_ENABLE,
       {GENIE_TRIGGER_OFF, kiTriggerOn},
       "the trigger cannot be switched: triggered frames, or untriggered ones, do not come as the host asks"},
      {GENIE_FEATURE_TRIGGER_SOURCE,
       {GENIE_TRIGGER_SOURCE_DEFAULT, kiTriggerSourceSoftware},
       "ztGenieTriggerAsyncAcquire cannot switch to the software trigger and its frame never comes"},
  };
  return vTable;
}

/* The simulator setting that imitates which of Fennick's values were taken. */
std::string RangeSetting(const std::vector<int32_t> &vTaken) {
  if (vTaken.empty()) return "missing";
  int32_t lMin = vTaken[0];
  int32_t lMax = vTaken[0];
  for (const int32_t lValue : vTaken) {
    if (lValue < lMin) lMin = lValue;
    if (lValue > lMax) lMax = lValue;
  }
  return std::to_string(lMin) + ".." + std::to_string(lMax);
}

/* A MAC text as the simulator's setting has it: ':' between the groups. */
std::string MACSetting(std::string sMAC) {
  for (size_t i = kulMACGroupStride - 1u; i < sMAC.size(); i += kulMACGroupStride) sMAC[i] = ':';
  return sMAC;
}

const char *FormatSetting(int32_t lFormat) {
  if (static_cast<uint32_t>(lFormat) == CORSIM_FORMAT_MONO8) return "mono8";
  if (static_cast<uint32_t>(lFormat) == CORSIM_FORMAT_MONO16) return "mono16";
  return nullptr;
}

/* Reads one camera as set-up does; "" or what differed. */
std::string ReadCamera(tProbeCamera &tCamera) {
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hByIndex = 0;
  CORSTATUS ulStatus = CorManGetServerByIndex(static_cast<int32_t>(tCamera.ulServer), szName, &hByIndex);
  if (ulStatus != 0) return "CorManGetServerByIndex failed (" + ProbeStatusText(ulStatus) + ")";
  if (memchr(szName, '\0', sizeof(szName)) == nullptr) return "its server name fills all 64 bytes without an end";
  ulStatus = CorManGetServerByName(szName, &tCamera.hServer);
  if (ulStatus != 0) return "CorManGetServerByName(\"" + std::string(szName) + "\") failed (" + ProbeStatusText(ulStatus) + ")";
  CORHANDLE hReadOnly = 0;
  ulStatus = CorAcqDeviceGetHandleReadOnly(hByIndex, GENIE_DEVICE_INDEX, &hReadOnly);
  if (ulStatus != 0) return "CorAcqDeviceGetHandleReadOnly failed (" + ProbeStatusText(ulStatus) + ")";
  std::string sProblem;
  const struct {
    const char *szName;
    int32_t *plValue;
  } atSizes[] = {{"Width", &tCamera.lWidth}, {"Height", &tCamera.lHeight}, {"SaperaBufferFormat", &tCamera.lFormat}};
  for (const auto &tSize : atSizes) {
    ulStatus = ProbeReadFeature(hReadOnly, tSize.szName, tSize.plValue);
    if (ulStatus != 0 && sProblem.empty()) sProblem = "\"" + std::string(tSize.szName) + "\" cannot be read as 4 bytes (" + ProbeStatusText(ulStatus) + ")";
  }
  char szMAC[GENIE_MAC_READ_SIZE + 1] = "";
  ulStatus = CorAcqDeviceGetFeatureValueByName(hReadOnly, "MACAddress", szMAC, GENIE_MAC_READ_SIZE);
  if (ulStatus != 0 && sProblem.empty()) sProblem = "\"MACAddress\" cannot be read as 18 bytes (" + ProbeStatusText(ulStatus) + ")";
  CorAcqDeviceRelease(hReadOnly);
  if (!sProblem.empty()) return sProblem;
  tCamera.sMAC = szMAC;
  if (memchr(szMAC, '\0', GENIE_MAC_READ_SIZE) == nullptr || tCamera.sMAC.size() != kulMACTextLength) {
    return "its MAC address \"" + tCamera.sMAC + "\" is not 17 characters ending within the 18 bytes read";
  }
  if (tCamera.lWidth <= 0 || tCamera.lHeight <= 0) {
    return "its size " + std::to_string(tCamera.lWidth) + "x" + std::to_string(tCamera.lHeight) + " is not one a buffer can have";
  }
  return "";
}

}  // namespace

bool ProbeCheckEnumeration(tProbeContext &tCtx) {
  const int32_t eCheck = kProbeCheckEnumeration;
  const std::string sFennick = "ztGenieSetup fails with -1 after printing the status";
  CORSTATUS ulStatus = CorManOpen();
  if (ulStatus != 0) {
    ProbeDiffers(tCtx, eCheck, "CorManOpen failed (" + ProbeStatusText(ulStatus) + ")", sFennick);
    return false;
  }
  uint32_t ulCount = 0;
  ulStatus = CorManGetServerCount(&ulCount);
  if (ulStatus != 0) {
    ProbeDiffers(tCtx, eCheck, "CorManGetServerCount failed (" + ProbeStatusText(ulStatus) + ")", sFennick);
    return false;
  }
  if (ulCount <= 1) {
    ProbeNotChecked(tCtx, eCheck, "no camera: the library counts " + std::to_string(ulCount) +
                                      " server(s); set-up then prints \"No Genie cameras connected\"");
    return false;
  }
  char szName[COR_SERVER_NAME_SIZE] = "";
  ulStatus = CorManGetServerByIndex(kulSystemServer, szName, &tCtx.hSysServer);
  if (ulStatus != 0) {
    ProbeDiffers(tCtx, eCheck, "the system server cannot be had (" + ProbeStatusText(ulStatus) + ")", sFennick);
    return false;
  }
  const uint32_t ulServers = ulCount > kulMaxServers ? kulMaxServers : ulCount;
  std::string sSeen = std::to_string(ulCount - 1u) + " camera(s)";
  if (ulCount > kulMaxServers) sSeen += ", of which set-up uses those on servers 1..8";
  for (uint32_t ulServer = 1; ulServer < ulServers; ++ulServer) {
    tProbeCamera tCamera;
    tCamera.ulServer = ulServer;
    const std::string sProblem = ReadCamera(tCamera);
    if (!sProblem.empty()) {
      ProbeDiffers(tCtx, eCheck, "camera " + std::to_string(ulServer - 1u) + " (server " + std::to_string(ulServer) + "): " + sProblem, sFennick);
      return false;
    }
    ProbeNote(tCtx, "camera " + std::to_string(ulServer - 1u) + ": server " + std::to_string(ulServer) + ", MAC " +
                        tCamera.sMAC + ", " + std::to_string(tCamera.lWidth) + "x" + std::to_string(tCamera.lHeight) +
                        ", format " + ProbeStatusText(static_cast<CORSTATUS>(tCamera.lFormat)));
    tCtx.vCameras.push_back(tCamera);
  }
  ProbeSetting(tCtx, "mode", "timed");
  ProbeSetting(tCtx, "cameras", std::to_string(tCtx.vCameras.size()));
  for (size_t i = 0; i < tCtx.vCameras.size(); ++i) {
    const tProbeCamera &tCamera = tCtx.vCameras[i];
    const std::string sKey = "camera" + std::to_string(i) + ".";
    ProbeSetting(tCtx, sKey + "mac", MACSetting(tCamera.sMAC));
    ProbeSetting(tCtx, sKey + "size", std::to_string(tCamera.lWidth) + "x" + std::to_string(tCamera.lHeight));
    if (FormatSetting(tCamera.lFormat) != nullptr) ProbeSetting(tCtx, sKey + "format", FormatSetting(tCamera.lFormat));
  }
  ProbeOk(tCtx, eCheck, sSeen + ", each with its server by name, a read-only device, 4-byte \"Width\", \"Height\" and "
                                "\"SaperaBufferFormat\" and an 18-byte \"MACAddress\", as set-up reads them");
  return true;
}

void ProbeCheckFeatures(tProbeContext &tCtx, tProbeCamera &tCamera) {
  const int32_t eCheck = kProbeCheckFeatures;
  std::string sDiffers;
  std::string sFennick;
  for (const tFeatureValues &tFeature : FeatureTable()) {
    std::vector<tProbeSaved> vSaved;
    if (!ProbeSave(tCamera.hDevice, {tFeature.szName}, &vSaved)) {
      sDiffers += (sDiffers.empty() ? "" : ", ") + std::string("\"") + tFeature.szName + "\" cannot be read";
      sFennick += (sFennick.empty() ? "" : "; ") + std::string(tFeature.szName) + ": " + tFeature.szFennick;
      ProbeSetting(tCtx, std::string("feature.") + tFeature.szName, "missing");
      continue;
    }
    std::vector<int32_t> vTaken;
    std::string sRefused;
    for (const int32_t lValue : tFeature.vValues) {
      const CORSTATUS ulStatus = ProbeWriteFeature(tCamera.hDevice, tFeature.szName, lValue);
      if (ulStatus == 0) {
        vTaken.push_back(lValue);
      } else {
        sRefused += (sRefused.empty() ? "" : ", ") + std::to_string(lValue) + " (" + ProbeStatusText(ulStatus) + ")";
      }
    }
    const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
    if (!sRestore.empty()) sDiffers += (sDiffers.empty() ? "" : ", ") + sRestore;
    if (sRefused.empty()) continue;
    sDiffers += (sDiffers.empty() ? "" : ", ") + std::string("\"") + tFeature.szName + "\" refuses " + sRefused;
    sFennick += (sFennick.empty() ? "" : "; ") + std::string(tFeature.szName) + ": " + tFeature.szFennick;
    ProbeSetting(tCtx, std::string("feature.") + tFeature.szName, RangeSetting(vTaken));
  }
  int32_t lCommand = 0;
  const CORSTATUS ulCommand = ProbeReadFeature(tCamera.hDevice, kszFeatureTriggerSoftware, &lCommand);
  if (ulCommand != 0) {
    sDiffers += (sDiffers.empty() ? "" : ", ") + std::string("\"TriggerSoftware\" cannot be read (") + ProbeStatusText(ulCommand) + ")";
    sFennick += (sFennick.empty() ? "" : "; ") + std::string("TriggerSoftware: if the camera lacks it, ztGenieTriggerAsyncAcquire's write fails and its frame never comes");
    ProbeSetting(tCtx, std::string("feature.") + kszFeatureTriggerSoftware, "missing");
  }
  if (sDiffers.empty()) {
    ProbeOk(tCtx, eCheck, "every feature _ProgramCamera, the live start and the software trigger write exists and takes "
                          "Fennick's values and bounds (exposure 100..4000000 us, frame rate 100..60000 mHz, gain -60..120, "
                          "black level -128..127, trigger 0/1, trigger source 0/2); each was put back");
  } else {
    ProbeDiffers(tCtx, eCheck, sDiffers, sFennick);
  }
}

void ProbeCheckCameraFile(tProbeContext &tCtx, tProbeCamera &tCamera) {
  const int32_t eCheck = kProbeCheckCameraFile;
  struct {
    const char *szName;
    int32_t lAssumed;
  } const atAssumed[] = {
      {GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF},
      {kszFeatureExposureTime, static_cast<int32_t>(GENIE_EXPOSURE_AFTER_SETUP * GENIE_US_PER_MS)},
      {kszFeatureGain, static_cast<int32_t>(kdGainUnitsPerFactor * GENIE_GAIN_AFTER_SETUP - kdGainUnitsPerFactor)},
      {kszFeatureBlackLevel, static_cast<int32_t>(GENIE_BLACK_AFTER_SETUP)},
  };
  std::vector<const char *> vNames;
  for (const auto &tAssumed : atAssumed) vNames.push_back(tAssumed.szName);
  std::vector<tProbeSaved> vSaved;
  if (!ProbeSave(tCamera.hDevice, vNames, &vSaved)) {
    ProbeRestore(tCamera.hDevice, vSaved);
    ProbeNotChecked(tCtx, eCheck, "trigger, exposure, gain or black level cannot be read (see features)");
    return;
  }
  // The camera file is loaded as set-up loads it; what it leaves is read, and
  // the camera then put back as it was before.
  CorAcqDeviceLoadFeatures(tCamera.hDevice, GENIE_CONFIG_FILE);
  std::string sFound;
  std::string sDiffers;
  for (const auto &tAssumed : atAssumed) {
    int32_t lValue = 0;
    const CORSTATUS ulStatus = ProbeReadFeature(tCamera.hDevice, tAssumed.szName, &lValue);
    const std::string sValue = ulStatus == 0 ? std::to_string(lValue) : "unreadable";
    sFound += (sFound.empty() ? "" : ", ") + std::string(tAssumed.szName) + " " + sValue;
    if (ulStatus == 0) ProbeSetting(tCtx, std::string("camera_file.") + tAssumed.szName, sValue);
    if (ulStatus != 0 || lValue != tAssumed.lAssumed) {
      sDiffers += (sDiffers.empty() ? "" : ", ") + std::string(tAssumed.szName) + " " + sValue + " where set-up assumes " +
                  std::to_string(tAssumed.lAssumed);
    }
  }
  const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
  const std::string sAfter = sRestore.empty() ? "" : "; " + sRestore;
  if (sDiffers.empty()) {
    ProbeOk(tCtx, eCheck, "after " GENIE_CONFIG_FILE ": " + sFound + ", as set-up assumes" + sAfter +
                              (kbCameraFileInformative ? " (only informative for Fennick >= 1.1, which writes them itself)" : ""));
    return;
  }
  if (kbCameraFileInformative) {
    ProbeInformative(tCtx, eCheck, "after " GENIE_CONFIG_FILE ": " + sDiffers + sAfter +
                                       "; only informative for Fennick >= 1.1, which writes trigger, exposure, gain and "
                                       "black level at each camera's first acquisition after set-up");
    return;
  }
  ProbeDiffers(tCtx, eCheck, "after " GENIE_CONFIG_FILE ": " + sDiffers + sAfter,
               "set-up records the assumed values without writing them, so until a host asks for another value the "
               "camera keeps the camera file's (a trigger left on holds every single frame until its time-out); "
               "Fennick >= 1.1 writes them at the first acquisition");
}

void ProbeCheckFailedOpen(tProbeContext &tCtx, tProbeCamera &tCamera) {
  const int32_t eCheck = kProbeCheckFailedOpen;
  CORHANDLE hDevice = kulUntouchedMark;
  const CORSTATUS ulStatus = CorAcqDeviceGetHandle(tCamera.hServer, kulNoSuchDevice, &hDevice);
  if (ulStatus == 0) {
    CorAcqDeviceRelease(hDevice);
    ProbeNotChecked(tCtx, eCheck, "the library opened device " + std::to_string(kulNoSuchDevice) + ", so no open failed");
    return;
  }
  if (hDevice == kulUntouchedMark) {
    ProbeOk(tCtx, eCheck, "a failed CorAcqDeviceGetHandle (" + ProbeStatusText(ulStatus) + ") left its output untouched");
    ProbeSetting(tCtx, "failed_output", "untouched");
    return;
  }
  ProbeSetting(tCtx, "failed_output", "written");
  ProbeDiffers(tCtx, eCheck,
               "a failed CorAcqDeviceGetHandle (" + ProbeStatusText(ulStatus) + ") wrote " +
                   ProbeStatusText(hDevice) + " into its output",
               "Fennick opens devices into handles of its own and keeps them only on success (set-up clears the "
               "read-only handle of a failed open), so it does not change; a server handle of a failed "
               "CorManGetServerByName stays in the record but is never used, since set-up then fails");
}
