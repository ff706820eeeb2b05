/* The checks library's entry point: finds the cameras, runs every check on
 * each camera asked for, and hands each check's verdict over all of them to
 * the program. */
#include <stdio.h>

#include "fennick_callconv.h"
#include "probe_checks.h"
#include "setup_internal.h"

namespace {

// CorProbeRunChecks validates the request, enumerates the cameras and passes the chosen ones to
// CheckCamera, with tProbeContext carrying the state. The checks answer through ProbeOk,
// ProbeDiffers, ProbeNotChecked and ProbeInformative, which Gather merges into one tProbeResult
// per check. Emit sends the enumeration verdict at once and the per-camera ones only after the
// camera loop. Settings and notes are not gathered; they go straight to the program's callbacks.
constexpr char kszStatusFormat[] = "0x%08X";
// Room for 0x, eight digits and the NUL, 11 bytes; a 32-bit status under %08X takes exactly eight
// digits.
constexpr size_t kulStatusTextSize = sizeof("0x12345678");
constexpr size_t kulMsTextSize = 32;
constexpr double kdMsPerSecond = 1000.0;

// The checks that run per camera, and those of them that take frames.
constexpr int32_t kaePerCamera[] = {kProbeCheckFeatures,   kProbeCheckCameraFile, kProbeCheckOneFrame,
                                    kProbeCheckStoppedWait, kProbeCheckTimeout,    kProbeCheckFailedOpen,
                                    kProbeCheckDisconnect,  kProbeCheckBufferReads, kProbeCheckLive};
// Buffer reads are left out because they need only the buffer, which is made even when no frames
// are taken.
constexpr int32_t kaeTakeFrames[] = {kProbeCheckOneFrame, kProbeCheckStoppedWait, kProbeCheckTimeout,
                                     kProbeCheckDisconnect, kProbeCheckLive};

std::string CameraPrefix(const tProbeContext &tCtx) { return "camera " + std::to_string(tCtx.iCamera) + ": "; }

void NotCheckedAll(tProbeContext &tCtx, const int32_t *peChecks, size_t ulCount, const std::string &sWhy) {
  for (size_t i = 0; i < ulCount; ++i) ProbeNotChecked(tCtx, peChecks[i], sWhy);
}

/* Every per-camera check of one camera, on its full device handle. */
void CheckCamera(tProbeContext &tCtx, tProbeCamera &tCamera) {
  const CORSTATUS ulOpen = CorAcqDeviceGetHandle(tCamera.hServer, GENIE_DEVICE_INDEX, &tCamera.hDevice);
  if (ulOpen != 0) {
    NotCheckedAll(tCtx, kaePerCamera, std::size(kaePerCamera),
                  "its device cannot be opened (" + ProbeStatusText(ulOpen) + "); set-up leaves it closed");
    return;
  }
  // These three need only the open device, so they run before a buffer or transfer exists and
  // still give verdicts when making one fails.
  ProbeCheckFeatures(tCtx, tCamera);
  ProbeCheckCameraFile(tCtx, tCamera);
  ProbeCheckFailedOpen(tCtx, tCamera);
  // Holds the callback state registered with the camera library, so it must stay in scope until
  // ProbeCloseTransfer below has run.
  tProbeTransfer tXfer;
  const std::string sProblem = ProbeOpenTransfer(tCtx, tCamera, !tCtx.ptRequest->bQuick, &tXfer);
  // Tested before bQuick, so a buffer that cannot be made is reported as the reason in quick mode
  // too.
  if (!sProblem.empty()) {
    NotCheckedAll(tCtx, kaeTakeFrames, std::size(kaeTakeFrames), sProblem);
    ProbeNotChecked(tCtx, kProbeCheckBufferReads, sProblem);
  } else if (tCtx.ptRequest->bQuick) {
    NotCheckedAll(tCtx, kaeTakeFrames, std::size(kaeTakeFrames), "--quick takes no frames");
    ProbeCheckBufferReads(tCtx, tCamera, tXfer);
  } else {
    // These checks share one transfer, so each begins with whatever state the one before it left;
    // keep that in mind when reordering them.
    ProbeCheckFrames(tCtx, tCamera, tXfer);
    ProbeCheckWaits(tCtx, tCamera, tXfer);
    ProbeCheckDisconnect(tCtx, tCamera, tXfer);
    ProbeCheckLive(tCtx, tCamera, tXfer);
    ProbeCheckBufferReads(tCtx, tCamera, tXfer);
  }
  // Reached on the failure path as well, to free whatever was made. It comes before the release
  // because the transfer was made on this device handle.
  ProbeCloseTransfer(&tXfer);
  CorAcqDeviceRelease(tCamera.hDevice);
  tCamera.hDevice = 0;
}

void Emit(const tProbeContext &tCtx, int32_t eCheck) {
  const tProbeResult &tResult = tCtx.atResult[eCheck];
  const tProbeRequest &tRequest = *tCtx.ptRequest;
  // A check without a verdict is not sent; the program then fills it in through
  // ProbeNotCheckedRest.
  if (!tResult.bHave) return;
  std::string sText = tResult.eVerdict == kProbeVerdictNotChecked ? tResult.sNotChecked
                      : tResult.eVerdict == kProbeVerdictOk       ? tResult.sOk
                                                                  : tResult.sDiffers;
  if (tResult.eVerdict == kProbeVerdictOk && tCtx.ulCamerasChecked > 1 && eCheck != kProbeCheckEnumeration) {
    sText += " (each of the " + std::to_string(tCtx.ulCamerasChecked) + " cameras)";
  }
  tRequest.pfnVerdict(tRequest.pSink, eCheck, tResult.eVerdict, sText.c_str());
}

/* Worse verdicts win: differs over informative over ok over not checked. */
int32_t Rank(int32_t eVerdict) {
  // The enum's own values cannot be compared: informative is 3 and differs is 1, yet differs must
  // win.
  switch (eVerdict) {
    case kProbeVerdictDiffers:
      return 3;
    case kProbeVerdictInformative:
      return 2;
    case kProbeVerdictOk:
      return 1;
    default:
      return 0;
  }
}

// Adds the text to the list for its kind of verdict and keeps the worst verdict seen so far.
// Informative and differs share sDiffers, so a check with both reports both texts under differs.
void Gather(tProbeContext &tCtx, int32_t eCheck, int32_t eVerdict, const std::string &sText) {
  tProbeResult &tResult = tCtx.atResult[eCheck];
  std::string &sInto = eVerdict == kProbeVerdictOk           ? tResult.sOk
                       : eVerdict == kProbeVerdictNotChecked ? tResult.sNotChecked
                                                             : tResult.sDiffers;
  // An ok text says what one camera saw, every other camera's would say the
  // same; a reason for not checking is given once for every camera it held
  // for; what differs is said camera by camera.
  const bool bDiffers = eVerdict == kProbeVerdictDiffers || eVerdict == kProbeVerdictInformative;
  // Depends on the cameras found, not on those asked for: checking only camera 1 of 3 still gives
  // the prefix "camera 1: ".
  const bool bPrefix = tCtx.bPerCamera && tCtx.vCameras.size() > 1 && bDiffers;
  const bool bSaid = eVerdict == kProbeVerdictOk ? !sInto.empty()
                                                 : !bDiffers && sInto.find(sText) != std::string::npos;
  if (!bSaid) sInto += (sInto.empty() ? "" : "; ") + (bPrefix ? CameraPrefix(tCtx) : "") + sText;
  // The first verdict is taken without ranking. eVerdict starts as ok, rank 1, so a first "not
  // checked", rank 0, would otherwise be lost and the check reported as ok.
  if (!tResult.bHave || Rank(eVerdict) > Rank(tResult.eVerdict)) tResult.eVerdict = eVerdict;
  tResult.bHave = true;
}

}  // namespace

