/* Fennick: the public interface a host application includes.
 *
 * The exports, all cdecl with a 32-bit signed result, and the records
 * the host shares with the library.  The records have one fixed byte layout
 * for 32-bit hosts (4-byte pointers and handles, IEEE doubles); a build with
 * wider pointers keeps the field order.  Fields the library does not use are
 * the host's and appear here only as padding (abHost...).
 *
 * Field diagnostics: the library's printed lines go to standard output
 * unless a file fennick.cfg beside the library or the environment says
 * otherwise (log = stdout | stderr | debugger | file:PATH, FENNICK_LOG),
 * and a trace of every camera-library call, frame callback, completion and
 * export call is written to the file that trace = PATH (FENNICK_TRACE)
 * names, rotated past trace_limit (FENNICK_TRACE_LIMIT, 64 MiB).  Neither
 * changes what an export does or returns; the host guide's "Diagnosing a
 * site" has the settings and the trace's line format.
 */
#ifndef FENNICK_H
#define FENNICK_H

#include <stdint.h>

#include "fennick_callconv.h"
#include "fennick_version.h"

/* FENNICK_EXPORT marks the exports: exported while Fennick itself is
 * built (its build defines FENNICK_BUILDING), imported from the library by
 * every host. */
#if defined(FENNICK_BUILDING)
#  define FENNICK_EXPORT FENNICK_SYMBOL_EXPORT
#else
#  define FENNICK_EXPORT FENNICK_SYMBOL_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define GENIE_MAGIC 0x10293848        /* lMagic of a record whose set-up succeeded */
#define GENIE_ACQ_OBJ_MAGIC 0x09144894 /* lObjMagic of a valid acquisition object */
#define GENIE_MAX_CAMS 8               /* camera slots of one context record */

/* Status words written by the exports; values are never combined. */
#define GENIE_STATUS_OK 0
#define GENIE_STATUS_NO_SLOT_TRIGGER 1     /* error word of the status export, status of the trigger export */
#define GENIE_STATUS_NOT_SET_UP 8          /* record null or not set up */
#define GENIE_STATUS_TIMEOUT 0x40          /* a lock, transfer wait or done event timed out */
#define GENIE_STATUS_TRIGGER_REFUSED 0x80  /* software trigger refused */
#define GENIE_STATUS_NO_SLOT 0x1000        /* camera maps to no open slot */
#define GENIE_STATUS_LIVE 0x100000         /* object is the live acquisition's, or a live acquisition runs */
#define GENIE_STATUS_IN_CALLBACK 0x200000  /* called from inside the completion callback */
#define GENIE_STATUS_TRIGGER_NOT_ARMED 0x400000 /* trigger: the pending frame was fired already, or not yet started */
#define GENIE_STATUS_TORN_DOWN 0x800000    /* ztGenieTearDown ran while the call waited or came in */

/* State word of ztGenieAcquireStatus. */
#define GENIE_STATE_IDLE 0
#define GENIE_STATE_LIVE 1
#define GENIE_STATE_PENDING 4

/* Pixel formats of the frame buffers: tGenie.lBufFormat, which set-up reads
 * from the cameras.  They set the bytes per pixel of tImageDesc.iRowLen. */
#define GENIE_BUF_FORMAT_MONO8 0x00010001  /* 8-bit monochrome: one byte per pixel */
#define GENIE_BUF_FORMAT_MONO16 0x00010002 /* 16-bit monochrome: two bytes per pixel, little-endian */

/* Host records.  The host allocates and owns them, zero-filled: the library
 * reads and writes only the fields named here, every abHost... byte is the
 * host's own, and a field the host does not use stays 0.  None of them is
 * copied: the library keeps pointers to acquisition objects between calls
 * (see ztGenieAcquire for how long). */

/* Live state of one acquisition object, reached through tLiveView.  The
 * library writes bLiveFrame from the camera library's thread; the host
 * reads and clears it from its own, with atomic 32-bit operations. */
typedef struct tLiveState {
  uint8_t abHost0000[1408];
  int32_t lLiveParam;  /* +1408 host value copied into the context record by live start and stop */
  uint8_t abHost1412[64];
  int32_t bLiveFrame;  /* +1476 set to 1 by the library for every landed live frame */
} tLiveState;

/* Live settings of one acquisition object, reached through its
 * tCamSettings.  Needed only for a live acquisition. */
