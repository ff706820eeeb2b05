/* TearDownRecord, the body of ztGenieTearDown: releases every slot's
 * transfer, frame buffer and device and the eight done events.  It always
 * completes and returns 0; without the record's write lock after its time-out
 * it goes on all the same.  Set-up runs the same release on a record that is
 * still set up.
 *
 * Before it releases anything it stops a running live transfer, the
 * transfer of every pending frame and every transfer still armed for a
 * frame that was completed by force without landing, so that no frame lands
 * in a buffer being freed and the camera library is not asked to disconnect
 * a running transfer.  With nothing running it makes no call beyond the
 * releases.  A refused disconnect is printed once and the releases go on. */
#include "atomic_field.h"
#include "diagnostics.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "pending_frame.h"
#include "setup_entry.h"
#include "setup_internal.h"
#include "slot_view.h"

namespace {

bool SlotOpen(const tGenie *ptGenie, int32_t s) { return AtomicLoad(&ptGenie->atCamDev[s].bOpen) == 1; }

/* Stops what is running on the slots that are about to be released. */
void StopRunningTransfers(tGenie *ptGenie) {
  int32_t iLiveSlot = GENIE_EMPTY_SLOT;
  if (AtomicLoad(&ptGenie->bLive) != 0) {
    tSlotView tLive;
    if (ViewSlot(ptGenie, AtomicLoad(&ptGenie->iLiveCam), &tLive) && SlotOpen(ptGenie, tLive.iSlot)) {
      iLiveSlot = tLive.iSlot;
      StopSlotTransfer(&tLive, AtomicLoad(&ptGenie->ptLiveObj));
    }
  }
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    if (s == iLiveSlot || !SlotOpen(ptGenie, s)) continue;
    const tSlotView tSlot = SlotAt(ptGenie, s);
    const tGenieAcqEntry *ptEntry = tSlot.ptEntry;
    if (AtomicLoad(&ptEntry->bPending) == 0 && !FrameOutstanding(ptEntry)) continue;
    StopSlotTransfer(&tSlot, AtomicLoad(&ptEntry->ptAcqObj));
  }
}

}  // namespace

bool RecordHoldsCameras(const tGenie *ptGenie) {
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    // An open slot always has its done event, and teardown closes all
    // eight: so stale memory of a torn-down record at the same address
    // does not count as cameras held.
    const tGenieAcqEntry *ptEntry = &tGenieAcq[s];
    if (SlotOpen(ptGenie, s) && AtomicLoad(&ptEntry->ptGenie) == ptGenie &&
        AtomicLoad(&ptEntry->hDoneEvent) != nullptr) {
      return true;
    }
  }
  return false;
}

void ReleaseRecord(tGenie *ptGenie, const char *szCaller) {
  // Every open slot is released, not only those below iNumCams: after a
  // set-up that failed part way the record names cameras it read but did
  // not count, the camera order can open their slots above iNumCams, and
  // the loop below closes every slot, so such a slot would otherwise leak
  // for good.  It also means a damaged iNumCams is never used as an index.
  StopRunningTransfers(ptGenie);

  // Each kind of release runs over all slots before the next kind starts:
  // every transfer is disconnected before the first one is freed.
  for (const tSlotPart ePart : katSlotReleaseOrder) {
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      if (!SlotOpen(ptGenie, s)) continue;
      const tSlotView tSlot = SlotAt(ptGenie, s);
      ReleaseSlotPart(&tSlot, ePart);
    }
  }
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) CloseDoneEvent(&tGenieAcq[s]);

  AtomicStore(&ptGenie->bLive, 0);
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    // A dropped frame's read hold goes with its pending flag, so a slot
    // opened again later by the camera order can still be write-locked.
    DropPendingFrame(&tGenieAcq[s], szCaller);
    ForgetFrameObject(&tGenieAcq[s]);
    AtomicStore(&ptGenie->atCamDev[s].bOpen, 0);
  }
}

int32_t TearDownRecord(tGenie *ptGenie) {
  if (ptGenie == nullptr) return 0;
  // From inside the completion callback teardown would free the transfer
  // that is calling back and wait for what waits for this callback.
  if (InHostCallback()) {
    PrintRefusedInCallback("ztGenieTearDown");
    return 0;
  }
  const int32_t bLocked = GET_WRITE_LOCK(&ptGenie->lRWState);
  if (!bLocked) PrintLine("ztGenieTearDown GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
  ReleaseRecord(ptGenie, "ztGenieTearDown");
  if (bLocked) RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  PrintLine("ztGenieTearDown complete\n");
  return 0;
}
