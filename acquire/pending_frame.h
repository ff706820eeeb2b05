/* The parts of the pending-frame protocol that need the camera library: a
 * completion forced on a host thread, which stops the frame's transfer
 * between taking the object and telling the host; the end of an
 * acquisition whose transfer the caller has stopped; and what a start does
 * when the slot's write lock was not had.  The words, their states and the
 * invariant are the slot's (core/slot.h). */
#ifndef FENNICK_ACQUIRE_PENDING_FRAME_H
#define FENNICK_ACQUIRE_PENDING_FRAME_H

#include <stdint.h>

#include "corapi_trace.h"
#include "genie.h"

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
 * printed and the slot left to the completer that holds the lock.  On a
 * slot that teardown has marked it does nothing: teardown has stopped the
 * transfer and drops the frame without calling the host. */
void ForceCompletion(tGenieAcqEntry *ptEntry, CORHANDLE hXfer);

/* The same for an acquisition whose transfer the caller has stopped and
 * waited for already (the live stop): forgets the object and delivers the
 * completion if it is still pending. */
void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry);

/* What a start does when the slot's write lock was not had within a
 * second: prints the caller's line, reports the time-out, and completes by
 * force the frame that keeps the slot locked, if one is pending.  hXfer is
 * the slot's transfer. */
void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus);

#endif
