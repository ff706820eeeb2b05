// The integration suite's fixture: the namespace check, the cameras' known
// state, Fennick's set-up and teardown, read-back through Aravis and the
// fake camera's picture.
#include "arv_suite.h"

#include <arv.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "corapi.h"
#include "netns_guard.h"

namespace {

constexpr char kszSerialPrefix[] = "FNK";
// Indexed by serial number minus one, modulo eight: FNK3 gets 320x240, and a ninth camera would
// wrap round and share 512x512 with FNK1.
constexpr CameraSize katSizes[] = {{512, 512}, {640, 480}, {320, 240}, {800, 600},
                                   {400, 300}, {256, 256}, {720, 576}, {1024, 768}};
constexpr size_t kulSizes = sizeof(katSizes) / sizeof(katSizes[0]);
constexpr int kiDecimal = 10;
constexpr size_t kulWhySize = 256;
// The ramp runs from 0 to 254, so a pixel of 255 never matches it.
constexpr int32_t kRampModulus = 255;
constexpr double kFakeUnitExposureUs = 10000.0;
constexpr double kFakeFrameRateHz = 60.0;  // the rate Fennick gives a camera at the unit exposure
constexpr char kszUsbInterface[] = "USB3Vision";
constexpr char kszFixtureFormat[] = "Mono8";
constexpr gint kFakePacketSize = 1400;  // the simulated camera's own packet size

void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal) { DoneRecorder::OnDone(ptObj, lUserVal); }

/* The simulated cameras' device ids, in Aravis's discovery order, found
 * once per run: the cameras do not change while the suite runs. */
const std::vector<std::string> &DiscoveredIds() {
  static std::once_flag s_tOnce;
  static std::vector<std::string> s_asIds;
  // The interface is switched off before the list is refreshed, so that a USB camera on the host
  // is not counted among the simulated ones. The result stays for the whole run, even if it is
  // empty.
  std::call_once(s_tOnce, [] {
    arv_disable_interface(kszUsbInterface);
    arv_update_device_list();
    for (unsigned int i = 0; i < arv_get_n_devices(); ++i) s_asIds.emplace_back(arv_get_device_id(i));
  });
  return s_asIds;
}

/* Gives a camera its size and the fixture's exposure, gain, frame rate and
 * trigger, through a connection of its own that takes the control channel
 * and lets go of it again. */
bool ResetCamera(const std::string &sDeviceId, const CameraSize &tSize, std::string *psError) {
  GError *ptError = nullptr;
  ArvCamera *ptCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
  if (ptCamera == nullptr) {
    *psError = sDeviceId + ": " + (ptError != nullptr ? ptError->message : "cannot open");
    g_clear_error(&ptError);
    return false;
  }
  arv_camera_set_string(ptCamera, "PixelFormat", kszFixtureFormat, &ptError);
  // GLib does not allow an error that is already set to be passed into another call, so each step
  // runs only while ptError is null. The first failure thus skips the rest, and its message is the
  // one reported.
  if (ptError == nullptr) arv_camera_set_integer(ptCamera, "Width", tSize.iWidth, &ptError);
  if (ptError == nullptr) arv_camera_set_integer(ptCamera, "Height", tSize.iHeight, &ptError);
  if (ptError == nullptr) arv_camera_set_integer(ptCamera, "GainRaw", 0, &ptError);
  if (ptError == nullptr) arv_camera_set_float(ptCamera, "ExposureTimeAbs", kFakeUnitExposureUs, &ptError);
  if (ptError == nullptr) arv_camera_set_float(ptCamera, "AcquisitionFrameRate", kFakeFrameRateHz, &ptError);
  if (ptError == nullptr) arv_camera_set_string(ptCamera, "TriggerMode", "Off", &ptError);
  if (ptError == nullptr) arv_camera_set_string(ptCamera, "TriggerSource", "Line0", &ptError);
  // The stream settings tests change these; the camera keeps them.
  if (ptError == nullptr) arv_camera_gv_set_packet_size(ptCamera, kFakePacketSize, &ptError);
  if (ptError == nullptr) arv_camera_gv_set_packet_delay(ptCamera, 0, &ptError);
  // Taken before g_clear_error, which sets ptError back to null.
  const bool bOk = ptError == nullptr;
  if (!bOk) *psError = sDeviceId + ": " + ptError->message;
  g_clear_error(&ptError);
  g_object_unref(ptCamera);
  return bOk;
}

}  // namespace

