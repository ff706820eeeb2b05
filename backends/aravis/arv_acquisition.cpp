/* The camera's acquisition commands.  A camera acquires in continuous mode
 * whatever a transfer's start asks for: a start of n frames stops the
 * camera once n complete frames have been delivered.  So a frame that
 * arrives incomplete is followed by the next one instead of leaving the
 * start without a frame, and a triggered start takes the next frame its
 * trigger fires.  Frames the camera sends between the last delivered one
 * and the stop are counted and dropped. */
#include <string.h>

#include "arv_status.h"
#include "arv_trace.h"
#include "arv_xfer.h"

namespace {

constexpr char kszAcquisitionMode[] = "AcquisitionMode";
constexpr char kszContinuous[] = "Continuous";

CORSTATUS StopCamera(tArvCamera &tCamera) {
  ArvTrace("%s: execute AcquisitionStop", tCamera.sDeviceId.c_str());
  GError *ptError = nullptr;
  arv_camera_stop_acquisition(tCamera.ptCamera, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: stopping the acquisition", tCamera.sDeviceId.c_str());
  }
  tCamera.bAcquiring = false;
  tCamera.pAcquiringXfer = nullptr;
  tCamera.ullAcquiringStart = 0;
  return 0;
}

CORSTATUS SetContinuous(tArvCamera &tCamera) {
  if (tCamera.sModeWritten == kszContinuous) return 0;
  // A camera without the feature has only one mode.
  if (arv_device_get_feature(tCamera.ptDevice, kszAcquisitionMode) == nullptr) return 0;
  ArvTrace("%s: write %s = %s", tCamera.sDeviceId.c_str(), kszAcquisitionMode, kszContinuous);
  GError *ptError = nullptr;
  arv_device_set_string_feature_value(tCamera.ptDevice, kszAcquisitionMode, kszContinuous, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: writing %s = %s", tCamera.sDeviceId.c_str(),
                             kszAcquisitionMode, kszContinuous);
  }
  tCamera.sModeWritten = kszContinuous;
  return 0;
}

}  // namespace

CORSTATUS ArvPrepareCamera(tArvCamera &tCamera) {
  if (tCamera.bAcquiring) {
    const CORSTATUS ulStatus = StopCamera(tCamera);
    if (ulStatus != 0) return ulStatus;
  }
  return SetContinuous(tCamera);
}

CORSTATUS ArvStartCamera(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart) {
  ArvTrace("%s: execute AcquisitionStart", tCamera.sDeviceId.c_str());
  GError *ptError = nullptr;
  arv_camera_start_acquisition(tCamera.ptCamera, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: starting the acquisition", tCamera.sDeviceId.c_str());
  }
  tCamera.bAcquiring = true;
  tCamera.pAcquiringXfer = &tXfer;
  tCamera.ullAcquiringStart = ullStart;
  return 0;
}

CORSTATUS ArvStopCameraFor(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart) {
  if (!tCamera.bAcquiring || tCamera.pAcquiringXfer != &tXfer) return 0;
  if (ullStart != 0 && tCamera.ullAcquiringStart != ullStart) return 0;
  return StopCamera(tCamera);
}
