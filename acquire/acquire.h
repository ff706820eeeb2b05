/* Internal operations of acquisition shared between its files and with
 * set-up and the camera order, and the camera features and values that more
 * than one of those files writes. */
#ifndef FENNICK_ACQUIRE_ACQUIRE_H
#define FENNICK_ACQUIRE_ACQUIRE_H

#include <stdint.h>

#include "atomic_field.h"
#include "corapi_trace.h"
#include "genie.h"
#include "host_callback.h"
#include "slot_view.h"

/* Camera features written by more than one operation. */
#define GENIE_FEATURE_TRIGGER_ENABLE "TriggerEnable"
#define GENIE_FEATURE_TRIGGER_SOURCE "TriggerSource"
#define GENIE_TRIGGER_OFF 0            /* "TriggerEnable" value that switches the trigger off */
#define GENIE_TRIGGER_SOURCE_DEFAULT 0 /* "TriggerSource" a camera is left with */

#define GENIE_XFER_ONE_FRAME 1u       /* CorXferStart count of a single frame */
#define GENIE_LERROR_FAILED (-1)      /* lError after a failed feature write or frame copy */

/* How long a transfer that has just been stopped is waited for when no
 * object of the host's may be read for a timeout: the stop ends the
 * transfer, so the wait covers only a frame callback still running. */
#define GENIE_STOPPED_XFER_WAIT_MS 1000u

/* True when the record is there and its last set-up succeeded.  The mark
 * is read before any lock is taken. */
inline bool IsSetUp(const tGenie *ptGenie) {
  return ptGenie != nullptr && AtomicLoad(&ptGenie->lMagic) == GENIE_MAGIC;
}

/* The opening shared by the exports that start, wait for or run frames:
 * sets the status word to 0, then refuses (false) from inside the
 * completion callback, with GENIE_STATUS_IN_CALLBACK, since such an export
 * would wait for frames, and their completions, behind the one being
 * delivered; and refuses a record that is not set up, with
 * GENIE_STATUS_NOT_SET_UP.  True when the export may go on. */
inline bool MayRunFrameExport(const tGenie *ptGenie, int32_t *piStatus) {
  SetStatus(piStatus, GENIE_STATUS_OK);
  if (RefuseInCallback(piStatus)) return false;
  if (!IsSetUp(ptGenie)) {
    SetStatus(piStatus, GENIE_STATUS_NOT_SET_UP);
    return false;
  }
  return true;
}

/* True, with the status word set to GENIE_STATUS_TORN_DOWN, when teardown
 * has marked the slot: the call then returns at once, without a camera-
 * library call and without completing anything, since teardown drops what
 * is pending. */
inline bool SlotTornDown(const tGenieAcqEntry *ptEntry, int32_t *piStatus) {
  if (!ptEntry->TornDown()) return false;
  SetStatus(piStatus, GENIE_STATUS_TORN_DOWN);
  return true;
}

/* Stops a transfer and, when the stop was accepted, waits up to
 * ulTimeoutMs until it has ended: the camera-library calls of every stop
 * the library makes.  Callers that may not read the host's object for its
 * timeout pass GENIE_STOPPED_XFER_WAIT_MS. */
inline bool StopTransferAndWait(CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  if (CorXferStop(hXfer) != 0) return false;
  CorXferWait(hXfer, ulTimeoutMs);
  return true;
}

/* The stop of a slot's transfer hXfer: StopTransferAndWait, then, when the
 * stop was accepted, a wait until no frame callback of the slot runs any
 * more (up to GENIE_STOPPED_XFER_WAIT_MS).  The camera library's wait for a
 * stopped transfer is meant to return only once its callback has returned,
 * but a library whose wait answers at once (or with a time-out) would leave
 * a callback copying into an object about to be handed back, or reading a
 * buffer about to be freed; the callbacks counted in on the slot close that
 * gap. */
inline void StopTransferAndDrain(const tGenieAcqEntry *ptEntry, CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  if (StopTransferAndWait(hXfer, ulTimeoutMs)) ptEntry->WaitOutFrameCallbacks(GENIE_STOPPED_XFER_WAIT_MS);
}

/* Brings the slot's camera in line with the object's exposure, gain, black
 * level and trigger, writing only what differs from the slot's caches.  The
 * caller holds the slot's per-camera write lock; the slot is open. */
void _ProgramCamera(const tSlotView *ptSlot, tAcqObject *ptObj);

/* Writes one 32-bit camera feature and returns the camera library's status;
 * it prints nothing and leaves lError alone. */
CORSTATUS WriteFeatureForStatus(CORHANDLE hAcqDevice, const char *szFeature, int32_t lValue);

/* Writes one 32-bit camera feature.  A failure is printed and marks the
 * record's lError; the caller goes on either way, so there is no result. */
void WriteFeatureMarkingError(tGenie *ptGenie, CORHANDLE hAcqDevice, const char *szFeature, int32_t lValue);

/* End-of-frame callback registered with every transfer; the context is the
 * slot's tGenieAcq entry (its address, which is why set-up's sort exchanges
 * the cameras of slots instead of moving entries).  Copies the frame into the host image, flags a live
 * frame, completes a pending acquisition, sets the done event.  Returns 0. */
uint32_t COR_CALL _FrameCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount);

/* The hold a wait for a slot's frame stands on, which keeps the next frame
 * of the slot from starting while the wait may still complete this one by
 * force.  Every caller holds the record: a read hold or its write lock. */
typedef enum tWaitHold {
  /* The wait takes a read hold on the slot's lock word itself, for as long
   * as it waits, and drops it before it returns; the caller holds a read
   * hold on the record.  For ztGenieWaitAcquire and for the wait for the
   * previous frame before a start. */
  kWaitTakesSlotHold,
  /* The wait after the caller's own start, on the read hold on the record
   * alone: the frame's own hold keeps the next start out until the frame
   * is completed, and no further hold is taken on the slot. */
  kWaitOnRecordReadHold,
  /* The camera order's wait, on the record's write lock, which keeps every
   * start out. */
  kWaitOnRecordWriteLock
} tWaitHold;

/* Waits for the frame of the slot with the object's timeout, standing on
 * the hold eHold names (Debug and test builds check the record's part of
 * it).  0 or -1.  A null status pointer is not written. */
int32_t _ztGenieWaitAcquire2(const tSlotView *ptSlot, tAcqObject *ptObj, int32_t *piStatus, tWaitHold eHold);

/* The live stop (the stop half of the live acquisition's start/stop body,
 * _LiveAcquire; a start goes through the export alone): ends the live
 * acquisition the record names, with the caller holding the record's write
 * lock, or a read hold on it and the live slot's write lock.  0 on success,
 * -1 otherwise.  A null status pointer is not written. */
int32_t _LiveAcquireStop(tGenie *ptGenie, tAcqObject *ptObj, int32_t *piStatus);

#endif
