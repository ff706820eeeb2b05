/* Pieces shared by set-up, teardown and the camera order. */
#ifndef FENNICK_SETUP_SETUP_INTERNAL_H
#define FENNICK_SETUP_SETUP_INTERNAL_H

#include "acquire.h"
#include "corapi_trace.h"
#include "genie.h"
#include "slot_view.h"

#define GENIE_ORDER_NAME "_ztGenieOrder" /* names the camera order in the lines of what it calls */
#define GENIE_DEVICE_INDEX 0u /* the one acquisition device of each camera's server */

/* Stops the slot's transfer and waits for it with the object's timeout,
 * so that the camera library is never asked to disconnect a running
 * transfer.  A null object or settings pointer waits 0 ms. */
void StopSlotTransfer(const tSlotView *ptSlot, const tAcqObject *ptObj);

/* Disconnects a slot's transfer before it is freed.  A refusal is printed
 * once and the release goes on: the callers have stopped whatever the
 * record shows running, and a completion forced on a frame that did not
 * come stops its transfer, so a refusal has another cause (a transfer that
 * a set-up failing part way never connected) that asking again would not
 * cure. */
void DisconnectSlotTransfer(CORHANDLE hXfer);

/* True when the record still holds cameras of its own: a slot open that
 * the per-camera table names as this record's, with its done event.  A
 * record never set up, or torn down, holds none, whatever its memory says. */
bool RecordHoldsCameras(const tGenie *ptGenie);

/* How long teardown waits, after its record lock's second, for the calls
 * it has woken to leave the record, and for the frame callbacks still
 * running to end.  A woken call leaves once its camera-library call
 * returns from the stopped transfer; what can keep it longer is a
 * completion callback of the host's that it is running, which the host
 * must keep short: five seconds covers any callback that does real work
 * (saving an image, say) and still lets a hung one end teardown.  A test
 * build may shorten it, as it may the write-lock limit. */
#ifndef GENIE_TEARDOWN_LEAVE_MS
#  define GENIE_TEARDOWN_LEAVE_MS 5000u
#endif

/* What teardown found of each slot before it woke the waiters. */
typedef struct tTeardownMarks {
  bool abOutstanding[GENIE_MAX_CAMS]; /* the done event was reset: a frame may still come */
} tTeardownMarks;

/* The first step of a teardown, and of a set-up of a record still set up,
 * before the record's lock: marks every slot torn down, so frames that
 * land are dropped, triggers fire nothing and waits return
 * GENIE_STATUS_TORN_DOWN; notes in ptMarks which slots have a frame
 * outstanding; sets every done event, waking the waits on them; and stops
 * the live transfer, the transfers of pending frames and those of the
 * outstanding ones, ending the transfer waits.  Set-up and the opening of
 * a slot by the camera order clear the mark. */
void QuiesceRecord(tGenie *ptGenie, tTeardownMarks *ptMarks);

/* What teardown does after QuiesceRecord and its lock, without its closing
 * line: waits for the frame callbacks still running (up to
 * GENIE_TEARDOWN_LEAVE_MS), releases every open slot's transfer, buffer
 * and device, closes the eight done events, clears bLive and drops every
 * pending frame without calling the host.  szCaller names the caller in
 * its messages. */
void ReleaseRecord(tGenie *ptGenie, const char *szCaller);

/* Results of opening a slot, as _OpenSlot returns them. */
#define GENIE_SLOT_OPENED 0
#define GENIE_SLOT_NO_DEVICE 1
#define GENIE_SLOT_OPEN_FAILED (-1)

/* Whether an opening prints the status of a device that cannot be opened:
 * set-up does not (a camera it cannot open is no failure of set-up), the
 * camera order does. */
typedef enum tMissingDevice { kMissingDeviceQuiet, kMissingDeviceReported } tMissingDevice;

/* How far an opening got, for UnwindSlotOpen: each stage includes those
 * before it. */
typedef enum tSlotMade { kMadeDevice, kMadeBuffer, kMadeTransfer } tSlotMade;

/* The open step: opens the slot's device, loads the camera configuration
 * file into it, makes its frame buffer and its transfer, storing each
 * handle as its call succeeds.  GENIE_SLOT_NO_DEVICE when the device could
 * not be opened (nothing made); GENIE_SLOT_OPEN_FAILED, with what it made
 * unwound and the failure printed, when the buffer or the transfer could
 * not be made.  It leaves bOpen and the connection to the caller. */
int32_t OpenSlotObjects(const tSlotView *ptSlot, tMissingDevice eMissing);

/* The connect step: hooks the frame callback, with the slot's tGenieAcq
 * entry as its context, to the slot's transfer, sets its cycle mode and
 * connects it.  False at the first refusal, which is printed; nothing is
 * undone, so the caller chooses how to unwind. */
bool ConnectSlotTransfer(const tSlotView *ptSlot);

/* The unwind: frees what an opening of the slot made, up to eMade, newest
 * first (transfer, frame buffer, device), for a slot that stays closed. */
void UnwindSlotOpen(const tSlotView *ptSlot, tSlotMade eMade);

/* The kinds of a slot's camera-library objects, in the order they are
 * released: a single slot goes through them one after the other; teardown
 * releases each kind over all slots before the next kind starts. */
typedef enum tSlotPart { kSlotPartConnection, kSlotPartTransfer, kSlotPartBuffer, kSlotPartDevice } tSlotPart;
constexpr tSlotPart katSlotReleaseOrder[] = {kSlotPartConnection, kSlotPartTransfer, kSlotPartBuffer,
                                             kSlotPartDevice};

/* Releases one kind of the slot's objects: disconnects its transfer (a
 * refusal is printed), or frees its transfer or frame buffer, or releases
 * its device. */
void ReleaseSlotPart(const tSlotView *ptSlot, tSlotPart ePart);

/* Releases one slot's camera-library objects and clears bOpen. */
int32_t _CloseSlot(tGenie *ptGenie, int32_t iSlot);

/* Opens one slot's device, buffer and transfer and connects it.  0 when
 * opened, 1 when the device could not be opened, -1 otherwise. */
int32_t _OpenSlot(tGenie *ptGenie, int32_t iSlot);

#endif
