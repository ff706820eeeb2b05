/* Internal operations of acquisition shared between its files and with
 * set-up and the camera order, and the camera features and values that more
 * than one of those files writes. */
#ifndef FENNICK_ACQUIRE_ACQUIRE_H
#define FENNICK_ACQUIRE_ACQUIRE_H

#include <stdint.h>

#include "atomic_field.h"
#include "corapi.h"
#include "genie.h"

/* Camera features written by more than one operation. */
#define GENIE_FEATURE_TRIGGER_ENABLE "TriggerEnable"
#define GENIE_FEATURE_TRIGGER_SOURCE "TriggerSource"
#define GENIE_TRIGGER_OFF 0            /* "TriggerEnable" value that switches the trigger off */
#define GENIE_TRIGGER_SOURCE_DEFAULT 0 /* "TriggerSource" a camera is left with */

#define GENIE_XFER_ONE_FRAME 1u       /* CorXferStart count of a single frame */
#define GENIE_LERROR_FAILED (-1)      /* lError after a failed feature write or frame copy */
#define GENIE_LIVE_STOP_USER_VAL (-1) /* user value of the live stop that ends a live acquisition */

/* How long a transfer that has just been stopped is waited for when no
 * object of the host's may be read for a timeout: the stop ends the
 * transfer, so the wait covers only a frame callback still running. */
#define GENIE_STOPPED_XFER_WAIT_MS 1000u

/* True when the record is there and its last set-up succeeded.  The mark
 * is read before any lock is taken. */
inline bool IsSetUp(const tGenie *ptGenie) {
  return ptGenie != nullptr && AtomicLoad(&ptGenie->lMagic) == GENIE_MAGIC;
}

/* True when the object is the running live acquisition's. */
inline bool IsLiveObject(const tGenie *ptGenie, const tAcqObject *ptObj) {
  return AtomicLoad(&ptGenie->bLive) != 0 && AtomicLoad(&ptGenie->ptLiveObj) == ptObj;
}

/* Stops a transfer and, when the stop was accepted, waits until it has
 * ended and no frame callback of it runs any more. */
inline void StopTransferAndWait(CORHANDLE hXfer) {
  if (CorXferStop(hXfer) == 0) CorXferWait(hXfer, GENIE_STOPPED_XFER_WAIT_MS);
}

/* What a start does when the slot's write lock was not had within a
 * second: prints the caller's line, reports the time-out, and completes by
 * force the frame that keeps the slot locked, if one is pending.  hXfer is
 * the slot's transfer. */
void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus);

/* Brings the slot's camera in line with the object's exposure, gain, black
 * level and trigger, writing only what differs from the slot's caches.  The
 * caller holds the slot's per-camera write lock; the slot is open. */
void _ProgramCamera(tAcqObject *ptObj, int32_t iCamNum, tGenie *ptGenie);

/* Writes one 32-bit camera feature.  A failure is printed and marks the
 * record's lError; the caller goes on either way, so there is no result. */
void WriteFeature(tGenie *ptGenie, CORHANDLE hAcqDevice, const char *szFeature, int32_t lValue);

/* End-of-frame callback registered with every transfer; the context is the
 * slot's tGenieAcq entry.  Copies the frame into the host image, flags a live
 * frame, completes a pending acquisition, sets the done event.  Returns 0. */
uint32_t COR_CALL _FrameCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount);

/* Delivers the slot's pending completion exactly once, under its completion
 * lock: calls the host, clears bPending, drops the pending read hold.  When
 * the completion lock stays busy for a second it reports that and leaves the
 * completion to the thread that holds the lock. */
void _AcqFinished(tGenieAcqEntry *ptEntry);

/* Completes the slot's pending acquisition by force, on a host thread, when
 * its frame did not come or could not be started.  The object is taken
 * away from the slot first, so a late frame is dropped instead of copied
 * into an object the host was told is finished; the transfer hXfer is
 * stopped, so the next acquisition finds it idle; then the host is told, as
 * _AcqFinished would tell it.  With nothing pending any more it does
 * nothing: the acquisition was completed meanwhile, and the slot may
 * already be starting the next one.  The running live acquisition is completed
 * as _AcqFinished completes it, keeping its object and transfer; and when
 * the completion lock stays busy for a second, the line of _AcqFinished is
 * printed and the slot left to the completer that holds the lock. */
void ForceCompletion(tGenieAcqEntry *ptEntry, CORHANDLE hXfer);

/* The same for an acquisition whose transfer the caller has stopped and
 * waited for already (the live stop): forgets the object and delivers the
 * completion if it is still pending. */
void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry);

/* Waits for the frame of slot iCamNum with the object's timeout.  0 or -1.
 * A null status pointer is not written. */
int32_t _ztGenieWaitAcquire2(tGenie *ptGenie, int32_t iCamNum, tAcqObject *ptObj, int32_t *piStatus);

/* Start (bStart non-zero) or stop of the live acquisition, with the caller
 * holding the locks.  0 on success, -1 or a transfer-wait status otherwise.
 * A null status pointer is not written. */
int32_t _LiveAcquire(tGenie *ptGenie, tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus);

#endif
