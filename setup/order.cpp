/* OrderCameras, the body of _ztGenieOrder: the host chooses which cameras are
 * open and which slot each host camera number uses.  Under the record's write
 * lock it stops the live acquisition, waits out every pending frame, checks
 * the order table against the cameras found, closes the slots no longer
 * wanted, opens the wanted ones that are closed, and only then rewrites the
 * whole camera map.
 *
 * An object without its tag is one the host has given up: no frame may be
 * copied into it any more.  For such an object the export stops the live
 * transfer, drops the pending completion together with its read hold, and
 * forgets the slot's object, without calling the host. */
#include <string.h>

#include "acquire.h"
#include "atomic_field.h"
#include "diagnostics.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "setup_entry.h"
#include "setup_internal.h"
#include "slot_view.h"

namespace {

bool ValidObject(const tAcqObject *ptObj) { return ptObj != nullptr && ptObj->lObjMagic == GENIE_ACQ_OBJ_MAGIC; }

/* Forgets an abandoned acquisition on the slot: the frame callback then
 * ignores the slot, and the pending completion goes with its read hold. */
void AbandonSlot(tGenieAcqEntry *ptEntry) {
  ptEntry->ForgetFrameObject();
  ptEntry->DropPendingFrame(GENIE_ORDER_NAME);
}

/* Ends the live acquisition before the cameras change: through the live
 * stop for an object the host still owns, or, for an abandoned one, by
 * stopping its transfer and dropping its completion.  False when the order
 * call must end here. */
bool EndLiveBeforeOrder(tGenie *ptGenie) {
  if (AtomicLoad(&ptGenie->bLive) == 0) return true;
  tAcqObject *ptLiveObj = AtomicLoad(&ptGenie->ptLiveObj);
  if (!ValidObject(ptLiveObj)) {
    AtomicStore(&ptGenie->bLive, 0);
    tSlotView tLive;
    if (ViewSlot(ptGenie, AtomicLoad(&ptGenie->iLiveCam), &tLive) && AtomicLoad(&tLive.ptDev->bOpen) != 0) {
      // The slot forgets the object before the stop, so a frame that lands
      // meanwhile is ignored rather than copied into it.  Nothing more of
      // the abandoned object is read: the wait is bounded by a constant
      // instead of the object's timeout.
      tLive.ptEntry->ForgetFrameObject();
      StopTransferAndDrain(tLive.ptEntry, tLive.ptDev->hXfer, GENIE_STOPPED_XFER_WAIT_MS);
      tLive.ptEntry->DropPendingFrame(GENIE_ORDER_NAME);
    }
    return false;
  }
  int32_t iScratch = 0;
  return _LiveAcquireStop(ptGenie, ptLiveObj, &iScratch) == 0;
}

/* Waits out every pending frame.  False when the order call must end here. */
bool WaitPendingFrames(tGenie *ptGenie) {
  for (int32_t i = 0; i < GENIE_MAX_CAMS; ++i) {
    const tSlotView tSlot = SlotAt(ptGenie, i);
    if (!tSlot.ptEntry->IsPending()) continue;
    tAcqObject *ptObj = tSlot.ptEntry->FrameObject();
    if (!ValidObject(ptObj)) {
      AbandonSlot(tSlot.ptEntry);
      return false;
    }
    int32_t iScratch = 0;
    if (_ztGenieWaitAcquire2(&tSlot, ptObj, &iScratch, kWaitOnRecordWriteLock) != 0) return false;
  }
  return true;
}

/* Checks every wanted entry against the cameras found. */
bool TableValid(const tGenie *ptGenie, const tCamInfo *atOrder) {
  int32_t aiUse[GENIE_MAX_CAMS] = {};
  for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
    const tCamInfo *ptEntry = &atOrder[j];
    if (ptEntry->bUse == 0) continue;
    const char *szRecorded = ptGenie->atCamInfo[j].szMAC;
    if (szRecorded[0] == '\0') return false;
    // Byte for byte up to and including the terminating NUL, but never past
    // either 20-byte field.
    if (strncmp(ptEntry->szMAC, szRecorded, sizeof(ptEntry->szMAC)) != 0) return false;
    const int32_t s = ptEntry->iSlot;
    if (!SlotInRange(s)) return false;
    if (aiUse[s] > 0) return false;
    ++aiUse[s];
  }
  return true;
}

void Reorder(tGenie *ptGenie, const tCamInfo *atOrder) {
  int32_t abWanted[GENIE_MAX_CAMS];
  int32_t abOpen[GENIE_MAX_CAMS];
  for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) {
    abWanted[k] = atOrder[k].bUse;
    abOpen[k] = AtomicLoad(&ptGenie->atCamDev[k].bOpen);
  }
  if (!EndLiveBeforeOrder(ptGenie)) return;
  if (!WaitPendingFrames(ptGenie)) return;
  if (!TableValid(ptGenie, atOrder)) return;
  for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) {
    if (abWanted[k] == 0 && abOpen[k] != 0 && _CloseSlot(ptGenie, k) != 0) return;
  }
  for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) {
    if (abWanted[k] != 0 && abOpen[k] == 0 && _OpenSlot(ptGenie, k) != 0) return;
  }
  for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) AtomicStore(&ptGenie->aiCamMap[k], atOrder[k].iSlot);
}

}  // namespace

int32_t OrderCameras(tGenie *ptGenie, const tCamInfo *atOrder) {
  if (ptGenie == nullptr || atOrder == nullptr) return 0;
  // From inside the completion callback the order would wait out the very
  // frame being completed, and could close the slot that calls back.
  if (InHostCallback()) {
    PrintRefusedInCallback(GENIE_ORDER_NAME);
    return 0;
  }
  if (!GET_WRITE_LOCK(&ptGenie->lRWState)) {
    PrintLine("_ztGenieOrder: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
    return 0;
  }
  Reorder(ptGenie, atOrder);
  RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  return 0;
}
