/* Fennick: the public interface a host application includes.
 *
 * The eight exports, all cdecl with a 32-bit signed result, and the records
 * the host shares with the library.  The records have one fixed byte layout
 * for 32-bit hosts (4-byte pointers and handles, IEEE doubles); a build with
 * wider pointers keeps the field order.  Fields the library does not use are
 * the host's and appear here only as padding (abHost...).
 */
#ifndef FENNICK_H
#define FENNICK_H

#include <stdint.h>

#include "fennick_callconv.h"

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

/* State word of ztGenieAcquireStatus. */
#define GENIE_STATE_IDLE 0
#define GENIE_STATE_LIVE 1
#define GENIE_STATE_PENDING 4

typedef struct tLiveState {
  uint8_t abHost0000[1408];
  int32_t lLiveParam;  /* +1408 host value copied into the context record by live start and stop */
  uint8_t abHost1412[64];
  int32_t bLiveFrame;  /* +1476 set to 1 by the library for every landed live frame */
} tLiveState;

typedef struct tLiveView {
  uint8_t abHost000[160];
  tLiveState *ptLiveState; /* +160 */
  uint8_t abHost164[520];
  int32_t iLiveMaxRate;    /* +684 frame-rate cap in hertz while a live acquisition runs */
} tLiveView;

typedef struct tImageDesc {
  uint8_t abHost00[28];
  uint8_t *pPixels;  /* +28 start of the host's image memory */
  uint8_t abHost32[4];
  int32_t iRowLen;   /* +36 bytes copied per row (one byte per pixel) */
  int32_t iRows;     /* +40 rows copied */
  int32_t iPitch;    /* +44 bytes from one destination row to the next */
  uint8_t abHost48[12];
  int32_t iFirstRow; /* +60 destination row of the frame's first row */
} tImageDesc;

typedef struct tCamSettings {
  uint8_t abHost000[8];
  int16_t nHostCam;      /* +8 host camera number, index into aiCamMap */
  uint8_t abHost010[6];
  double dTimeout;       /* +16 seconds; waits last dTimeout * 1000.0 ms, truncated */
  uint8_t abHost024[4];
  int32_t bTrigger;      /* +28 wanted "TriggerEnable" */
  uint8_t abHost032[48];
  double dExposure;      /* +80 milliseconds, bounded in place to 0.1 .. 4000.0 */
  double dGain;          /* +88 factor, bounded in place to -60.0 .. 120.0 */
  double dBlack;         /* +96 camera units, bounded in place to -128.0 .. 127.0 */
  uint8_t abHost104[296];
  tLiveView *ptLiveView; /* +400 */
} tCamSettings;

typedef struct tAcqObject {
  int32_t lObjMagic;        /* +0 GENIE_ACQ_OBJ_MAGIC for a valid object */
  uint8_t abHost04[8];
  tCamSettings *ptSettings; /* +12 */
  tImageDesc *ptImage;      /* +16 destination of the frame */
} tAcqObject;

/* The host's completion function: called once per completed acquisition. */
typedef void(FENNICK_CDECL *tAcqDoneFn)(tAcqObject *ptObj, int32_t lUserVal);

typedef struct tCamInfo {
  char szMAC[20];  /* MAC text with '-' separators; empty for an empty slot */
  int32_t iSlot;   /* the entry's own slot, -1 for an empty slot */
  int32_t iWidth;  /* image width, 640 for an empty slot */
  int32_t iHeight; /* image height, 480 for an empty slot */
  int32_t bUse;    /* 1 when set-up opened the slot */
} tCamInfo;

typedef struct tCamDev {
  int32_t bOpen;        /* 1 while device, frame buffer and transfer exist */
  int32_t lReserved;    /* keeps the doubles on 8-byte boundaries */
  double dExposureSent; /* exposure last programmed, -1.0 forces the next write */
  double dGainSent;     /* gain last programmed */
  double dBlackSent;    /* black level last programmed */
  uint32_t hXfer;       /* camera-library transfer */
  uint32_t hAcqDevice;  /* camera-library acquisition device */
} tCamDev;

/* The context record, allocated by the host with lRWState 0. */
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
  int32_t lBufFormat;                  /* +396 pixel format of every frame buffer */
  tCamDev atCamDev[GENIE_MAX_CAMS];    /* +400 device state of each slot */
} tGenie;

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieSetup(int32_t lUnused, int32_t *piWidth, int32_t *piHeight, tGenie *ptGenie);
/* ztGenieTearDown: after it returns, having had the record's lock (it
 * printed no "GET_WRITE_LOCK" line), no export of another thread is inside
 * the record, no frame is pending, no call of the completion function
 * follows and no camera-library object of the record is open; exports still
 * called are refused as having no open slot until the next set-up or camera
 * order.  If it went on without the lock, because a call held the record
 * for over a second, a call still running may yet complete its frame, and
 * call the completion function, after teardown has returned: a host that
 * frees its objects after teardown lets its own calls return first. */
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTearDown(tGenie *ptGenie);
FENNICK_EXPORT int32_t FENNICK_CDECL _ztGenieOrder(tGenie *ptGenie, const tCamInfo *atOrder);
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquire(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus,
                                                    tGenie *ptGenie);
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieWaitAcquire(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2,
                                                        int32_t *piStatus, tGenie *ptGenie);
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError,
                                                          tGenie *ptGenie);
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal,
                                                        int32_t *piStatus, tGenie *ptGenie);
FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTriggerAsyncAcquire(tAcqObject *ptObj, tGenie *ptGenie, int32_t *piStatus);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_H */