typedef struct tLiveView {
  uint8_t abHost000[160];
  tLiveState *ptLiveState; /* +160 */
  uint8_t abHost164[520];
  int32_t iLiveMaxRate;    /* +684 frame-rate cap in hertz while a live acquisition runs */
} tLiveView;

/* Where a frame goes.  Read afresh for every landed frame, on the camera
 * library's thread.  Frame row i (i = 0 .. iRows - 1) is copied to
 * pPixels + (iFirstRow + i) * iPitch, iRowLen bytes of it; iPitch equal to
 * iRowLen reads the first iRows * iRowLen bytes of the frame in one piece.
 * iRowLen counts bytes: a 16-bit camera (lBufFormat GENIE_BUF_FORMAT_MONO16)
 * has two bytes per pixel, so a whole row is twice its width.
 *
 * Image memory.  The descriptor has no size field, so the library cannot
 * check the host's memory against it: with iPitch 0 or more the memory
 * must hold (iFirstRow + iRows - 1) * iPitch + iRowLen bytes from pPixels;
 * with a negative iPitch (a bottom-up image) iFirstRow * iPitch + iRowLen
 * bytes.  Size it per camera from atCamInfo[slot].iWidth and iHeight, not
 * from set-up's *piWidth and *piHeight (one camera's size).  For example,
 * a 640 x 480 8-bit camera below 10 rows of the host's own, 1024 bytes a
 * row: iRowLen 640, iRows 480, iPitch 1024, iFirstRow 10, and
 * (10 + 480 - 1) * 1024 + 640 = 501376 bytes; the same image bottom-up:
 * iPitch -1024, iFirstRow -479, 479 * 1024 + 640 bytes.
 *
 * Nothing is read for a null pPixels, iRows <= 0 or iRowLen 0.  The copy
 * reads nothing and sets lError of the record to -1 for a negative iRowLen,
 * and for a descriptor any of whose rows would start before pPixels or end
 * beyond the address space or more than 2^31 - 1 bytes from pPixels (a
 * negative iFirstRow with a positive iPitch, for instance).  A descriptor
 * larger than the frame (more rows than the camera's height, or longer
 * rows) fails the copy too, lError -1: row by row, the rows the frame has
 * are copied; a read in one piece that the camera library refuses copies
 * nothing.  The completion callback comes all the same. */
typedef struct tImageDesc {
  uint8_t abHost00[28];
  uint8_t *pPixels;  /* +28 start of the host's image memory */
  uint8_t abHost32[4];
  int32_t iRowLen;   /* +36 bytes copied per row (pixels times bytes per pixel) */
  int32_t iRows;     /* +40 rows copied */
  int32_t iPitch;    /* +44 bytes from one destination row to the next */
  uint8_t abHost48[12];
  int32_t iFirstRow; /* +60 destination row of the frame's first row */
} tImageDesc;

/* Camera settings of one acquisition object.  ztGenieAcquire and a live
 * start program the camera from them, but write only what differs from
 * what the camera last got; exposure, gain and black level outside their
 * ranges are bounded in place, so the host reads back what was programmed.
 * dTimeout governs every wait for this object's frames: dTimeout * 1000.0
 * milliseconds, truncated toward zero to 32 bits (2.5 waits 2500 ms,
 * 0.0009 waits 0 ms).  0 does not wait: a frame not yet landed times out at
 * once.  Beyond the 32-bit range the wait is held at 2147483647 ms.  A
 * negative dTimeout is passed on as its 32-bit pattern: -0.001 is the
 * endless wait 0xFFFFFFFF, -1.0 a wait of 2^32 - 1000 ms (49.7 days), so
 * a wait for a frame that never comes does not return. */
typedef struct tCamSettings {
  uint8_t abHost000[8];
  int16_t nHostCam;      /* +8 host camera number, index into aiCamMap */
  uint8_t abHost010[6];
  double dTimeout;       /* +16 seconds; waits last dTimeout * 1000.0 ms, truncated; negative: no end */
  uint8_t abHost024[4];
  int32_t bTrigger;      /* +28 wanted "TriggerEnable" */
  uint8_t abHost032[48];
  double dExposure;      /* +80 milliseconds, bounded in place to 0.1 .. 4000.0 */
  double dGain;          /* +88 factor, bounded in place to -60.0 .. 120.0 */
  double dBlack;         /* +96 camera units, bounded in place to -128.0 .. 127.0 */
  uint8_t abHost104[296];
  tLiveView *ptLiveView; /* +400 */
} tCamSettings;

