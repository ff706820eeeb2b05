/* Camera parameter programming: brings one camera's gain, black level, frame
 * rate, exposure time and trigger in line with an acquisition object's
 * settings, writing only what changed since the slot's last programming. */
#include "acquire.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "feature_bounds.h"
#include "genie.h"
#include "status_printer.h"

namespace {

// The frame period is the exposure plus a fixed read-out gap; the rate is
// written in thousandths of a hertz, in steps of 10, within the bounds of
// feature_bounds.h.
constexpr double kdFrameGapUs = 100.0;
constexpr double kdUsPerSecond = 1000000.0;
constexpr double kdMilliHzPerHz = 1000.0;
constexpr int32_t kiRateStep = 10;
constexpr uint32_t kulMilliHzPerHz = 1000u;

/* When the wanted value differs from the one last programmed, bounds it in
 * place and tells whether the bounded value still differs.  An unchanged
 * value is neither bounded nor written. */
bool BoundIfChanged(double *pdValue, double dSent, double dMin, double dMax) {
  if (*pdValue == dSent) return false;
  if (*pdValue < dMin) *pdValue = dMin;
  if (*pdValue > dMax) *pdValue = dMax;
  return *pdValue != dSent;
}

int32_t Clamp(int32_t iValue, int32_t iMin, int32_t iMax) {
  if (iValue < iMin) return iMin;
  if (iValue > iMax) return iMax;
  return iValue;
}

/* The live frame-rate cap in thousandths of a hertz.  The host's hertz are
 * multiplied as a 32-bit product, wrapping as the host's own 32-bit
 * arithmetic would.  Without live records there is no cap. */
bool LiveRateCap(const tCamSettings *ptSettings, int32_t *plCap) {
  const tLiveView *ptLiveView = ptSettings->ptLiveView;
  if (ptLiveView == nullptr) return false;
  *plCap = static_cast<int32_t>(static_cast<uint32_t>(ptLiveView->iLiveMaxRate) * kulMilliHzPerHz);
  return true;
}

/* Writes "FrameRate" and "ExposureTime" for the settings' exposure. */
void ProgramExposure(tCamSettings *ptSettings, tCamDev *ptDev, bool bLive, tGenie *ptGenie) {
  ptDev->dExposureSent = ptSettings->dExposure;
  const double dExposureUs = ptSettings->dExposure * GENIE_US_PER_MS;
  int32_t lRate = TruncToInt32((kdUsPerSecond / (dExposureUs + kdFrameGapUs)) * kdMilliHzPerHz);
  lRate -= lRate % kiRateStep;
  lRate = Clamp(lRate, kiRateMinMilliHz, kiRateMaxMilliHz);
  int32_t lCap = 0;
  if (bLive && LiveRateCap(ptSettings, &lCap) && lRate > lCap) {
    // The cap is used as it comes.  The exposure is marked unknown so the
    // next programming sends it again and the rate can recover.
    lRate = lCap;
    ptDev->dExposureSent = GENIE_EXPOSURE_UNKNOWN;
  }
  WriteFeatureMarkingError(ptGenie, ptDev->hAcqDevice, kszFeatureFrameRate, lRate);
  WriteFeatureMarkingError(ptGenie, ptDev->hAcqDevice, kszFeatureExposureTime, TruncToInt32(dExposureUs));
}

/* Writes "TriggerEnable" when the wanted trigger differs from the cache, or
 * whatever the cache says when bUnknown, and selects the default trigger
 * source whenever the trigger is on. */
void ProgramTrigger(const tCamSettings *ptSettings, tGenieAcqEntry *ptEntry, CORHANDLE hAcqDevice, tGenie *ptGenie,
                    bool bUnknown) {
  const int32_t bTrigger = ptSettings->bTrigger;
  if (!bUnknown && bTrigger == ptEntry->TriggerEnabled()) return;
  ptEntry->SetTriggerEnabled(bTrigger);
  WriteFeatureMarkingError(ptGenie, hAcqDevice, GENIE_FEATURE_TRIGGER_ENABLE, bTrigger);
  // The source is set even when the enable write failed: the camera may
  // still have taken it, and the cache already says it did.
  if (bTrigger != GENIE_TRIGGER_OFF) {
    WriteFeatureMarkingError(ptGenie, hAcqDevice, GENIE_FEATURE_TRIGGER_SOURCE, GENIE_TRIGGER_SOURCE_DEFAULT);
  }
}

}  // namespace