CameraSize SizeOfCamera(const std::string &sDeviceId) {
  // The last occurrence counts, so the same letters earlier in the id do no harm. An id ending in
  // FNK10 gives 10, then index 9 % 8 = 1, which is 640x480.
  const size_t ulAt = sDeviceId.rfind(kszSerialPrefix);
  if (ulAt == std::string::npos) return katSizes[0];
  const long lNumber = strtol(sDeviceId.c_str() + ulAt + strlen(kszSerialPrefix), nullptr, kiDecimal);
  // strtol gives 0 when no digits follow the prefix; this also keeps the index below from going
  // negative.
  if (lNumber < 1) return katSizes[0];
  return katSizes[static_cast<size_t>(lNumber - 1) % kulSizes];
}

// Reads stop at the first error. On false, the fields not reached keep what the caller had in
// them, so a partly filled record is possible.
bool ReadBack(const std::string &sDeviceId, CameraReadback *ptReadback, std::string *psError) {
  GError *ptError = nullptr;
  ArvCamera *ptCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
  if (ptCamera == nullptr) {
    *psError = sDeviceId + ": " + (ptError != nullptr ? ptError->message : "cannot open");
    g_clear_error(&ptError);
    return false;
  }
  ptReadback->dExposureUs = arv_camera_get_float(ptCamera, "ExposureTimeAbs", &ptError);
  if (ptError == nullptr) ptReadback->dFrameRateHz = arv_camera_get_float(ptCamera, "AcquisitionFrameRate", &ptError);
  if (ptError == nullptr) ptReadback->llGainRaw = arv_camera_get_integer(ptCamera, "GainRaw", &ptError);
  if (ptError == nullptr) {
    const char *szMode = arv_camera_get_string(ptCamera, "TriggerMode", &ptError);
    // Copied while the camera object still exists; a null must not reach the std::string
    // assignment.
    if (szMode != nullptr) ptReadback->sTriggerMode = szMode;
  }
  if (ptError == nullptr) {
    const char *szSource = arv_camera_get_string(ptCamera, "TriggerSource", &ptError);
    if (szSource != nullptr) ptReadback->sTriggerSource = szSource;
  }
  if (ptError == nullptr) {
    const char *szFormat = arv_camera_get_string(ptCamera, "PixelFormat", &ptError);
    if (szFormat != nullptr) ptReadback->sPixelFormat = szFormat;
  }
  if (ptError == nullptr) {
    // Read into a local first, so that a failed read leaves kFakeAcquisitionUnread in the record.
    guint32 ulAcquisition = 0;
    arv_device_read_register(arv_camera_get_device(ptCamera), ARV_FAKE_CAMERA_REGISTER_ACQUISITION, &ulAcquisition,
                             &ptError);
    if (ptError == nullptr) ptReadback->ulAcquisition = ulAcquisition;
  }
  const bool bOk = ptError == nullptr;
  if (!bOk) *psError = sDeviceId + ": " + ptError->message;
  g_clear_error(&ptError);
  g_object_unref(ptCamera);
  return bOk;
}

// Takes the offset from the first pixel, so it accepts the ramp of any frame and proves only that
// all rows belong to the same one. The image must hold at least one pixel. *piOffset is written
// only on success, *psWhy only on a mismatch.
bool IsFakeRamp(const uint8_t *pRows, int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t *piOffset,
                std::string *psWhy) {
  const int32_t iOffset = pRows[0];
  for (int32_t y = 0; y < iRows; ++y) {
    for (int32_t x = 0; x < iRowLen; ++x) {
      // With offset 250, pixel (3,4) must be 257 % 255 = 2.
      const int32_t iWant = (x + y + iOffset) % kRampModulus;
      // Rows are stepped by the pitch, so padding after iRowLen bytes is not compared.
      const int32_t iHave = pRows[static_cast<size_t>(y) * iPitch + x];
      if (iHave != iWant) {
        *psWhy = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(iHave) +
                 ", the ramp with offset " + std::to_string(iOffset) + " has " + std::to_string(iWant);
        return false;
      }
    }
  }
  *piOffset = iOffset;
  return true;
}

