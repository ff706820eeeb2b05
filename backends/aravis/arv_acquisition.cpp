/* The camera's acquisition commands.  A camera acquires in continuous mode
 * whatever a transfer's start asks for: a start of n frames stops the
 * camera once n complete frames have been delivered.  So a frame that
 * arrives incomplete is followed by the next one instead of leaving the
 * start without a frame, and a triggered start takes the next frame its
 * trigger fires.  Frames the camera sends between the last delivered one
 * and the stop are counted and dropped.
 *
 * In trigger mode the camera sends a frame only for a trigger, so once a
 * start has its frames the acquisition is left running, and the next start
 * of the same transfer only arms the transfer for the next triggered frame:
 * a triggered single frame then costs a trigger and a frame, not an
 * AcquisitionStart and an AcquisitionStop as well.  A stop of the transfer
 * in trigger mode ends the transfer's start (nothing is delivered after
 * it) and leaves the acquisition waiting for triggers too: Fennick's
 * software trigger stops the armed transfer and starts it again around
 * every trigger it fires, so stopping the camera there would bring back a
 * restart per frame.  The acquisition stops when the transfer is
 * disconnected or freed, when a start of another kind (continuous, or
 * another transfer's) comes, and when the camera leaves trigger mode.  A
 * free-running start still starts the camera itself, since its frame must
 * begin after the start, and a stop of a free-running transfer stops the
 * camera. */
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
  tCamera.bLeftRunning = false;
  tCamera.pAcquiringXfer = nullptr;
  tCamera.ullAcquiringStart = 0;
  ++tCamera.ullAcquisitionStops;
  return 0;
}

/* True when the camera acquires for that transfer (and, with ullStart
 * non-zero, for that start of it). */
bool AcquiresFor(const tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart) {
  return tCamera.bAcquiring && tCamera.pAcquiringXfer == &tXfer &&
         (ullStart == 0 || tCamera.ullAcquiringStart == ullStart);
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
  tCamera.bLeftRunning = false;
  tCamera.pAcquiringXfer = &tXfer;
  tCamera.ullAcquiringStart = ullStart;
  ++tCamera.ullAcquisitionStarts;
  return 0;
}

bool ArvCanRearm(const tArvCamera &tCamera, const tArvXfer &tXfer) {
  return tCamera.bTriggerOn && AcquiresFor(tCamera, tXfer, 0);
}

void ArvRearmCamera(tArvCamera &tCamera, uint64_t ullStart) {
  ArvTrace("%s: acquisition still running, armed for the next triggered frame", tCamera.sDeviceId.c_str());
  tCamera.bLeftRunning = false;
  tCamera.ullAcquiringStart = ullStart;
}

CORSTATUS ArvAfterStartEnds(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart) {
  if (tCamera.bTriggerOn && AcquiresFor(tCamera, tXfer, ullStart)) {
    tCamera.bLeftRunning = true;
    return 0;
  }
  // A failure leaves it acquiring; the next start or stop tries again.
  return ArvStopCameraFor(tCamera, tXfer, ullStart);
}

CORSTATUS ArvStopLeftRunning(tArvCamera &tCamera) {
  if (!tCamera.bAcquiring || !tCamera.bLeftRunning) return 0;
  return StopCamera(tCamera);
}

CORSTATUS ArvStopCameraFor(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart) {
  if (!AcquiresFor(tCamera, tXfer, ullStart)) return 0;
  return StopCamera(tCamera);
}
