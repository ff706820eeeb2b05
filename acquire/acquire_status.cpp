/* ReadAcquireStatus, the body of ztGenieAcquireStatus: tells the host whether
 * an object's camera runs the live acquisition of that object, has a frame
 * pending, or is idle. */
#include "acquire.h"
#include "acquire_entry.h"
#include "atomic_field.h"
#include "fennick.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "slot_view.h"

namespace {

/* Takes the status call's read hold on the record's word; false when it
 * went without one.  Inside the completion callback the word is not waited
 * for: its writer may be waiting for this very completion (the camera
 * order, a live stop, or this thread itself), so the state is then read as
 * it stands; every field it reads is one word.  An increment that holds at
 * once holds the same way inside the callback and outside it, so the
 * calling thread's mark is read only when it did not, which keeps the mark
 * (a per-thread variable, and on Windows an emulated one) off the path
 * hosts poll. */
bool HoldRecordForStatus(int32_t *plWord) {
  const LONG lIncremented = InterlockedIncrement(LockWordOf(plWord));
  if (lIncremented > 0) return true;
  if (!InHostCallback()) {
    GetReadLockSlow(plWord, lIncremented, false);
    return true;
  }
  // Under a waiting writer's mark the read keeps its increment, as
  // TryReadLockPastWaitingWriter does; under a held write lock it goes.
  if (lIncremented > GENIE_WRITE_HELD_BELOW) return true;
  InterlockedDecrement(LockWordOf(plWord));
  return false;
}

/* Everything of the status export that runs under the record's read hold. */
int32_t ReadState(const tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie) {
  if (IsLiveObject(ptGenie, ptObj)) {
    SetStatus(piState, GENIE_STATE_LIVE);
    return 0;
  }
  tSlotView tSlot;
  if (!ViewOpenSlot(ptGenie, ptObj, &tSlot)) {
    SetStatus(piError, GENIE_STATUS_NO_SLOT_TRIGGER);
    return -1;
  }
  // The state belongs to the camera: a frame pending on it shows for every
  // object of that camera, whichever object started it.
  SetStatus(piState, tSlot.ptEntry->IsPending() ? GENIE_STATE_PENDING : GENIE_STATE_IDLE);
  return 0;
}

}  // namespace

int32_t ReadAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie) {
  SetStatus(piError, GENIE_STATUS_OK);
  if (!IsSetUp(ptGenie)) {
    SetStatus(piError, GENIE_STATUS_NO_SLOT_TRIGGER);
    return -1;
  }
  const bool bHeld = HoldRecordForStatus(&ptGenie->lRWState);
  const int32_t iResult = ReadState(ptObj, piState, piError, ptGenie);
  if (bHeld) RELEASE_READ_LOCK(&ptGenie->lRWState);
  return iResult;
}
