/* Live acquisition: ztGenieLiveAcquire starts or stops one camera's
 * continuous transfer under the record's write lock, and _LiveAcquire does
 * the work of a start or a stop for it and for the operations that end a
 * live acquisition before they use its camera. */
#include <stdio.h>

#include "acquire.h"
#include "atomic_field.h"
#include "corapi.h"
#include "fennick.h"
#include "genie.h"
#include "kernel_calls.h"
#include "host_callback.h"
#include "locks.h"
#include "status_printer.h"

namespace {

constexpr char kszRecordLockFailed[] = "Liv: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n";
constexpr char kszSlotLockFailed[] = "Liv: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lRWState) failed\n";
constexpr char kszStopNotRunning[] = "Stop live acquire, but live acquire not running\n";
constexpr char kszStopTimeout[] = "Timeout after stopping live video\n";
/* Lets the last frame's callback finish before the camera is reused.  A
 * test build may shorten it, as it may the write-lock limit: the fuzz
 * target does, so that an input which stops a live acquisition costs it a
 * millisecond; every other build waits the full time. */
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

/* The start: records the live acquisition, programs the camera with the
 * live rules, marks the first frame pending and starts the continuous
 * transfer.  *pbSetPending tells the caller whether the pending mark, and
 * with it the read hold that the caller's write lock becomes, was set. */
int32_t StartLive(tGenie *ptGenie, tAcqObject *ptObj, int32_t iCamNum, int32_t lUserVal, bool *pbSetPending) {
  tGenieAcqEntry *ptEntry = &tGenieAcq[iCamNum];
  const tCamDev *ptDev = &ptGenie->atCamDev[iCamNum];
  // A transfer that still runs is given the object's timeout to end; its
  // outcome does not stop the start and is what a good start reports.
  const int32_t iResult = static_cast<int32_t>(CorXferWait(ptDev->hXfer, TimeoutMs(ptObj)));

  AtomicStore(&ptGenie->bLive, 1);
  AtomicStore(&ptGenie->ptLiveObj, ptObj);
  AtomicStore(&ptGenie->iLiveCam, iCamNum);
  AtomicStore(&ptEntry->ptAcqObj, ptObj);
  _ProgramCamera(ptObj, iCamNum, ptGenie);
  // A live camera runs free, whatever trigger its settings ask for.
  if (AtomicLoad(&ptEntry->bTrigEnabled) != 0) {
    AtomicStore(&ptEntry->bTrigEnabled, GENIE_TRIGGER_OFF);
    WriteFeature(ptGenie, ptDev->hAcqDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF);
  }

  AtomicStore(&ptEntry->lUserVal, lUserVal);
  AtomicStore(&ptEntry->bPending, 1);
  *pbSetPending = true;
  KernelResetEvent(AtomicLoad(&ptEntry->hDoneEvent));
  const CORSTATUS ulStatus = CorXferStart(ptDev->hXfer, COR_XFER_COUNT_CONTINUOUS);
  if (ulStatus != 0) {
    // The live acquisition stays recorded, pending and all; only a stop
    // ends that state and delivers its completion.
    PrintCorStatus(ulStatus);
    return -1;
  }
  return iResult;
}

/* The stop: ends the recorded live acquisition, whatever camera the
 * caller's object names, and delivers its completion if no frame did. */
int32_t StopLive(tGenie *ptGenie, int32_t *piStatus) {
  if (AtomicLoad(&ptGenie->bLive) == 0) {
    fputs(kszStopNotRunning, stdout);
    fflush(stdout);
    return 0;
  }
  const int32_t iLiveCam = AtomicLoad(&ptGenie->iLiveCam);
  const tAcqObject *ptLiveObj = AtomicLoad(&ptGenie->ptLiveObj);
  const CORHANDLE hXfer = ptGenie->atCamDev[iLiveCam].hXfer;
  tGenieAcqEntry *ptEntry = &tGenieAcq[iLiveCam];
  const uint32_t ulTimeoutMs = TimeoutMs(ptLiveObj);

  CORSTATUS ulStatus = CorXferStop(hXfer);
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    return -1;
  }
  ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  AtomicStore(&ptGenie->bLive, 0);
  int32_t iResult = 0;
  if (ulStatus != 0) {
    PrintCorStatus(ulStatus);
    if (IsCorTimeout(ulStatus)) SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
    iResult = -1;
  } else {
    // A failed wait (a done event closed under it) tells no more than a
    // time-out: the frame may not have come.
    if (KernelWaitForSingleObject(AtomicLoad(&ptEntry->hDoneEvent), ulTimeoutMs) != WAIT_OBJECT_0) {
      SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
      fputs(kszStopTimeout, stdout);
      fflush(stdout);
    }
    KernelSleep(kdwStopSettleMs);
  }
  // Delivers the live completion if no frame did.  The slot forgets the
  // live object either way: the host may free it once the stop returns.
  FinishStoppedAcquisition(ptEntry);
  return iResult;
}

