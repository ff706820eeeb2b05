/* Pieces shared by set-up, teardown and the camera order. */
#ifndef FENNICK_SETUP_SETUP_INTERNAL_H
#define FENNICK_SETUP_SETUP_INTERNAL_H

#include "corapi.h"
#include "genie.h"

/* How long a release waits for a transfer it has just stopped, when no
 * object of the host's may be read for a timeout: the stop ends the
 * transfer, so the wait covers only a frame callback still running. */
#define GENIE_STOPPED_XFER_WAIT_MS 1000u

/* A new done event: manual reset, initially signalled, no name.  When the
 * kernel makes none, prints "<szCaller>: CreateEventA failed" and returns
 * NULL; the caller then fails as at a failed camera-library call. */
HANDLE _NewDoneEvent(const char *szCaller);

/* Closes the slot's done event, if it has one, and forgets it. */
void _CloseDoneEvent(tGenieAcqEntry *ptEntry);

/* True when a frame was started on the slot and has not landed: every start
 * resets the done event and every landed frame sets it.  A frame completed
 * by force (a wait that ran out, a trigger that never came) leaves its
 * transfer armed in this state although nothing is pending any more. */
bool _FrameOutstanding(const tGenieAcqEntry *ptEntry);

/* Stops the transfer of slot s and waits for it with the object's timeout,
 * so that the camera library is never asked to disconnect a running
 * transfer.  A null object or settings pointer waits 0 ms. */
void _StopSlotTransfer(tGenie *ptGenie, int32_t s, const tAcqObject *ptObj);

/* Disconnects a slot's transfer before it is freed.  When the camera library
 * refuses, most likely because the transfer still runs, the refusal is
 * printed and the transfer is stopped and disconnected again: a frame of an
 * earlier start can complete a later acquisition and leave that one's
 * transfer armed with nothing pending to show it. */
void _DisconnectSlotTransfer(CORHANDLE hXfer);

/* Clears the slot's pending flag together with the read hold the pending
 * frame owns, under the slot's completion lock, without calling the host.
 * szCaller names the caller in the message of a completion-lock time-out. */
void _DropPendingFrame(tGenieAcqEntry *ptEntry, const char *szCaller);

/* Releases one slot's camera-library objects and clears bOpen. */
int32_t _CloseSlot(tGenie *ptGenie, int32_t iSlot);

/* Opens one slot's device, buffer and transfer and connects it.  0 when
 * opened, 1 when the device could not be opened, -1 otherwise. */
int32_t _OpenSlot(tGenie *ptGenie, int32_t iSlot);

#endif