/* A host acquisition object: the first argument of the acquisition
 * exports.  It names its camera (ptSettings->nHostCam, through the record's
 * aiCamMap) and its destination image. */
typedef struct tAcqObject {
  int32_t lObjMagic;        /* +0 GENIE_ACQ_OBJ_MAGIC for a valid object */
  uint8_t abHost04[8];
  tCamSettings *ptSettings; /* +12 */
  tImageDesc *ptImage;      /* +16 destination of the frame */
} tAcqObject;

/* The host's completion callback, placed in tGenie.pfnAcqDone before
 * set-up.  It is called exactly once for every acquisition that reached its
 * start (a single frame, or a live run for its first frame), with the object
 * and the user value given at the start, also when the completion is forced
 * (a time-out, a failed start, a live stop before any frame); it is not
 * told which.  It runs:
 *  - on the camera library's thread when the frame landed: after the image
 *    is complete (and bLiveFrame raised for a live frame), before the done
 *    event that a waiting ztGenieAcquire or ztGenieWaitAcquire wakes on, so
 *    a waiting host thread returns only after the callback has returned;
 *  - on the host thread whose export forced the completion (ztGenieAcquire,
 *    ztGenieWaitAcquire, ztGenieLiveAcquire, _ztGenieOrder), inside it.
 * While it runs, the camera's completion lock is held and the camera still
 * counts as pending; a forced completion also runs under the calling
 * export's own locks.  So it must return quickly (another completer of the
 * same camera spins meanwhile, and prints "_AcqFinished failed" after 1 s)
 * and must not wait for other host threads.  From inside it,
 * ztGenieAcquireStatus works (the camera being completed reads
 * GENIE_STATE_PENDING); ztGenieTriggerAsyncAcquire fires another camera's
 * frame and returns 0 with GENIE_STATUS_TRIGGER_REFUSED for the camera
 * being completed; while a writer holds the record or the camera (a live
 * start or stop, set-up, teardown or the camera order: inside the
 * completion a live stop forces, for one) it returns 0 with
 * GENIE_STATUS_IN_CALLBACK at once, firing nothing; ztGenieAcquire,
 * ztGenieWaitAcquire and ztGenieLiveAcquire are refused at once with -1 and
 * status GENIE_STATUS_IN_CALLBACK (0x200000); ztGenieSetup returns -1, and
 * ztGenieTearDown and _ztGenieOrder return 0 and do nothing but print one
 * line. */
typedef void(FENNICK_CDECL *tAcqDoneFn)(tAcqObject *ptObj, int32_t lUserVal);

/* One camera found by set-up, in the record's atCamInfo; also the layout of
 * the eight entries of _ztGenieOrder's order table. */
typedef struct tCamInfo {
  char szMAC[20];  /* MAC text with '-' separators; empty for an empty slot */
  int32_t iSlot;   /* the entry's own slot, -1 for an empty slot */
  int32_t iWidth;  /* image width, 640 for an empty slot */
  int32_t iHeight; /* image height, 480 for an empty slot */
  int32_t bUse;    /* 1 when set-up opened the slot */
} tCamInfo;

/* Device state of one slot: the library's, for the host to read. */
typedef struct tCamDev {
  int32_t bOpen;        /* 1 while device, frame buffer and transfer exist */
  int32_t lReserved;    /* keeps the doubles on 8-byte boundaries */
  double dExposureSent; /* exposure last programmed, -1.0 forces the next write */
  double dGainSent;     /* gain last programmed */
  double dBlackSent;    /* black level last programmed */
  uint32_t hXfer;       /* camera-library transfer */
  uint32_t hAcqDevice;  /* camera-library acquisition device */
} tCamDev;

/* The context record: 720 bytes the host allocates zero-filled (its lock
 * word lRWState 0 means free), with pfnAcqDone set, and hands to every
 * export.  A record not zero-filled before its first set-up (a debug
 * heap's 0xCD bytes) looks locked: set-up waits 1 s, prints
 * "  GET_WRITE_LOCK: Timeout" and returns -1.  For example:
 *   tGenie *ptGenie = (tGenie *)calloc(1, sizeof(tGenie));
 *   ptGenie->pfnAcqDone = OnDone;
 *   ztGenieSetup(0, &iWidth, &iHeight, ptGenie);  Set-up fills it; the host reads it (the cameras found, the
 * camera map, lError) and writes only pfnAcqDone, and nothing while set-up,
 * teardown or the camera order run.  One record per process is in use:
 * the library's per-camera table follows the record set up last. */
