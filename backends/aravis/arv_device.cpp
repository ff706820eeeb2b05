/* Acquisition devices: device handles on a camera's connection, the
 * features read and written through them, the configuration file, and
 * feature objects.
 *
 * "Width" and "Height" are the camera's own features; "SaperaBufferFormat"
 * is the frame-buffer format of the camera's PixelFormat; "MACAddress" is
 * the physical id Aravis discovered, the MAC address text with its ':'
 * separators. */
#include <string.h>

#include <string>

#include "arv_camera.h"
#include "arv_features.h"
#include "arv_pixel_format.h"
#include "arv_state.h"
#include "arv_settings.h"
#include "arv_status.h"
#include "arv_trace.h"
#include "corapi.h"

namespace {

constexpr char kszFeatureWidth[] = "Width";
constexpr char kszFeatureHeight[] = "Height";
constexpr char kszFeatureFormat[] = "SaperaBufferFormat";
constexpr char kszFeatureMAC[] = "MACAddress";
constexpr uint32_t kulIntFeatureSize = sizeof(int32_t);
constexpr uint32_t kulMacTextSize = 18; /* "00:11:22:33:44:55" and its NUL */
// Every camera has exactly one acquisition device.
constexpr uint32_t kulDeviceIndex = 0;
constexpr char kcComment = '#';

// The pointer returned shares ownership of the device, and through spCamera of the connection. A
// release on another thread therefore cannot close the camera under a call that has already found
// its device.
std::shared_ptr<tArvDevice> FindDevice(CORHANDLE hDevice) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return CamLibFind(tState.mapDevices, hDevice);
}

CORSTATUS NoDevice(CORHANDLE hDevice) {
  return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open device", hDevice);
}

// Both kinds of handle come through here. A read-only one connects without asking for the control
// channel, and bReadOnly stays on the device so that SetFeature can refuse writes later. The
// caller's handle is written only on success.
CORSTATUS OpenDevice(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice, bool bReadOnly) {
  if (phDevice == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "no device handle address");
  if (ulIndex != kulDeviceIndex) {
    return ArvFail(CORARV_KIND_OUT_OF_RANGE, "a camera has one acquisition device, index %u asked for", ulIndex);
  }
  std::shared_ptr<tArvCamera> spCamera;
  // Connecting comes before this function takes the state's lock, so it does not itself hold up
  // other handle lookups while the camera answers.
  const CORSTATUS ulStatus = ArvConnectCamera(hServer, !bReadOnly, &spCamera);
  if (ulStatus != 0) return ulStatus;
  auto spDevice = std::make_shared<tArvDevice>();
  spDevice->spCamera = std::move(spCamera);
  spDevice->hServer = hServer;
  spDevice->bReadOnly = bReadOnly;
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  *phDevice = CamLibAdd(tState, tState.mapDevices, kArvKindDevice, std::move(spDevice));
  return 0;
}

CORSTATUS ReadInteger(tArvCamera &tCamera, const char *szFeature, void *pValue, uint32_t ulSize) {
  // The size is checked before the camera is asked, so a wrong size costs no round trip and
  // nothing is written past the caller's value.
  if (ulSize != kulIntFeatureSize) {
    return ArvFail(CORARV_KIND_WRONG_SIZE, "%s is %u bytes, not %u", szFeature, kulIntFeatureSize, ulSize);
  }
  GError *ptError = nullptr;
  gint64 llValue = 0;
  {
    std::lock_guard<std::mutex> lk(tCamera.mtxIo);
    llValue = arv_device_get_integer_feature_value(tCamera.ptDevice, szFeature, &ptError);
  }
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: reading %s", tCamera.sDeviceId.c_str(), szFeature);
  }
  // Aravis gives integers as 64 bits. A value such as 4294967295 is refused here, where a plain
  // cast would turn it into -1.
  if (llValue < INT32_MIN || llValue > INT32_MAX) {
    return ArvFail(CORARV_KIND_OUT_OF_RANGE, "%s: %s %lld does not fit 32 bits", tCamera.sDeviceId.c_str(),
                    szFeature, static_cast<long long>(llValue));
  }
  const int32_t lValue = static_cast<int32_t>(llValue);
  // Copied bytewise because the caller's address comes as a plain void pointer, with no promise
  // that it is aligned for an int32_t.
  memcpy(pValue, &lValue, sizeof(lValue));
  return 0;
}

