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
  SetStatus(piState, AtomicLoad(&tSlot.ptEntry->bPending) != 0 ? GENIE_STATE_PENDING : GENIE_STATE_IDLE);
  return 0;
}

}  // namespace

int32_t ReadAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie) {
  SetStatus(piError, GENIE_STATUS_OK);
  if (!IsSetUp(ptGenie)) {
    SetStatus(piError, GENIE_STATUS_NO_SLOT_TRIGGER);
    return -1;
  }
  // Inside the completion callback the record's lock is not waited for: its
  // writer may be waiting for this very completion (the camera order, a
  // live stop, or this thread itself).  The state is then read as it
  // stands; every field it reads is one word.
  int32_t bHeld = 1;
  if (InHostCallback()) {
    bHeld = TryReadLockPastWaitingWriter(&ptGenie->lRWState);
  } else {
    GET_READ_LOCK(&ptGenie->lRWState);
  }
  const int32_t iResult = ReadState(ptObj, piState, piError, ptGenie);
  if (bHeld) RELEASE_READ_LOCK(&ptGenie->lRWState);
  return iResult;
}