bool SetPixelFormat(const std::string &sDeviceId, const char *szFormat, std::string *psError) {
  GError *ptError = nullptr;
  ArvCamera *ptCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
  // Skipped when the open failed; ptError then still holds the reason for the message below.
  if (ptCamera != nullptr) arv_camera_set_string(ptCamera, "PixelFormat", szFormat, &ptError);
  const bool bOk = ptCamera != nullptr && ptError == nullptr;
  if (!bOk) *psError = sDeviceId + ": " + (ptError != nullptr ? ptError->message : "cannot open");
  g_clear_error(&ptError);
  if (ptCamera != nullptr) g_object_unref(ptCamera);
  return bOk;
}

int ArvSuite::ExpectedCameras() { return ArvNetnsEnvInt(FENNICK_ARAVIS_ENV_CAMERAS, 0); }

void ArvSuite::SetUp() {
  char szWhy[kulWhySize];
  // Comes before DiscoveredIds, whose device search sends packets on the network. A skip or failed
  // assertion here keeps the test body from running, but TearDown still runs and finds m_bSetUp
  // false.
  const eArvNetnsVerdict eVerdict = ArvNetnsCheck(szWhy, sizeof(szWhy));
  if (eVerdict == kArvNetnsNotRoot) GTEST_SKIP() << szWhy;
  // As root outside the namespaces nothing may touch the network: a
  // failure, so that a run that should have cameras does not pass empty.
  ASSERT_EQ(eVerdict, kArvNetnsInside) << szWhy;

  m_asDeviceIds = DiscoveredIds();
  ASSERT_EQ(static_cast<int>(m_asDeviceIds.size()), ExpectedCameras()) << "cameras Aravis discovered";
  for (const std::string &sDeviceId : m_asDeviceIds) {
    std::string sError;
    // Must precede SetUpFennick: Fennick holds the control channel from then on, and the sizes
    // that NewObject uses come from its set-up.
    ASSERT_TRUE(ResetCamera(sDeviceId, SizeFor(sDeviceId), &sError)) << sError;
  }
  DoneRecorder::Clear();
  // Only prepares the record; each test calls SetUpFennick itself.
  HostGenieInit(&m_tGenie, &OnDone);
}

void ArvSuite::TearDown() { TearDownFennick(); }

void ArvSuite::SetUpFennick() {
  int32_t iWidth = 0, iHeight = 0;
  // A failed assertion leaves only this helper, with m_bSetUp still false, so no teardown follows.
  ASSERT_EQ(ztGenieSetup(0, &iWidth, &iHeight, &m_tGenie), 0);
  m_bSetUp = true;
}

// The flag lets a test tear down early, to read a camera back, without TearDown doing it a second
// time.
void ArvSuite::TearDownFennick() {
  if (m_bSetUp) ztGenieTearDown(&m_tGenie);
  m_bSetUp = false;
}

// Needs SetUpFennick first: the host camera number goes through aiCamMap to a slot, whose size the
// image takes. The objects are held by unique_ptr, so pointers returned earlier stay valid as the
// vector grows.
HostObject *ArvSuite::NewObject(int16_t nHostCam, double dTimeout) {
  const tCamInfo &tInfo = m_tGenie.atCamInfo[m_tGenie.aiCamMap[nHostCam]];
  m_atHosts.push_back(MakeHostObject(nHostCam, tInfo.iWidth, tInfo.iHeight, dTimeout));
  HostObject *ptHost = m_atHosts.back().get();
  ptHost->tSettings.dExposure = kFakeUnitExposureMs;
  return ptHost;
}

// Asks the server list rather than Fennick's record, so tests can also call it after
// TearDownFennick. An empty string means the lookup failed.
std::string ArvSuite::DeviceIdOfSlot(int32_t iSlot) const {
  char szName[COR_SERVER_NAME_SIZE] = {};
  CORHANDLE hServer = 0;
  // Every fake camera reports the same MAC address, so set-up keeps the
  // server order: slot i is server i + 1.
  if (CorManGetServerByIndex(iSlot + 1, szName, &hServer) != 0) return "";
  return szName;
}
