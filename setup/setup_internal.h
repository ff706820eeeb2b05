/* Pieces shared by set-up, teardown and the camera order. */
#ifndef FENNICK_SETUP_SETUP_INTERNAL_H
#define FENNICK_SETUP_SETUP_INTERNAL_H

#include "acquire.h"
#include "corapi.h"
#include "genie.h"

/* A new done event: manual reset, initially signalled, no name.  When the
 * kernel makes none, prints "<szCaller>: CreateEventA failed" and returns
 * NULL; the caller then fails as at a failed camera-library call. */
HANDLE NewDoneEvent(const char *szCaller);

/* Closes the slot's done event, if it has one, and forgets it. */
void CloseDoneEvent(tGenieAcqEntry *ptEntry);

/* True when a frame was started on the slot and has not landed: every start
 * resets the done event and every landed frame sets it.  A frame completed
 * by force (a wait that ran out, a trigger that never came) leaves this
 * state although nothing is pending any more; its transfer was stopped
 * then, but a stop the camera library refused leaves it armed. */
bool FrameOutstanding(const tGenieAcqEntry *ptEntry);

/* Stops the transfer of slot s and waits for it with the object's timeout,
 * so that the camera library is never asked to disconnect a running
 * transfer.  A null object or settings pointer waits 0 ms. */
void StopSlotTransfer(tGenie *ptGenie, int32_t s, const tAcqObject *ptObj);

/* Disconnects a slot's transfer before it is freed.  A refusal is printed
 * once and the release goes on: the callers have stopped whatever the
 * record shows running, and a completion forced on a frame that did not
 * come stops its transfer, so a refusal has another cause (a transfer that
 * a set-up failing part way never connected) that asking again would not
 * cure. */
void DisconnectSlotTransfer(CORHANDLE hXfer);

/* Clears the slot's pending flag together with the read hold the pending
 * frame owns, under the slot's completion lock, without calling the host.
 * szCaller names the caller in the message of a completion-lock time-out. */
void DropPendingFrame(tGenieAcqEntry *ptEntry, const char *szCaller);

/* True when the record still holds cameras of its own: a slot open that
 * the per-camera table names as this record's, with its done event.  A
 * record never set up, or torn down, holds none, whatever its memory says. */
bool RecordHoldsCameras(const tGenie *ptGenie);

/* What teardown does under its lock, without its closing line: stops what
 * runs, releases every open slot's transfer, buffer and device, closes the
 * eight done events, clears bLive and drops every pending frame without
 * calling the host.  szCaller names the caller in the message of a
 * completion-lock time-out. */
void ReleaseRecord(tGenie *ptGenie, const char *szCaller);

/* Releases one slot's camera-library objects and clears bOpen. */
int32_t _CloseSlot(tGenie *ptGenie, int32_t iSlot);

/* Opens one slot's device, buffer and transfer and connects it.  0 when
 * opened, 1 when the device could not be opened, -1 otherwise. */
int32_t _OpenSlot(tGenie *ptGenie, int32_t iSlot);

#endif