CORSTATUS WriteFeatureForStatus(CORHANDLE hAcqDevice, const char *szFeature, int32_t lValue) {
  return CorAcqDeviceSetFeatureValueByName(hAcqDevice, szFeature, &lValue, sizeof(lValue));
}

void WriteFeatureMarkingError(tGenie *ptGenie, CORHANDLE hAcqDevice, const char *szFeature, int32_t lValue) {
  const CORSTATUS ulStatus = WriteFeatureForStatus(hAcqDevice, szFeature, lValue);
  if (ulStatus == 0) return;
  PrintCorStatus(ulStatus);
  AtomicStore(&ptGenie->lError, GENIE_LERROR_FAILED);
}

void _ProgramCamera(const tSlotView *ptSlot, tAcqObject *ptObj) {
  tCamSettings *ptSettings = ptObj->ptSettings;
  tGenie *ptGenie = ptSlot->ptGenie;
  tCamDev *ptDev = ptSlot->ptDev;
  tGenieAcqEntry *ptEntry = ptSlot->ptEntry;
  const CORHANDLE hAcqDevice = ptDev->hAcqDevice;
  const bool bLive = AtomicLoad(&ptGenie->bLive) != 0;
  // After set-up the trigger cache says what set-up assumes, not what the
  // camera has: a camera left triggered by an earlier run (or by its camera
  // file) would make every plain frame time out.  So the first programming
  // treats the camera as triggered (switching it off before any change) and
  // writes the wanted trigger whatever the cache says; from then on the
  // cache is the camera's.  Exposure, gain and black level keep set-up's
  // assumption, which the camera file must make true: a camera without one
  // of those features would otherwise fail a write that no host asked for.
  const bool bUnknown = ptEntry->TriggerUnknown();

  const bool bWriteGain = BoundIfChanged(&ptSettings->dGain, ptDev->dGainSent, kiGainMin, kiGainMax);
  const bool bWriteBlack = BoundIfChanged(&ptSettings->dBlack, ptDev->dBlackSent, kiBlackMin, kiBlackMax);
  // While any camera runs live, exposure and frame rate go out every time,
  // so the live rate cap is applied even when the exposure is unchanged.
  const bool bWriteExposure =
      BoundIfChanged(&ptSettings->dExposure, ptDev->dExposureSent, kdExposureMinMs, kdExposureMaxMs) || bLive;
  const bool bWriteAny = bWriteGain || bWriteBlack || bWriteExposure;

  if (bUnknown || ptEntry->TriggerEnabled() != 0) {
    // A triggered camera is switched off before its parameters change, so
    // no frame is taken with half of them; with nothing to change it stays
    // armed and only the trigger itself is looked at.
    if (bWriteAny) {
      ptEntry->SetTriggerEnabled(GENIE_TRIGGER_OFF);
      WriteFeatureMarkingError(ptGenie, hAcqDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF);
    }
  }
  if (bWriteGain) {
    ptDev->dGainSent = ptSettings->dGain;
    const int32_t lGain = TruncToInt32(ptSettings->dGain * kdGainUnitsPerFactor - kdGainUnitsPerFactor);
    WriteFeatureMarkingError(ptGenie, hAcqDevice, kszFeatureGain, Clamp(lGain, kiGainMin, kiGainMax));
  }
  if (bWriteBlack) {
    ptDev->dBlackSent = ptSettings->dBlack;
    WriteFeatureMarkingError(ptGenie, hAcqDevice, kszFeatureBlackLevel,
                             Clamp(TruncToInt32(ptSettings->dBlack), kiBlackMin, kiBlackMax));
  }
  if (bWriteExposure) ProgramExposure(ptSettings, ptDev, bLive, ptGenie);
  // Once the trigger has been switched off above, the cache is the
  // camera's again and the wanted trigger goes out only if it is on.
  ProgramTrigger(ptSettings, ptEntry, hAcqDevice, ptGenie, bUnknown && !bWriteAny);
  if (bUnknown) ptEntry->MarkTriggerKnown();
}