typedef struct tGenie {
  int32_t lMagic;                   /* +0 GENIE_MAGIC after a successful set-up */
  int32_t lRWState;                 /* +4 lock word of the record */
  int32_t iNumCams;                 /* +8 slots filled by set-up */
  int32_t lReserved;                /* +12 never touched */
  int32_t bLive;                    /* +16 1 while a live acquisition runs */
  tAcqObject *ptLiveObj;            /* +20 object of the live acquisition */
  int32_t iLiveCam;                 /* +24 slot of the live acquisition */
  tAcqDoneFn pfnAcqDone;            /* +28 the host's completion function */
  int32_t lLiveParam;               /* +32 copy of tLiveState.lLiveParam */
  int32_t lError;                   /* +36 -1 after a failed feature write or frame copy */
  int32_t aiCamMap[GENIE_MAX_CAMS]; /* +40 host camera number to slot, -1 for none */
  uint32_t hSysServer;              /* +72 the system server */
  tCamInfo atCamInfo[GENIE_MAX_CAMS];  /* +76 the cameras found */
  uint32_t ahServer[GENIE_MAX_CAMS];   /* +364 server of each slot's camera */
  int32_t lBufFormat;                  /* +396 pixel format of every frame buffer, GENIE_BUF_FORMAT_... */
  tCamDev atCamDev[GENIE_MAX_CAMS];    /* +400 device state of each slot */
} tGenie;

/* Every export takes a 32-bit result and, most of them, a status word that
 * is set to 0 on entry and to one GENIE_STATUS_ value when something is
 * refused or fails (values are never combined; a null status pointer is not
 * written).  Diagnostics are lines on standard output.  The exports may be
 * called from any host thread at once; see docs/host-guide.md.
 *
 * ztGenieSetup: finds the cameras (servers 1 to 8 of the camera library),
 * reads each one's size, pixel format and MAC address, opens it with a
 * frame buffer and a transfer, loads the camera file "C:/Genie.ccf" into
 * it, orders the slots by MAC text (slot 0 the smallest) and maps host
 * camera number k to slot k.  Call it once on a fresh record, or after
 * ztGenieTearDown, before any other export.  lUnused is not read.
 * *piWidth and *piHeight get the size of the camera on the highest server
 * only (null pointers are not written): the cameras may differ, so size
 * each camera's image from atCamInfo[aiCamMap[nHostCam]] (see tImageDesc).
 * Set-up assumes that the camera file leaves each camera at exposure
 * 16.384 ms, gain factor 1.0 and black level 0; whether a camera was left
 * triggered it does not assume: the first ztGenieAcquire or live start on
 * each camera after set-up writes "TriggerEnable" (off, or on as its object
 * asks).
 * Result: 0, the record set up (lMagic GENIE_MAGIC); 8 for a null ptGenie;
 * -1 when the record's lock was not had within 1 s, when no camera is
 * connected ("No Genie cameras connected"), or when a camera-library call
 * failed (its status printed).  A camera that cannot be opened is no
 * failure: its slot stays closed (atCamInfo[s].bUse 0) and acquisitions on
 * it are refused.  After a -1, ztGenieTearDown releases what was opened.
 * Blocks for up to 1 s on the record's lock, then for the camera library's
 * calls.  No status word. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieSetup(int32_t lUnused, int32_t *piWidth, int32_t *piHeight, tGenie *ptGenie);
/* ztGenieTearDown: stops what still runs (the live acquisition, frames
 * started but not landed), then releases every open slot's transfer, frame
 * buffer and device and the eight done events.  Frames still pending are
 * dropped: their completion callback is not called.  Always returns 0 and
 * prints "ztGenieTearDown complete".  It waits up to 1 s for the record's
 * lock (exports still running hold it), printing two lines when it does
 * not get it, and then up to 5 s more (below).  What a host may assume once
 * it has returned, and
 * when it may free its acquisition objects and images: docs/host-guide.md.
 * The record keeps lMagic: acquisitions are then refused with
 * GENIE_STATUS_NO_SLOT until the next set-up or camera order.  A null
 * ptGenie: nothing.
 *
 * Before it takes the record's lock it stops what runs and wakes every
 * call that waits: a wait
 * for a frame (ztGenieAcquire, ztGenieWaitAcquire), a live stop and the
 * trigger's own waits return promptly, whatever their timeout (the endless
 * one included), with -1 and GENIE_STATUS_TORN_DOWN, and complete nothing;
 * calls that come in meanwhile are refused the same way.  When calls still
 * hold the record after its second, it stops what runs and wakes them once
 * more, then waits up to 5 s more for them to leave, and only then goes on
 * without the lock, printing "ztGenieTearDown: calls still inside the
 * record after 5000 ms; going on".  It also waits, up to 5 s, for frame
 * callbacks still running on the camera library's thread.
 * When it returns, no completion callback runs or will run, no frame will
 * be written into the host's memory, and no camera-library object of the
 * record is open: the host may free its objects and images.  Only when one
 * of the two 5 s waits ran out (it printed its line: a call or a completion
 * callback of the host's that does not return) does that promise not hold
 * for the call that stayed. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTearDown(tGenie *ptGenie);
/* _ztGenieOrder: chooses which cameras are open and which slot each host
 * camera number uses.  atOrder holds eight tCamInfo entries; entry j wants
 * slot j open when bUse is non-zero (its szMAC must then equal the
 * record's atCamInfo[j].szMAC exactly, '-' separators included) and maps
 * host camera number j to slot iSlot (0..7, not used by another wanted
 * entry).  Under the record's lock it stops a live acquisition, waits out
 * every pending frame (each up to twice its object's timeout), checks the
 * table, closes the slots no longer wanted, opens the wanted ones that are
 * closed (loading "C:/Genie.ccf"), and only then writes all of aiCamMap.
 * An object without lObjMagic GENIE_ACQ_OBJ_MAGIC counts as abandoned: its
 * live run or pending frame is dropped without a callback.  Always returns
 * 0 and has no status word: the host sees the outcome in aiCamMap and the
 * atCamDev[s].bOpen flags (a refused table changes neither, though the
 * live run has been stopped and pending frames waited out).  Works also on
 * a record after teardown. */
