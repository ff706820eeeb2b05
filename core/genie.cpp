/* The process-wide per-camera table and the small helpers every export
 * uses to find a camera slot and a wait time. */
#include "genie.h"

#include <math.h>

#include "atomic_field.h"

// Zero-filled at load: nothing of the system runs when the library loads.
tGenieAcqEntry tGenieAcq[GENIE_MAX_CAMS];

int32_t MapHostCam(const tGenie *ptGenie, const tAcqObject *ptObj) {
  if (ptGenie == nullptr || ptObj == nullptr) return GENIE_EMPTY_SLOT;
  const tCamSettings *ptSettings = ptObj->ptSettings;
  if (ptSettings == nullptr) return GENIE_EMPTY_SLOT;
  const int32_t iHostCam = ptSettings->nHostCam;  // widened with its sign
  if (iHostCam < 0 || iHostCam >= GENIE_MAX_CAMS) return GENIE_EMPTY_SLOT;
  // The camera order copies map elements unchecked, so an element beyond the
  // eight slots must not be used as an index.
  const int32_t iSlot = AtomicLoad(&ptGenie->aiCamMap[iHostCam]);
  if (iSlot < 0 || iSlot >= GENIE_MAX_CAMS) return GENIE_EMPTY_SLOT;
  return iSlot;
}

int32_t MapOpenSlot(const tGenie *ptGenie, const tAcqObject *ptObj) {
  const int32_t iSlot = MapHostCam(ptGenie, ptObj);
  if (iSlot < 0 || AtomicLoad(&ptGenie->atCamDev[iSlot].bOpen) == 0) return GENIE_EMPTY_SLOT;
  return iSlot;
}

int32_t TruncToInt32(double dValue) {
  if (isnan(dValue)) return 0;
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(dValue);
}

uint32_t TimeoutMs(const tAcqObject *ptObj) {
  return static_cast<uint32_t>(TruncToInt32(ptObj->ptSettings->dTimeout * GENIE_MS_PER_SECOND));
}
