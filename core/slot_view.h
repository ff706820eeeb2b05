/* A camera slot as one record of pointers: the per-camera table's entry and
 * the context record's device, camera-info and server entries of one slot,
 * found once per export from a host camera number or a slot number.  The
 * view points into the tables; it owns nothing and changes no layout.
 *
 * Every slot number that comes from memory the host can write (the camera
 * map, the live camera, an order table) is checked by SlotInRange before it
 * becomes an index; a view exists only for a slot in range. */
#ifndef FENNICK_CORE_SLOT_VIEW_H
#define FENNICK_CORE_SLOT_VIEW_H

#include <stdint.h>

#include "genie.h"

typedef struct tSlotView {
  tGenie *ptGenie;         /* the record the slot belongs to */
  int32_t iSlot;           /* the slot number, 0..7 */
  tGenieAcqEntry *ptEntry; /* tGenieAcq[iSlot] */
  tCamDev *ptDev;          /* ptGenie->atCamDev[iSlot] */
  tCamInfo *ptInfo;        /* ptGenie->atCamInfo[iSlot] */
  uint32_t *phServer;      /* ptGenie->ahServer[iSlot] */
} tSlotView;

/* True for a slot number the tables have an entry for. */
inline bool SlotInRange(int32_t iSlot) { return iSlot >= 0 && iSlot < GENIE_MAX_CAMS; }

/* The view of a slot the caller knows is in range (a loop over the slots). */
tSlotView SlotAt(tGenie *ptGenie, int32_t iSlot);

/* The view of a slot number read from the record or from the host: false,
 * with *ptView untouched, when it is out of range. */
bool ViewSlot(tGenie *ptGenie, int32_t iSlot, tSlotView *ptView);

/* The view of the slot that the object's host camera number maps to: false
 * for a null object or settings pointer, a host number outside 0..7, or a
 * map element outside 0..7.  The caller holds a read hold or the write lock
 * of the record.  It does not look at bOpen. */
bool ViewHostCam(tGenie *ptGenie, const tAcqObject *ptObj, tSlotView *ptView);

/* As ViewHostCam, but false also when the slot's device is not open. */
bool ViewOpenSlot(tGenie *ptGenie, const tAcqObject *ptObj, tSlotView *ptView);

/* True when the slot is the running live acquisition's. */
bool IsLiveSlot(const tSlotView *ptSlot);

#endif