/* _LiveAcquire with the start's report of whether it set the pending mark. */
int32_t RunLive(tGenie *ptGenie, tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus,
                 bool *pbSetPending) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  const int32_t iCamNum = MapOpenSlot(ptGenie, ptObj);
  if (iCamNum < 0) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  CopyLiveParam(ptGenie, ptObj);
  if (bStart != 0) return StartLive(ptGenie, ptObj, iCamNum, lUserVal, pbSetPending);
  return StopLive(ptGenie, piStatus);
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
  const int32_t iCamNum = MapHostCam(ptGenie, ptObj);
  if (iCamNum < 0) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  tGenieAcqEntry *ptEntry = &tGenieAcq[iCamNum];
  if (!GET_WRITE_LOCK(&ptEntry->lRWState)) {
    SlotLockTimedOut(ptEntry, ptGenie->atCamDev[iCamNum].hXfer, kszSlotLockFailed, piStatus);
    return -1;
  }
  bool bSetPending = false;
  const int32_t iResult = RunLive(ptGenie, ptObj, 1, lUserVal, piStatus, &bSetPending);
  // The first frame may already have completed and dropped the pending
  // hold, leaving the word one below the write mark; the hand-over still
  // brings it to exactly the holds that remain.  So the release depends on
  // whether this start set the mark, not on whether it is still set.
  if (bSetPending) {
    WRITE_TO_READ_LOCK(&ptEntry->lRWState);
  } else {
    RELEASE_WRITE_LOCK(&ptEntry->lRWState);
  }
  return iResult;
}

}  // namespace

int32_t _LiveAcquire(tGenie *ptGenie, tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus) {
  bool bSetPending = false;
  return RunLive(ptGenie, ptObj, bStart, lUserVal, piStatus, &bSetPending);
}

extern "C" FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieLiveAcquire(tAcqObject *ptObj, int32_t bStart,
                                                                   int32_t lUserVal, int32_t *piStatus,
                                                                   tGenie *ptGenie) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  // Refused at once inside the completion callback: it would wait for
  // frames, and their completions, behind the one being delivered.
  if (RefuseInCallback(piStatus)) return -1;
  if (!IsSetUp(ptGenie)) {
    SetStatus(piStatus, GENIE_STATUS_NOT_SET_UP);
    return -1;
  }
  if (MapHostCam(ptGenie, ptObj) < 0) {
    SetStatus(piStatus, GENIE_STATUS_NO_SLOT);
    return -1;
  }
  if (!GET_WRITE_LOCK(&ptGenie->lRWState)) {
    fputs(kszRecordLockFailed, stdout);
    fflush(stdout);
    SetStatus(piStatus, GENIE_STATUS_TIMEOUT);
    return -1;
  }
  const int32_t iResult = bStart != 0 ? StartThroughExport(ptObj, lUserVal, piStatus, ptGenie)
                                      : _LiveAcquire(ptGenie, ptObj, 0, lUserVal, piStatus);
  RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  return iResult;
}
