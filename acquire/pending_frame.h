/* The pending frame: how a slot is handed to one frame, and how that frame
 * is finished with the host's callback or dropped without it.  Every start,
 * completion and drop of a frame goes through the functions below.
 *
 * The words of a slot's tGenieAcq entry that this protocol moves:
 *
 *   lRWState   the per-camera lock word (its numeric states are in
 *              core/locks.h).  A start write-locks it while it prepares the
 *              frame, then hands that write hold over to the frame as one
 *              read hold that no thread owns.
 *   lDoneLock  the completion lock word: write-held by whoever completes,
 *              drops, or takes the object of, the slot's frame; 0 otherwise.
 *   bPending   1 from the moment a start marks the frame pending until it is
 *              completed or dropped; 0 otherwise.
 *   ptAcqObj   the object the frame is copied into.  Null before the slot's
 *              first acquisition, once a single frame has been completed
 *              (so a frame that lands after its completion is dropped, and
 *              the host may free the object as soon as it is told), after
 *              the slot forgot its object, and while a forced completion
 *              holds the object (bPending still 1): the frame callback then
 *              leaves that completion to the thread that took the object.
 *              The running live acquisition keeps its object until its stop.
 *   lUserVal   the value handed back to the host with the object.
 *   hDoneEvent reset when a frame is marked pending, set when a frame lands.
 *   lTrigArm   whether a software trigger may fire the pending frame: the
 *              state in its two low bits, and above them a count of the
 *              frames marked pending, so that a start arms only its own
 *              frame and never one that a later start marked:
 *                GENIE_TRIG_NONE      no frame a trigger may fire
 *                GENIE_TRIG_STARTING  marked pending, transfer not yet started
 *                GENIE_TRIG_ARMED     started and waiting for its trigger
 *                GENIE_TRIG_FIRED     a trigger has claimed it
 *              A start moves STARTING to ARMED once its transfer started;
 *              exactly one trigger moves ARMED to FIRED; every completion,
 *              drop or taking of the object goes back to NONE.
 *
 * Invariant: a pending frame owns exactly one read hold on its slot's
 * lRWState, dropped exactly once, by whoever clears bPending under
 * lDoneLock: the completion (which calls the host first) or the drop
 * (which does not).  A frame is fired by at most one trigger, and only
 * between its own transfer start and its completion.
 *
 * A start, with the slot write-locked: AttachFrameObject, then the camera's
 * programming, then MarkFramePending, then HandOverSlotLock.  The frame
 * callback may complete the frame, and drop its hold, as soon as the frame
 * is pending; a live start hands its lock over only after its transfer
 * start, so the word can be one below the write mark for a moment (see
 * HandOverSlotLock).
 */
#ifndef FENNICK_ACQUIRE_PENDING_FRAME_H
#define FENNICK_ACQUIRE_PENDING_FRAME_H

#include <stdint.h>

#include "corapi_trace.h"
#include "genie.h"

/* States of lTrigArm's low bits, and the step of its frame count. */
#define GENIE_TRIG_NONE 0
#define GENIE_TRIG_STARTING 1
#define GENIE_TRIG_ARMED 2
#define GENIE_TRIG_FIRED 3
#define GENIE_TRIG_STATE_MASK 3
#define GENIE_TRIG_FRAME_STEP 4

/* Puts the slot's words at rest for a set-up: both lock words free, no
 * object, nothing pending.  Only for a slot that no transfer calls back
 * into and no thread holds. */
void ResetFrameWords(tGenieAcqEntry *ptEntry);

/* Gives the slot the object its next frame is copied into.  First step of a
 * start, before the camera is programmed. */
void AttachFrameObject(tGenieAcqEntry *ptEntry, tAcqObject *ptObj);

/* Forgets the slot's object, so the frame callback ignores the slot's
 * frames from now on; what is pending stays pending. */
void ForgetFrameObject(tGenieAcqEntry *ptEntry);

/* Stores the user value, marks the frame pending and resets the done
 * event.  From here the frame owns the read hold that HandOverSlotLock
 * makes of the start's write lock.  Returns the frame's token for
 * ArmFrameTrigger. */
int32_t MarkFramePending(tGenieAcqEntry *ptEntry, int32_t lUserVal);

/* Lets a software trigger fire the frame of lToken, once the start has
 * started its transfer; nothing when that frame is no longer pending. */
void ArmFrameTrigger(tGenieAcqEntry *ptEntry, int32_t lToken);

/* Claims the slot's armed frame for one software trigger: true for exactly
 * one caller per frame, false when no frame is armed (none pending, its
 * start has not yet started it, it was fired already, or it was completed
 * or taken by force). */
bool ClaimFrameTrigger(tGenieAcqEntry *ptEntry);

/* Makes the slot's frame one that no trigger may fire any more. */
void DisarmFrameTrigger(tGenieAcqEntry *ptEntry);

/* Ends a start's write hold on the slot: when this start marked a frame
 * pending, the hold becomes that frame's one read hold; otherwise it is
 * released.  A frame that completed before the hand-over has dropped its
 * hold already, leaving the word one below the write mark; the hand-over
 * still brings it to exactly the holds that remain, which is why the choice
 * rests on whether the start marked the frame, not on whether it is still
 * pending. */
void HandOverSlotLock(tGenieAcqEntry *ptEntry, bool bMarkedPending);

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
 * printed and the slot left to the completer that holds the lock.  On a
 * slot that teardown has marked it does nothing: teardown has stopped the
 * transfer and drops the frame without calling the host. */
void ForceCompletion(tGenieAcqEntry *ptEntry, CORHANDLE hXfer);

/* The same for an acquisition whose transfer the caller has stopped and
 * waited for already (the live stop): forgets the object and delivers the
 * completion if it is still pending. */
void FinishStoppedAcquisition(tGenieAcqEntry *ptEntry);

/* Clears the slot's pending flag together with the read hold the pending
 * frame owns, under the slot's completion lock, without calling the host.
 * szCaller names the caller in the message of a completion-lock time-out. */
void DropPendingFrame(tGenieAcqEntry *ptEntry, const char *szCaller);

/* What a start does when the slot's write lock was not had within a
 * second: prints the caller's line, reports the time-out, and completes by
 * force the frame that keeps the slot locked, if one is pending.  hXfer is
 * the slot's transfer. */
void SlotLockTimedOut(tGenieAcqEntry *ptEntry, CORHANDLE hXfer, const char *szCallerLine, int32_t *piStatus);

#endif