/* What would work instead of a format no frame buffer holds: the formats
 * the camera offers that one does, and how to set one.  The caller holds
 * the camera's mtxIo. */
std::string WorkingFormats(tArvCamera &tCamera) {
  guint uiFormats = 0;
  GError *ptError = nullptr;
  gint64 *allFormats = arv_camera_dup_available_pixel_formats(tCamera.ptCamera, &uiFormats, &ptError);
  std::string sList;
  // Formats without an entry in the pixel format table are left out, so the text names only what
  // this backend knows. After an error the loop does not run at all, and the two cleanup calls
  // below accept null.
  for (guint i = 0; ptError == nullptr && i < uiFormats; ++i) {
    const tArvPixelFormatInfo *ptInfo = ArvPixelFormatInfo(static_cast<ArvPixelFormat>(allFormats[i]));
    if (ptInfo == nullptr) continue;
    if (!sList.empty()) sList += ", ";
    sList += ptInfo->szName;
  }
  g_clear_error(&ptError);
  g_free(allFormats);
  // Appended piece by piece: gcc's link-time optimiser warns, wrongly, of
  // an overflow in the temporaries of a concatenation.
  std::string sAdvice;
  if (sList.empty()) {
    sAdvice = "it offers none that would work: ";
    sAdvice.append(ArvDeliverableFormatsText());
    return sAdvice;
  }
  sAdvice = "set one it offers that works (";
  sAdvice.append(sList);
  sAdvice.append("), e.g. " FENNICK_ARAVIS_ENV_PIXEL_FORMAT "=");
  // Takes the first name as the example: from "Mono8, Mono16", find gives 5 and "Mono8" is
  // appended. With a single name, find gives npos and the whole list is taken.
  sAdvice.append(sList, 0, sList.find(','));
  return sAdvice;
}

// Everything the failure text needs is collected under one hold of mtxIo, so the format and the
// advice describe the same moment. The status is built after the lock is released.
CORSTATUS ReadFormat(tArvCamera &tCamera, void *pValue, uint32_t ulSize) {
  if (ulSize != kulIntFeatureSize) {
    return ArvFail(CORARV_KIND_WRONG_SIZE, "%s is %u bytes, not %u", kszFeatureFormat, kulIntFeatureSize, ulSize);
  }
  GError *ptError = nullptr;
  ArvPixelFormat ePixelFormat = 0;
  std::string sPixelFormat;
  std::string sWorking;
  {
    std::lock_guard<std::mutex> lk(tCamera.mtxIo);
    ePixelFormat = arv_camera_get_pixel_format(tCamera.ptCamera, &ptError);
    // Listing the formats asks the camera again, so it is done only when the current format has no
    // frame-buffer counterpart. It must happen inside this block, since WorkingFormats relies on
    // the caller's mtxIo.
    if (ptError == nullptr && ArvBufferFormatOf(ePixelFormat) == 0) sWorking = WorkingFormats(tCamera);
    if (ptError == nullptr) {
      // The name serves only the message below. Its error is therefore ignored, and a null name
      // becomes an empty text instead of failing the read.
      const char *szPixelFormat = arv_camera_get_pixel_format_as_string(tCamera.ptCamera, nullptr);
      sPixelFormat = szPixelFormat != nullptr ? szPixelFormat : "";
    }
  }
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: reading PixelFormat", tCamera.sDeviceId.c_str());
  }
  const uint32_t ulFormat = ArvBufferFormatOf(ePixelFormat);
  if (ulFormat == 0) {
    return ArvFail(CORARV_KIND_UNSUPPORTED_FORMAT, "%s delivers PixelFormat %s (0x%08X), which no frame buffer holds; %s",
                    tCamera.sDeviceId.c_str(), sPixelFormat.c_str(), static_cast<unsigned>(ePixelFormat),
                    sWorking.c_str());
  }
  memcpy(pValue, &ulFormat, sizeof(ulFormat));
  return 0;
}