void ProbeOk(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen) {
  Gather(tCtx, eCheck, kProbeVerdictOk, sSeen);
}

void ProbeDiffers(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen, const std::string &sFennick) {
  Gather(tCtx, eCheck, kProbeVerdictDiffers, sSeen + "; " + sFennick);
}

void ProbeNotChecked(tProbeContext &tCtx, int32_t eCheck, const std::string &sWhy) {
  Gather(tCtx, eCheck, kProbeVerdictNotChecked, sWhy);
}

void ProbeInformative(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen) {
  Gather(tCtx, eCheck, kProbeVerdictInformative, sSeen);
}

void ProbeSetting(const tProbeContext &tCtx, const std::string &sKey, const std::string &sValue) {
  tCtx.ptRequest->pfnSetting(tCtx.ptRequest->pSink, sKey.c_str(), sValue.c_str());
}

void ProbeNote(const tProbeContext &tCtx, const std::string &sText) {
  tCtx.ptRequest->pfnNote(tCtx.ptRequest->pSink, sText.c_str());
}

std::string ProbeStatusText(CORSTATUS ulStatus) {
  char szText[kulStatusTextSize];
  snprintf(szText, sizeof(szText), kszStatusFormat, static_cast<unsigned>(ulStatus));
  return szText;
}