FENNICK_EXPORT int32_t FENNICK_CDECL _ztGenieOrder(tGenie *ptGenie, const tCamInfo *atOrder);
/* ztGenieAcquire: takes one frame from ptObj's camera into ptObj's image.
 * It waits out the camera's previous frame (up to twice ptObj's timeout),
 * takes the camera's lock (up to 1 s), stops a live acquisition on that
 * camera, programs the camera from ptObj's settings, and starts a one-frame
 * transfer; with bWait non-zero it then waits for the frame: for the
 * transfer, then for the done event, each up to dTimeout.  lUserVal comes
 * back with ptObj in the completion callback.
 * Result: 0 on success; -1 on failure; without bWait also the non-zero
 * camera-library status of the wait for the previous frame, the new frame
 * started all the same.  Status: GENIE_STATUS_NOT_SET_UP (record null or
 * not set up), GENIE_STATUS_NO_SLOT (the host camera number maps to no open
 * slot), GENIE_STATUS_TIMEOUT (the camera's lock not had in 1 s, the camera
 * library's wait timed out, result -1, or the done event did not come in
 * time, result 0; the frame is then completed by force on this thread),
 * GENIE_STATUS_IN_CALLBACK (called from inside the completion callback).
 * Every acquisition that reached its start is completed exactly once, also
 * when the start failed (its status printed, result -1).
 * GENIE_STATUS_TORN_DOWN (ztGenieTearDown ran meanwhile: nothing started,
 * or the wait woken; the frame is dropped, result -1).
 * ptObj, its records and its image memory must stay valid until its
 * completion callback has been called and this call has returned: once a
 * single frame has been completed the library forgets its object, and a
 * frame that lands after the completion is dropped, never copied into it.
 * lError of the record is set to -1 when a feature write or a frame copy
 * fails, and never cleared by the library. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquire(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus,
                                                    tGenie *ptGenie);
/* ztGenieWaitAcquire: waits for whatever frame is pending on ptObj's
 * camera, whichever object started it, with ptObj's timeout: for the
 * transfer, then for the done event, each up to dTimeout.  lUnused1 and
 * lUnused2 are not read.  A null ptObj returns 0 at once.
 * Result 0 or -1.  Status: GENIE_STATUS_NOT_SET_UP, GENIE_STATUS_NO_SLOT,
 * GENIE_STATUS_LIVE (ptObj is the running live acquisition's object, which
 * is never waited for), GENIE_STATUS_TIMEOUT (the camera library's wait
 * timed out, result -1, or the done event did not come, result 0; the
 * frame is completed by force on this thread), GENIE_STATUS_IN_CALLBACK,
 * GENIE_STATUS_TORN_DOWN (woken by ztGenieTearDown, result -1; the frame
 * is dropped).
 * Another camera-library failure of the wait is printed and gives -1 with
 * status 0; the frame then stays pending.  With nothing pending it returns
 * 0 once a transfer still running has ended (up to dTimeout). */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieWaitAcquire(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2,
                                                        int32_t *piStatus, tGenie *ptGenie);