// The camera is not asked: the address comes from the server's discovery record. That is why this
// takes the state's lock and not the camera's mtxIo.
CORSTATUS ReadMAC(const tArvDevice &tDevice, void *pValue, uint32_t ulSize) {
  if (ulSize != kulMacTextSize) {
    return ArvFail(CORARV_KIND_WRONG_SIZE, "%s is %u bytes, not %u", kszFeatureMAC, kulMacTextSize, ulSize);
  }
  std::string sPhysicalId;
  {
    tArvState &tState = ArvState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    const tArvServer *ptServer = ArvFindServer(tState, tDevice.hServer);
    // The text is copied while the lock is held, because ptServer points at a record the lock
    // guards. A server that is no longer found leaves the copy empty and ends in the same failure
    // as a record without an address.
    if (ptServer != nullptr) sPhysicalId = ptServer->sPhysicalId;
  }
  if (sPhysicalId.empty()) {
    return ArvFail(CORARV_KIND_CAMERA, "%s: discovery gave no MAC address", tDevice.spCamera->sDeviceId.c_str());
  }
  // All 18 bytes go to the caller, so the array starts zeroed and a shorter text does not carry
  // leftover stack bytes with it.
  char szMAC[kulMacTextSize] = {};
  ArvCopyText(szMAC, sizeof(szMAC), sPhysicalId.c_str());
  memcpy(pValue, szMAC, sizeof(szMAC));
  return 0;
}

/* A configuration file of "Feature=Value" entries, separated by spaces or
 * lines, '#' starting a comment to the end of its line: the form
 * arv_device_set_features_from_string takes, one entry per line allowed. */
std::string FeatureString(const char *szContents) {
  // Each line end becomes a space, which keeps entries on neighbouring lines apart and also ends a
  // comment. For example, "Width=640 # full", a newline and "Height=480" give "Width=640
  // Height=480", with two spaces. A '#' inside a value starts a comment too.
  std::string sFeatures;
  bool bInComment = false;
  for (const char *pc = szContents; *pc != '\0'; ++pc) {
    if (*pc == '\n' || *pc == '\r') {
      bInComment = false;
      sFeatures += ' ';
    } else if (*pc == kcComment) {
      bInComment = true;
    } else if (!bInComment) {
      sFeatures += *pc;
    }
  }
  return sFeatures;
}

CORSTATUS LoadFeatures(CORHANDLE hDevice, const char *szFile) {
  const auto spDevice = FindDevice(hDevice);
  if (!spDevice) return NoDevice(hDevice);
  if (szFile == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "no configuration file name");
  // The library names a file of the vendor's kind that does not exist
  // here; a missing file leaves the camera as it is.
  if (!g_file_test(szFile, G_FILE_TEST_IS_REGULAR)) return 0;
  gchar *szContents = nullptr;
  GError *ptError = nullptr;
  // GLib ends the contents with a NUL, which FeatureString needs to find the end. On failure it
  // allocates nothing, so only the success path frees.
  if (!g_file_get_contents(szFile, &szContents, nullptr, &ptError)) {
    return ArvFailWithError(CORARV_KIND_INVALID_ARGUMENT, ptError, "reading %.128s", szFile);
  }
  const std::string sFeatures = FeatureString(szContents);
  g_free(szContents);
  tArvCamera &tCamera = *spDevice->spCamera;
  std::lock_guard<std::mutex> lk(tCamera.mtxIo);
  // The file may write any feature, the trigger's too: what this
  // connection wrote before is no longer known.
  const CORSTATUS ulSettled = ArvSettleTriggerMode(tCamera);
  if (ulSettled != 0) return ulSettled;
  // Cleared after the settling, which may itself record trigger writes in these maps, and before
  // the load, so that a load failing halfway leaves no stale entry either. With a stale one,
  // SetEnumeration or WriteNumber would skip a write because it takes the camera to have the value
  // already.
  tCamera.mapEnumsWritten.clear();
  tCamera.mapNumbersWritten.clear();
  // ptError can be reused because it is still null here: the file read above would have returned
  // otherwise. GLib functions expect a null error on entry.
  if (!arv_device_set_features_from_string(tCamera.ptDevice, sFeatures.c_str(), &ptError)) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: loading %.128s", tCamera.sDeviceId.c_str(), szFile);
  }
  return 0;
}

// Names are compared exactly, including case. The size is left to each reader, since the MAC text
// takes 18 bytes and the others 4, and each reader takes the lock it needs, so none is held here.
CORSTATUS GetFeature(CORHANDLE hDevice, const char *szName, void *pValue, uint32_t ulSize) {
  const auto spDevice = FindDevice(hDevice);
  if (!spDevice) return NoDevice(hDevice);
  if (szName == nullptr || pValue == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "no feature name or value");
  tArvCamera &tCamera = *spDevice->spCamera;
  if (strcmp(szName, kszFeatureWidth) == 0) return ReadInteger(tCamera, kszFeatureWidth, pValue, ulSize);
  if (strcmp(szName, kszFeatureHeight) == 0) return ReadInteger(tCamera, kszFeatureHeight, pValue, ulSize);
  if (strcmp(szName, kszFeatureFormat) == 0) return ReadFormat(tCamera, pValue, ulSize);
  if (strcmp(szName, kszFeatureMAC) == 0) return ReadMAC(*spDevice, pValue, ulSize);
  return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "\"%.64s\" is not a feature this library reads", szName);
}

