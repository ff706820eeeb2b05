/* Finding a slot's view from a slot number or from a host camera number. */
#include "slot_view.h"

#include "atomic_field.h"

tSlotView SlotAt(tGenie *ptGenie, int32_t iSlot) {
  tSlotView tView;
  tView.ptGenie = ptGenie;
  tView.iSlot = iSlot;
  tView.ptEntry = &tGenieAcq[iSlot];
  tView.ptDev = &ptGenie->atCamDev[iSlot];
  tView.ptInfo = &ptGenie->atCamInfo[iSlot];
  tView.phServer = &ptGenie->ahServer[iSlot];
  return tView;
}

bool ViewSlot(tGenie *ptGenie, int32_t iSlot, tSlotView *ptView) {
  if (!SlotInRange(iSlot)) return false;
  *ptView = SlotAt(ptGenie, iSlot);
  return true;
}

bool ViewHostCam(tGenie *ptGenie, const tAcqObject *ptObj, tSlotView *ptView) {
  if (ptGenie == nullptr || ptObj == nullptr) return false;
  const tCamSettings *ptSettings = ptObj->ptSettings;
  if (ptSettings == nullptr) return false;
  const int32_t iHostCam = ptSettings->nHostCam;  // widened with its sign
  if (!SlotInRange(iHostCam)) return false;
  // The camera order copies map elements unchecked, so an element beyond the
  // eight slots must not be used as an index.
  return ViewSlot(ptGenie, AtomicLoad(&ptGenie->aiCamMap[iHostCam]), ptView);
}

bool ViewOpenSlot(tGenie *ptGenie, const tAcqObject *ptObj, tSlotView *ptView) {
  tSlotView tView;
  if (!ViewHostCam(ptGenie, ptObj, &tView) || AtomicLoad(&tView.ptDev->bOpen) == 0) return false;
  *ptView = tView;
  return true;
}

bool IsLiveSlot(const tSlotView *ptSlot) {
  return AtomicLoad(&ptSlot->ptGenie->bLive) != 0 && AtomicLoad(&ptSlot->ptGenie->iLiveCam) == ptSlot->iSlot;
}