/* ztGenieAcquireStatus: tells whether ptObj's camera is busy, without
 * waiting for it.  *piState: GENIE_STATE_LIVE when ptObj is the running
 * live acquisition's object, GENIE_STATE_PENDING when a frame is pending on
 * its camera (whichever object started it, also while its completion
 * callback runs), GENIE_STATE_IDLE otherwise; written only with result 0.
 * *piError: 0, or GENIE_STATUS_NO_SLOT_TRIGGER (1) with result -1 when the
 * record is null or not set up or the camera maps to no open slot.  Blocks
 * only while set-up, teardown, a live start or stop or the camera order
 * holds the record.  Works from inside the completion callback. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError,
                                                          tGenie *ptGenie);
/* ztGenieLiveAcquire: starts (bStart non-zero) or stops the one live
 * acquisition of the record.  While it runs, every frame of ptObj's camera
 * is copied into ptObj's image and raises bLiveFrame of its tLiveState; the
 * frame rate is capped at tLiveView.iLiveMaxRate hertz.  The completion
 * callback is called once, for the first frame, or by the stop when none
 * landed.  A start waits for a transfer still running (up to dTimeout) and
 * returns its non-zero camera-library status, if any, with the live run
 * started all the same.  A stop ends the running live acquisition whatever
 * camera ptObj names (ptObj only has to map to an open slot): it waits for
 * the transfer and for a frame, each up to the live object's timeout, then
 * 60 ms; with nothing running it prints a line and returns 0.  Start and
 * stop hold the record's lock (up to 1 s to get it), so the other exports
 * wait meanwhile.
 * Result 0 or -1 (and the start's case above).  Status:
 * GENIE_STATUS_NOT_SET_UP, GENIE_STATUS_NO_SLOT, GENIE_STATUS_TIMEOUT (a
 * lock not had in 1 s; at a stop, no frame ever landed, result 0, or the
 * camera library's wait timed out, result -1), GENIE_STATUS_LIVE (a start
 * while a live acquisition runs), GENIE_STATUS_IN_CALLBACK,
 * GENIE_STATUS_TORN_DOWN (a start while ztGenieTearDown runs, or a stop
 * woken by it, result -1).  A single frame on the live camera
 * (ztGenieAcquire) stops the live run first.  The live object must stay
 * valid until the stop (or teardown) has returned. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal,
                                                        int32_t *piStatus, tGenie *ptGenie);
/* ztGenieTriggerAsyncAcquire: fires, by software, the frame that
 * ztGenieAcquire started on ptObj's camera with tCamSettings.bTrigger
 * non-zero (such a frame waits for the camera's trigger).  Note the order
 * of the arguments: the record second, the status word last.  The frame
 * completes as any other, through the completion callback on the camera
 * library's thread, possibly before this returns; ztGenieWaitAcquire waits
 * for it.  Blocks for two transfer waits, each up to ptObj's timeout.
 * One trigger fires one frame: of the triggers that come for a pending
 * frame, only the first after ztGenieAcquire has started its transfer
 * fires it; the others answer at once, touching no transfer.
 * Result: -1 with status GENIE_STATUS_NO_SLOT_TRIGGER (1) for a record null
 * or not set up; 0 in every other case.  Status: GENIE_STATUS_NO_SLOT_TRIGGER
 * (no open slot), GENIE_STATUS_TRIGGER_REFUSED (the camera runs live, no
 * frame is pending on it, or its trigger is not enabled),
 * GENIE_STATUS_TRIGGER_NOT_ARMED (the pending frame was fired by another
 * trigger already, its start has not yet started its transfer, or it is
 * being completed by force), GENIE_STATUS_IN_CALLBACK (from inside the
 * completion callback while a writer holds the record or the camera),
 * GENIE_STATUS_TORN_DOWN (ztGenieTearDown runs), 0 otherwise, also when a
 * camera-library call failed (printed).  Works from inside the completion
 * callback. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTriggerAsyncAcquire(tAcqObject *ptObj, tGenie *ptGenie, int32_t *piStatus);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_H */