// Every writable feature takes a 32-bit integer, switches and commands included. ArvWriteFeature
// does the scaling: 30000 for "FrameRate" reaches the camera as 30 Hz.
CORSTATUS SetFeature(CORHANDLE hDevice, const char *szName, const void *pValue, uint32_t ulSize) {
  const auto spDevice = FindDevice(hDevice);
  if (!spDevice) return NoDevice(hDevice);
  if (szName == nullptr || pValue == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "no feature name or value");
  if (ulSize != kulIntFeatureSize) {
    return ArvFail(CORARV_KIND_WRONG_SIZE, "%.64s takes %u bytes, not %u", szName, kulIntFeatureSize, ulSize);
  }
  // The check belongs to the handle, not the connection. Handles share one connection, which may
  // hold the control channel for another handle, so the camera itself would accept this write.
  if (spDevice->bReadOnly) {
    return ArvFail(CORARV_KIND_INVALID_HANDLE, "writing %.64s through a read-only device handle", szName);
  }
  int32_t lValue = 0;
  memcpy(&lValue, pValue, sizeof(lValue));
  tArvCamera &tCamera = *spDevice->spCamera;
  // Held over the whole write, because ArvWriteFeature also reads and changes the camera's record
  // of written values and its trigger flags. Two writers in between each other would leave that
  // record out of step with the camera.
  std::lock_guard<std::mutex> lk(tCamera.mtxIo);
  return ArvWriteFeature(tCamera, szName, lValue);
}

}  // namespace

extern "C" {

CORSTATUS COR_CALL CorAcqDeviceGetHandleReadOnly(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  return OpenDevice(hServer, ulIndex, phDevice, true);
}

CORSTATUS COR_CALL CorAcqDeviceGetHandle(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  return OpenDevice(hServer, ulIndex, phDevice, false);
}

// A call on another thread that has already found the device shares its ownership, so the
// connection lasts at least until that call ends.
CORSTATUS COR_CALL CorAcqDeviceRelease(CORHANDLE hDevice) {
  // The connection closes here, outside the state's lock, when this was the
  // camera's last handle and no transfer still uses it.
  return ArvTake(ArvState().mapDevices, hDevice) ? CORSTATUS{0} : NoDevice(hDevice);
}

CORSTATUS COR_CALL CorAcqDeviceLoadFeatures(CORHANDLE hDevice, const char *szFile) {
  return LoadFeatures(hDevice, szFile);
}

CORSTATUS COR_CALL CorAcqDeviceGetFeatureValueByName(CORHANDLE hDevice, const char *szName, void *pValue,
                                                     uint32_t ulSize) {
  return GetFeature(hDevice, szName, pValue, ulSize);
}

CORSTATUS COR_CALL CorAcqDeviceSetFeatureValueByName(CORHANDLE hDevice, const char *szName, const void *pValue,
                                                     uint32_t ulSize) {
  return SetFeature(hDevice, szName, pValue, ulSize);
}

CORSTATUS COR_CALL CorFeatureNew(CORHANDLE hServer, CORHANDLE *phFeature) {
  if (phFeature == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "no feature handle address");
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // Checked under the same lock that guards the insertion below, so the server test and the new
  // entry form one step for other threads. Only the server's handle is stored; no camera
  // connection is opened.
  if (!ArvIsServer(tState, hServer)) return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not a server", hServer);
  auto spFeature = std::make_shared<tArvFeatureObject>();
  spFeature->hServer = hServer;
  *phFeature = CamLibAdd(tState, tState.mapFeatures, kArvKindFeature, std::move(spFeature));
  return 0;
}

CORSTATUS COR_CALL CorFeatureFree(CORHANDLE hFeature) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // erase tells how many entries it removed, so a handle that is unknown or already freed gives 0
  // and is refused without a separate lookup.
  if (tState.mapFeatures.erase(hFeature) == 0) {
    return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not a feature object", hFeature);
  }
  return 0;
}

}  // extern "C"
