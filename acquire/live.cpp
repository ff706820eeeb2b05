/* Live acquisition: RunLiveAcquire, the body of ztGenieLiveAcquire, starts or
 * stops one camera's continuous transfer under the record's write lock.  The
 * start is the export's alone; the stop, _LiveAcquireStop, also serves the
 * operations that end a live acquisition before they use its camera. */
#include "acquire.h"
#include "acquire_entry.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "diagnostics.h"
#include "fennick.h"
#include "genie.h"
#include "kernel_calls.h"
#include "host_callback.h"
#include "locks.h"
#include "pending_frame.h"
#include "slot_view.h"
#include "status_printer.h"

namespace {

constexpr char kszRecordLockFailed[] = "Liv: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n";
constexpr char kszSlotLockFailed[] = "Liv: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lRWState) failed\n";
constexpr char kszStopNotRunning[] = "Stop live acquire, but live acquire not running\n";
constexpr char kszStopTimeout[] = "Timeout after stopping live video\n";
/* A pause at the end of a live stop that leaves the camera alone until the
 * last frame's callback has finished.  The stop has waited for the transfer
 * and for the done event already, which the callback sets last, so a reader
 * may find the pause odd; it is kept on purpose, because hosts rely on a
 * live stop that takes this long.  A test build may shorten it, as it may
 * the write-lock limit: the fuzz target does, so that an input which stops
 * a live acquisition costs it a millisecond; every other build waits the
 * full time. */
#ifndef GENIE_LIVE_STOP_SETTLE_MS
#  define GENIE_LIVE_STOP_SETTLE_MS 60
#endif
constexpr DWORD kdwStopSettleMs = GENIE_LIVE_STOP_SETTLE_MS;

/* Copies the host's live parameter into the record for the host to read;
 * an object without live records has none to copy. */
void CopyLiveParam(tGenie *ptGenie, const tAcqObject *ptObj) {
  const tLiveView *ptLiveView = ptObj->ptSettings->ptLiveView;
  if (ptLiveView == nullptr) return;
  const tLiveState *ptLiveState = ptLiveView->ptLiveState;
  if (ptLiveState == nullptr) return;
  AtomicStore(&ptGenie->lLiveParam, ptLiveState->lLiveParam);
}

/* The start, within the caller's start of a frame on the slot: records the
 * live acquisition, programs the camera with the live rules, marks the first
 * frame pending and starts the continuous transfer.  The caller's guard
 * hands its write lock over to that frame once this returns. */
int32_t StartLive(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t lUserVal, tFrameStart *ptStart) {
  tGenie *ptGenie = ptSlot->ptGenie;
  tGenieAcqEntry *ptEntry = ptSlot->ptEntry;
  const tCamDev *ptDev = ptSlot->ptDev;
  // A transfer that still runs is given the object's timeout to end; its
  // outcome does not stop the start and is what a good start reports.
  const int32_t iResult = static_cast<int32_t>(CorXferWait(ptDev->hXfer, TimeoutMs(ptObj)));

  AtomicStore(&ptGenie->bLive, 1);
  AtomicStore(&ptGenie->ptLiveObj, ptObj);
  AtomicStore(&ptGenie->iLiveCam, ptSlot->iSlot);
  ptStart->AttachFrameObject(ptObj);
  _ProgramCamera(ptSlot, ptObj);
  // A live camera runs free, whatever trigger its settings ask for.
  if (ptEntry->TriggerEnabled() != 0) {
    ptEntry->SetTriggerEnabled(GENIE_TRIGGER_OFF);
    WriteFeatureMarkingError(ptGenie, ptDev->hAcqDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF);
  }

  // A live camera runs free: its frame is never armed for a trigger.
  (void)ptStart->MarkFramePending(lUserVal);
  const CORSTATUS ulStatus = CorXferStart(ptDev->hXfer, COR_XFER_COUNT_CONTINUOUS);
  if (ulStatus != 0) {
    // The live acquisition stays recorded, pending and all; only a stop
    // ends that state and delivers its completion.
    PrintCorStatus(ulStatus);
    return -1;
  }
  return iResult;
}

/* True, with GENIE_STATUS_TORN_DOWN, when teardown has begun while the
 * stop waited: it runs beside the stop only when it could not have the
 * record, ended the stop's waits and drops the live completion itself, so
 * the slot only forgets the object. */
bool StopWokenByTeardown(tGenieAcqEntry *ptEntry, int32_t *piStatus) {
  if (!SlotTornDown(ptEntry, piStatus)) return false;
  ptEntry->ForgetFrameObject();
  return true;
}

/* The stop: ends the live acquisition the record names, whatever camera the
 * caller's object names, and delivers its completion if no frame did.  A
 * live camera number that the host damaged names no slot: the stop then
 * touches no slot, leaves the record as it is and reports the missing
 * slot; teardown still stops and releases every open slot. */
int32_t StopRecordedLive(tGenie *ptGenie, int32_t *piStatus) {
  if (AtomicLoad(&ptGenie->bLive) == 0) {
    PrintLine("%s", kszStopNotRunning);
    return 0;
  }
  tSlotView tLive;
  if (!ViewSlot(ptGenie, AtomicLoad(&ptGenie->iLiveCam), &tLive)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  const tAcqObject *ptLiveObj = AtomicLoad(&ptGenie->ptLiveObj);
  const CORHANDLE hXfer = tLive.ptDev->hXfer;
  tGenieAcqEntry *ptEntry = tLive.ptEntry;
  const uint32_t ulTimeoutMs = TimeoutMs(ptLiveObj);

  CORSTATUS ulStatus = CorXferStop(hXfer);
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    return -1;
  }
  ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  AtomicStore(&ptGenie->bLive, 0);
  int32_t iResult = 0;
  if (StopWokenByTeardown(ptEntry, piStatus)) return -1;
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    if (IsCorTimeout(ulStatus)) SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
    iResult = -1;
  } else {
    // A failed wait (a done event closed under it) tells no more than a
    // time-out: the frame may not have come.
    const DWORD dwWait = ptEntry->WaitDoneEvent(ulTimeoutMs);
    if (StopWokenByTeardown(ptEntry, piStatus)) return -1;
    if (dwWait != WAIT_OBJECT_0) {
      SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
      PrintLine("%s", kszStopTimeout);
    }
    KernelSleep(kdwStopSettleMs);
  }
  // Delivers the live completion if no frame did.  The slot forgets the
  // live object either way: the host may free it once the stop returns.
  FinishStoppedAcquisition(ptEntry);
  return iResult;
}

