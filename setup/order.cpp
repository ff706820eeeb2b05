/* _ztGenieOrder: the host chooses which cameras are open and which slot
 * each host camera number uses.  Under the record's write lock it stops the
 * live acquisition, waits out every pending frame, checks the order table
 * against the cameras found, closes the slots no longer wanted, opens the
 * wanted ones that are closed, and only then rewrites the whole camera map.
 *
 * An object without its tag is one the host has given up: no frame may be
 * copied into it any more.  For such an object the export stops the live
 * transfer, drops the pending completion together with its read hold, and
 * forgets the slot's object, without calling the host. */
#include <stdio.h>
#include <string.h>

#include "acquire.h"
#include "atomic_field.h"
#include "corapi.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "setup_internal.h"

namespace {

bool ValidObject(const tAcqObject *ptObj) { return ptObj != nullptr && ptObj->lObjMagic == GENIE_ACQ_OBJ_MAGIC; }

/* Forgets an abandoned acquisition on slot s: the frame callback then
 * ignores the slot, and the pending completion goes with its read hold. */
void AbandonSlot(int32_t s) {
  AtomicStore(&tGenieAcq[s].ptAcqObj, static_cast<tAcqObject *>(nullptr));
  DropPendingFrame(&tGenieAcq[s], "_ztGenieOrder");
}

/* Stops the live acquisition.  False when the order call must end here. */
bool StopLive(tGenie *ptGenie) {
  if (AtomicLoad(&ptGenie->bLive) == 0) return true;
  tAcqObject *ptLiveObj = AtomicLoad(&ptGenie->ptLiveObj);
  if (!ValidObject(ptLiveObj)) {
    AtomicStore(&ptGenie->bLive, 0);
    const int32_t iLiveSlot = AtomicLoad(&ptGenie->iLiveCam);
    if (iLiveSlot >= 0 && iLiveSlot < GENIE_MAX_CAMS && AtomicLoad(&ptGenie->atCamDev[iLiveSlot].bOpen) != 0) {
      // The slot forgets the object before the stop, so a frame that lands
      // meanwhile is ignored rather than copied into it.  Nothing more of
      // the abandoned object is read: the wait is bounded by a constant
      // instead of the object's timeout.
      AtomicStore(&tGenieAcq[iLiveSlot].ptAcqObj, static_cast<tAcqObject *>(nullptr));
      StopTransferAndWait(ptGenie->atCamDev[iLiveSlot].hXfer);
      AbandonSlot(iLiveSlot);
    }
    return false;
  }
  int32_t iScratch = 0;
  return _LiveAcquire(ptGenie, ptLiveObj, 0, GENIE_LIVE_STOP_USER_VAL, &iScratch) == 0;
}

/* Waits out every pending frame.  False when the order call must end here. */
bool WaitPendingFrames(tGenie *ptGenie) {
  for (int32_t i = 0; i < GENIE_MAX_CAMS; ++i) {
    if (AtomicLoad(&tGenieAcq[i].bPending) == 0) continue;
    tAcqObject *ptObj = AtomicLoad(&tGenieAcq[i].ptAcqObj);
    if (!ValidObject(ptObj)) {
      AbandonSlot(i);
      return false;
    }
    int32_t iScratch = 0;
    if (_ztGenieWaitAcquire2(ptGenie, i, ptObj, &iScratch) != 0) return false;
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
    if (s < 0 || s >= GENIE_MAX_CAMS) return false;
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
  if (!StopLive(ptGenie)) return;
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

extern "C" FENNICK_EXPORT int32_t FENNICK_CDECL _ztGenieOrder(tGenie *ptGenie, const tCamInfo *atOrder) {
  if (ptGenie == nullptr || atOrder == nullptr) return 0;
  // From inside the completion callback the order would wait out the very
  // frame being completed, and could close the slot that calls back.
  if (InHostCallback()) {
    PrintRefusedInCallback("_ztGenieOrder");
    return 0;
  }
  if (!GET_WRITE_LOCK(&ptGenie->lRWState)) {
    printf("_ztGenieOrder: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
    fflush(stdout);
    return 0;
  }
  Reorder(ptGenie, atOrder);
  RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  return 0;
}
