/* TearDownRecord, the body of ztGenieTearDown: releases every slot's
 * transfer, frame buffer and device and the eight done events.  It always
 * completes and returns 0.  Set-up runs the same release on a record that
 * is still set up.
 *
 * Teardown first marks every slot torn down, wakes every waiter and stops
 * what runs: from then on a trigger fires nothing, a start starts nothing,
 * and a wait that wakes (or that comes) returns GENIE_STATUS_TORN_DOWN
 * without completing its frame.  Then it takes the record's write lock.  When that
 * fails within its second, it stops what runs and wakes the waiters again,
 * and waits for the calls still inside the record to leave, up to
 * GENIE_TEARDOWN_LEAVE_MS; only when they do not does it go on without the
 * lock, with one line that says so.  Before it releases anything it stops
 * a running live transfer, the transfer of every pending frame and every
 * transfer still armed for a frame that was completed by force without
 * landing, so that no frame lands in a buffer being freed and the camera
 * library is not asked to disconnect a running transfer, and it waits for
 * the frame callbacks still running on the slots.  So when it returns no
 * completion callback runs or will run and no frame is written into the
 * host's memory.  With nothing running it makes no call beyond the
 * releases.  A refused disconnect is printed once and the releases go on. */
#include "atomic_field.h"
#include "diagnostics.h"
#include "genie.h"
#include "host_callback.h"
#include "kernel_calls.h"
#include "locks.h"
#include "setup_entry.h"
#include "setup_internal.h"
#include "slot_view.h"

namespace {

constexpr char kszTearDown[] = "ztGenieTearDown";

bool SlotOpen(const tGenie *ptGenie, int32_t s) { return AtomicLoad(&ptGenie->atCamDev[s].bOpen) == 1; }

/* Stops what is running on the slots that are about to be released: the
 * live transfer, the transfer of a pending frame, and the transfers that
 * ptMarks found with a frame outstanding. */
void StopRunningTransfers(tGenie *ptGenie, const tTeardownMarks *ptMarks) {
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
    if (!ptEntry->IsPending() && !ptMarks->abOutstanding[s]) continue;
    StopSlotTransfer(&tSlot, ptEntry->FrameObject());
  }
}

/* Sets every slot's done event, so that a wait on it returns and finds
 * its slot torn down.  The events stay open until the release closes them,
 * after the waiters have left. */
void WakeWaiters(void) {
  for (const tGenieAcqEntry &tEntry : tGenieAcq) tEntry.SetDoneEvent();
}

/* Waits until no frame callback runs on any slot, up to the time-out in
 * all; the slots' objects are forgotten, so a callback that comes later
 * copies and completes nothing.  False when one still runs at the end. */
bool WaitForCallbacksToLeave(void) {
  const double dDeadline = _MicroClock() + GENIE_TEARDOWN_LEAVE_MS * GENIE_US_PER_MS;
  for (const tGenieAcqEntry &tEntry : tGenieAcq) {
    const double dLeftMs = (dDeadline - _MicroClock()) / GENIE_US_PER_MS;
    if (!tEntry.WaitOutFrameCallbacks(dLeftMs > 0.0 ? static_cast<uint32_t>(dLeftMs) : 0u)) return false;
  }
  return true;
}

}  // namespace

void QuiesceRecord(tGenie *ptGenie, tTeardownMarks *ptMarks) {
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    tGenieAcqEntry *ptEntry = &tGenieAcq[s];
    // Read before any waiter is woken: the done event of a frame that was
    // completed by force without landing is still reset.
    ptMarks->abOutstanding[s] = SlotOpen(ptGenie, s) && !ptEntry->IsPending() && ptEntry->FrameOutstanding();
    ptEntry->MarkTornDown();
    ptEntry->DisarmFrameTrigger();
  }
  WakeWaiters();
  StopRunningTransfers(ptGenie, ptMarks);
}

bool RecordHoldsCameras(const tGenie *ptGenie) {
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    // An open slot always has its done event, and teardown closes all
    // eight: so stale memory of a torn-down record at the same address
    // does not count as cameras held.
    const tGenieAcqEntry *ptEntry = &tGenieAcq[s];
    if (SlotOpen(ptGenie, s) && ptEntry->Genie() == ptGenie && ptEntry->HasDoneEvent()) {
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
  // Frames that land from here on find no object; then the callbacks still
  // at work are waited out.
  for (tGenieAcqEntry &tEntry : tGenieAcq) tEntry.ForgetFrameObject();
  if (!WaitForCallbacksToLeave()) {
    PrintLine("%s: a frame callback still runs after %u ms; going on\n", szCaller, GENIE_TEARDOWN_LEAVE_MS);
  }

  // Each kind of release runs over all slots before the next kind starts:
  // every transfer is disconnected before the first one is freed.
  for (const tSlotPart ePart : katSlotReleaseOrder) {
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      if (!SlotOpen(ptGenie, s)) continue;
      const tSlotView tSlot = SlotAt(ptGenie, s);
      ReleaseSlotPart(&tSlot, ePart);
    }
  }
  for (tGenieAcqEntry &tEntry : tGenieAcq) tEntry.CloseDoneEvent();

  AtomicStore(&ptGenie->bLive, 0);
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    // A dropped frame's read hold goes with its pending flag, so a slot
    // opened again later by the camera order can still be write-locked.
    tGenieAcq[s].DropPendingFrame(szCaller);
    tGenieAcq[s].ForgetFrameObject();
    AtomicStore(&ptGenie->atCamDev[s].bOpen, 0);
  }
}

int32_t TearDownRecord(tGenie *ptGenie) {
  if (ptGenie == nullptr) return 0;
  // From inside the completion callback teardown would free the transfer
  // that is calling back and wait for what waits for this callback.
  if (InHostCallback()) {
    PrintRefusedInCallback(kszTearDown);
    return 0;
  }
  tTeardownMarks tMarks;
  QuiesceRecord(ptGenie, &tMarks);
  int32_t bLocked = GET_WRITE_LOCK(&ptGenie->lRWState);
  if (!bLocked) {
    PrintLine("ztGenieTearDown GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
    // A call that still holds the record may have started a frame or a
    // live run, or reset a done event, just before it saw the mark.
    StopRunningTransfers(ptGenie, &tMarks);
    WakeWaiters();
    bLocked = GetWriteLockWithin(&ptGenie->lRWState, GENIE_TEARDOWN_LEAVE_MS * GENIE_US_PER_MS);
    if (!bLocked) {
      PrintLine("%s: calls still inside the record after %u ms; going on\n", kszTearDown, GENIE_TEARDOWN_LEAVE_MS);
    }
  }
  ReleaseRecord(ptGenie, kszTearDown);
  if (bLocked) RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  PrintLine("ztGenieTearDown complete\n");
  return 0;
}