/* The beginning that the start and the stop share: sets the status word to
 * 0, finds the object's open slot (false, with GENIE_STATUS_NO_SLOT, when
 * it has none) and copies the host's live parameter. */
bool OpenLiveCall(tGenie *ptGenie, tAcqObject *ptObj, int32_t *piStatus, tSlotView *ptView) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  if (!ViewOpenSlot(ptGenie, ptObj, ptView)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return false;
  }
  CopyLiveParam(ptGenie, ptObj);
  return true;
}

/* A start through the export, with the record's write lock held: takes
 * the slot's write lock, runs the start and hands the lock over. */
int32_t StartThroughExport(tAcqObject *ptObj, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie) {
  if (AtomicLoad(&ptGenie->bLive) != 0) {
    SetStatus(piStatus, GENIE_STATUS_LIVE);
    return -1;
  }
  // Mapped again now that the record is write-locked: only the camera
  // order changes the map, and it needs that same lock.
  tSlotView tSlot;
  if (!ViewHostCam(ptGenie, ptObj, &tSlot)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  tGenieAcqEntry *ptEntry = tSlot.ptEntry;
  // The first frame may complete before the guard's end hands the lock
  // over; tFrameStart explains why the hand-over still depends only on
  // whether this start marked it.
  tFrameStart tStart(ptEntry);
  if (!tStart.Held()) {
    SlotLockTimedOut(ptEntry, tSlot.ptDev->hXfer, kszSlotLockFailed, piStatus);
    return -1;
  }
  tSlotView tOpen;
  if (!OpenLiveCall(ptGenie, ptObj, piStatus, &tOpen)) return -1;
  // Teardown stops transfers and drops frames: no live run starts under
  // it.  (Once it has closed the slot, the slot is simply not open.)
  if (SlotTornDown(tOpen.ptEntry, piStatus)) return -1;
  return StartLive(&tOpen, ptObj, lUserVal, &tStart);
}

}  // namespace

int32_t _LiveAcquireStop(tGenie *ptGenie, tAcqObject *ptObj, int32_t *piStatus) {
  tSlotView tSlot;
  if (!OpenLiveCall(ptGenie, ptObj, piStatus, &tSlot)) return -1;
  return StopRecordedLive(ptGenie, piStatus);
}

int32_t RunLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie) {
  if (!MayRunFrameExport(ptGenie, piStatus)) return -1;
  tSlotView tSlot;
  if (!ViewHostCam(ptGenie, ptObj, &tSlot)) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  if (!GET_WRITE_LOCK(&ptGenie->lRWState)) {
    PrintLine("%s", kszRecordLockFailed);
    SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
    return -1;
  }
  const int32_t iResult = bStart != 0 ? StartThroughExport(ptObj, lUserVal, piStatus, ptGenie)
                                      : _LiveAcquireStop(ptGenie, ptObj, piStatus);
  RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  return iResult;
}