double ProbeMs(tProbeClock::time_point tFrom, tProbeClock::time_point tTo) {
  // Counting in double seconds keeps the fraction: 1500 microseconds give 1.5. Rounding to a tenth
  // happens only in ProbeMsText.
  return std::chrono::duration<double>(tTo - tFrom).count() * kdMsPerSecond;
}

std::string ProbeMsText(double dMs) {
  char szText[kulMsTextSize];
  snprintf(szText, sizeof(szText), "%.1f ms", dMs);
  return szText;
}

extern "C" FENNICK_SYMBOL_EXPORT int32_t CorProbeRunChecks(const tProbeRequest *ptRequest) {
  // The callbacks are called later without a test, so a null one is refused here. pSink is not
  // tested, as it is only handed back.
  if (ptRequest == nullptr || ptRequest->pfnVerdict == nullptr || ptRequest->pfnSetting == nullptr ||
      ptRequest->pfnNote == nullptr) {
    return -1;
  }
  tProbeContext tCtx;
  tCtx.ptRequest = ptRequest;
  const bool bFound = ProbeCheckEnumeration(tCtx);
  // Sent before bFound is looked at, so a failed enumeration still reports its verdict.
  Emit(tCtx, kProbeCheckEnumeration);
  if (!bFound) return 0;  // the program gives the rest "not checked"
  const uint32_t ulCameras = static_cast<uint32_t>(tCtx.vCameras.size());
  // Asking for camera 5 when two exist gives "cameras 0..1". The loop below then matches no
  // camera, and the last loop emits this reason.
  if (ptRequest->iCamera >= 0 && static_cast<uint32_t>(ptRequest->iCamera) >= ulCameras) {
    NotCheckedAll(tCtx, kaePerCamera, std::size(kaePerCamera),
                  "there is no camera " + std::to_string(ptRequest->iCamera) + " (cameras 0.." +
                      std::to_string(ulCameras - 1u) + ")");
  }
  for (uint32_t i = 0; i < ulCameras; ++i) {
    if (ptRequest->iCamera >= 0 && static_cast<uint32_t>(ptRequest->iCamera) != i) continue;
    tCtx.iCamera = i;
    // Set only now, so that verdicts from the enumeration carry no camera prefix.
    tCtx.bPerCamera = true;
    ++tCtx.ulCamerasChecked;
    CheckCamera(tCtx, tCtx.vCameras[i]);
  }
  // A verdict is final only after the last camera. This sends them in the list's order, which
  // differs from the run order: the failed open runs before the frame checks.
  for (const int32_t eCheck : kaePerCamera) Emit(tCtx, eCheck);
  return 0;
}
