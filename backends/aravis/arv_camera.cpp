/* Opening and sharing camera connections.  Aravis takes a GigE Vision
 * camera's control channel when it opens a connection, if no other
 * application holds it; a connection without it can still read features,
 * which is all a read-only device handle needs. */
#include "arv_camera.h"

#include "arv_settings.h"
#include "arv_status.h"
#include "arv_trace.h"

namespace {

/* The device id of a server's camera, or a failure for a handle that is
 * not a camera's server. */
CORSTATUS DeviceIdOf(CORHANDLE hServer, std::string *psDeviceId, std::shared_ptr<tArvCamera> *pspOpen) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (hServer != 0 && hServer == tState.hSystemServer) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "the system server has no camera");
  }
  const tArvServer *ptServer = ArvFindServer(tState, hServer);
  if (ptServer == nullptr) return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not a camera's server", hServer);
  *psDeviceId = ptServer->sDeviceId;
  const auto it = tState.mapCameras.find(ptServer->sDeviceId);
  if (it != tState.mapCameras.end()) *pspOpen = it->second.lock();
  return 0;
}

/* Gives a camera the pixel format of FENNICK_ARAVIS_PIXEL_FORMAT, before
 * anything reads its format.  A camera that another application controls
 * keeps its format; one that does not have the format asked for is not
 * opened, with a status naming the format. */
CORSTATUS SetPixelFormat(tArvCamera &tCamera) {
  const std::string sFormat = ArvPixelFormatSetting();
  if (sFormat.empty()) return 0;
  if (!tCamera.bController) {
    ArvNotice("%s: another application controls it, so it keeps its pixel format rather than %s=%s",
               tCamera.sDeviceId.c_str(), FENNICK_ARAVIS_ENV_PIXEL_FORMAT, sFormat.c_str());
    return 0;
  }
  ArvTrace("%s: write PixelFormat = %s", tCamera.sDeviceId.c_str(), sFormat.c_str());
  GError *ptError = nullptr;
  arv_camera_set_pixel_format_from_string(tCamera.ptCamera, sFormat.c_str(), &ptError);
  if (ptError == nullptr) return 0;
  return ArvFailWithError(CORARV_KIND_UNSUPPORTED_FORMAT, ptError, "%s: %s=%s", tCamera.sDeviceId.c_str(),
                           FENNICK_ARAVIS_ENV_PIXEL_FORMAT, sFormat.c_str());
}

CORSTATUS Open(const std::string &sDeviceId, std::shared_ptr<tArvCamera> *pspCamera) {
  GError *ptError = nullptr;
  ArvCamera *ptArvCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
  if (ptArvCamera == nullptr) return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "opening %s", sDeviceId.c_str());
  // A value outside the camera's range is refused with Aravis's message,
  // as a camera that checks its writes would refuse it, instead of going
  // to the camera's registers as it is.
  arv_camera_set_range_check_policy(ptArvCamera, ARV_RANGE_CHECK_POLICY_ENABLE);
  auto spCamera = std::make_shared<tArvCamera>();
  spCamera->sDeviceId = sDeviceId;
  spCamera->ptCamera = ptArvCamera;
  spCamera->ptDevice = arv_camera_get_device(ptArvCamera);
  spCamera->bController =
      !arv_camera_is_gv_device(ptArvCamera) || arv_gv_device_is_controller(ARV_GV_DEVICE(spCamera->ptDevice));
  ArvTrace("connect %s: %s", sDeviceId.c_str(),
            spCamera->bController ? "opened, with the control channel" : "opened read-only, another application controls it");
  const CORSTATUS ulStatus = SetPixelFormat(*spCamera);
  if (ulStatus != 0) return ulStatus;

  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tState.mapCameras[sDeviceId] = spCamera;
  *pspCamera = std::move(spCamera);
  return 0;
}

CORSTATUS TakeControl(tArvCamera &tCamera) {
  std::lock_guard<std::mutex> lk(tCamera.mtxIo);
  if (tCamera.bController) return 0;
  GError *ptError = nullptr;
  if (arv_camera_is_gv_device(tCamera.ptCamera) && arv_gv_device_take_control(ARV_GV_DEVICE(tCamera.ptDevice), &ptError)) {
    tCamera.bController = true;
    ArvTrace("connect %s: took the control channel", tCamera.sDeviceId.c_str());
    return 0;
  }
  if (ptError == nullptr) {
    return ArvFail(CORARV_KIND_DEVICE_OPEN, "another application controls %s", tCamera.sDeviceId.c_str());
  }
  return ArvFailWithError(CORARV_KIND_DEVICE_OPEN, ptError, "another application controls %s",
                           tCamera.sDeviceId.c_str());
}

}  // namespace

CORSTATUS ArvConnectCamera(CORHANDLE hServer, bool bNeedControl, std::shared_ptr<tArvCamera> *pspCamera) {
  tArvState &tState = ArvState();
  // Opening is slow (the camera's GenICam description travels over the
  // network); it runs without the state's lock, one camera at a time.
  std::lock_guard<std::mutex> lkConnect(tState.mtxConnect);
  std::string sDeviceId;
  std::shared_ptr<tArvCamera> spCamera;
  CORSTATUS ulStatus = DeviceIdOf(hServer, &sDeviceId, &spCamera);
  if (ulStatus != 0) return ulStatus;
  if (!spCamera) {
    ulStatus = Open(sDeviceId, &spCamera);
    if (ulStatus != 0) return ulStatus;
  }
  if (bNeedControl) {
    ulStatus = TakeControl(*spCamera);
    if (ulStatus != 0) return ulStatus;
  }
  *pspCamera = std::move(spCamera);
  return 0;
}
