/* FireTrigger, the body of ztGenieTriggerAsyncAcquire: fires, by software,
 * the frame that a single acquisition on a triggered camera left waiting for
 * its trigger.  The frame itself lands and completes through the frame
 * callback. */
#include "acquire.h"
#include "acquire_entry.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "fennick.h"
#include "genie.h"
#include "host_callback.h"
#include "locks.h"
#include "slot_view.h"
#include "status_printer.h"

namespace {

constexpr char kszFeatureTriggerSoftware[] = "TriggerSoftware";
constexpr int32_t kiTriggerSourceSoftware = 2;
constexpr int32_t kiTriggerFire = 1;

/* Re-arms the slot's transfer for one frame, fires the software trigger,
 * waits for the frame and puts the trigger back as the cache has it.  Each
 * step runs only while all before it succeeded; the first failure is printed
 * and nothing is undone, so the camera stays as far as the run got.  A
 * teardown that has begun meanwhile stopped the transfer for good: the run
 * then ends before it would start it again, or once its wait has been
 * ended by that stop, with GENIE_STATUS_TORN_DOWN. */
void FireSoftwareTrigger(const tSlotView *ptSlot, int32_t bTrigEnabled, uint32_t ulTimeoutMs, int32_t *piStatus) {
  const CORHANDLE hXfer = ptSlot->ptDev->hXfer;
  const CORHANDLE hAcqDevice = ptSlot->ptDev->hAcqDevice;
  CORSTATUS ulStatus = CorXferStop(hXfer);
  if (ulStatus == 0) ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  if (ulStatus == 0) {
    ulStatus = WriteFeatureForStatus(hAcqDevice, GENIE_FEATURE_TRIGGER_SOURCE, kiTriggerSourceSoftware);
  }
  if (ulStatus == 0 && SlotTornDown(ptSlot->ptEntry, piStatus)) return;
  if (ulStatus == 0) ulStatus = CorXferStart(hXfer, GENIE_XFER_ONE_FRAME);
  if (ulStatus == 0) ulStatus = WriteFeatureForStatus(hAcqDevice, kszFeatureTriggerSoftware, kiTriggerFire);
  if (ulStatus == 0) ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  // A wait that teardown ended by its stop: the camera is being released.
  if (SlotTornDown(ptSlot->ptEntry, piStatus)) return;
  if (ulStatus == 0) {
    ulStatus = WriteFeatureForStatus(hAcqDevice, GENIE_FEATURE_TRIGGER_SOURCE, GENIE_TRIGGER_SOURCE_DEFAULT);
  }
  if (ulStatus == 0) ulStatus = WriteFeatureForStatus(hAcqDevice, GENIE_FEATURE_TRIGGER_ENABLE, bTrigEnabled);
  if (ulStatus != 0) PrintCorStatus(ulStatus);
}

/* Whether the trigger's read holds may wait for a writer.  The frame it
 * fires may be what a waiting writer's readers wait for, so a waiting
 * writer never keeps them out.  Inside the completion callback they do not
 * wait for a writer at all (that writer may be waiting for this
 * completion): a hold is then not taken when a writer holds the word. */
bool TriggerHoldMayWait(void) { return !InHostCallback(); }

/* The part of the export that runs under the slot's read hold.  Of the
 * triggers that come for one pending frame only the first after its start
 * fires it; the hold keeps the next frame from starting until this one's
 * run has ended. */
void TriggerPending(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t *piStatus) {
  tGenieAcqEntry *ptEntry = ptSlot->ptEntry;
  if (SlotTornDown(ptEntry, piStatus)) return;
  const int32_t bTrigEnabled = ptEntry->TriggerEnabled();
  if (!ptEntry->IsPending() || bTrigEnabled == 0) {
    // No frame waits for a trigger on this camera.
    SetStatus(piStatus, GENIE_STATUS_TRIGGER_REFUSED);
    return;
  }
  if (!ptEntry->ClaimFrameTrigger()) {
    // Another trigger fired this frame already, its start has not yet
    // started its transfer, or it is being completed by force.
    SetStatus(piStatus, GENIE_STATUS_TRIGGER_NOT_ARMED);
    return;
  }
  FireSoftwareTrigger(ptSlot, bTrigEnabled, TimeoutMs(ptObj), piStatus);
}

}  // namespace

int32_t FireTrigger(tAcqObject *ptObj, tGenie *ptGenie, int32_t *piStatus) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  if (!IsSetUp(ptGenie)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT_TRIGGER);
    return -1;
  }
  if (!ReadLockPastWaitingWriter(&ptGenie->lRWState, TriggerHoldMayWait())) {
    SetStatus(piStatus, GENIE_STATUS_IN_CALLBACK);
    return 0;
  }
  tSlotView tSlot;
  if (!ViewOpenSlot(ptGenie, ptObj, &tSlot)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT_TRIGGER);
  } else if (IsLiveSlot(&tSlot)) {
    // The live camera runs free; a trigger would cut into its frames.
    SetStatus(piStatus, GENIE_STATUS_TRIGGER_REFUSED);
  } else if (HostCallbackEntry() == tSlot.ptEntry) {
    // The slot's frame is the one being completed: no frame of it waits
    // for a trigger any more.
    SetStatus(piStatus, GENIE_STATUS_TRIGGER_REFUSED);
  } else {
    tGenieAcqEntry *ptEntry = tSlot.ptEntry;
    if (ptEntry->TakeReadHoldPastWaitingWriter(TriggerHoldMayWait())) {
      TriggerPending(&tSlot, ptObj, piStatus);
      ptEntry->DropReadHold();
    } else {
      SetStatus(piStatus, GENIE_STATUS_IN_CALLBACK);
    }
  }
  RELEASE_READ_LOCK(&ptGenie->lRWState);
  return 0;
}
