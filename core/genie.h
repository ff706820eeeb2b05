/* The library's view of its shared state: the context record and host
 * records of the public header, and the process-wide per-camera table
 * tGenieAcq with its entries.  The byte layouts a 32-bit host relies on are
 * checked at compile time in core/layout_checks.cpp.
 */
#ifndef FENNICK_CORE_GENIE_H
#define FENNICK_CORE_GENIE_H

#include <stdint.h>

#include "fennick.h"
#include "win32_services.h"

/* Values set-up gives the tables before it talks to the camera library. */
#define GENIE_EMPTY_SLOT (-1)
#define GENIE_EMPTY_WIDTH 640
#define GENIE_EMPTY_HEIGHT 480
#define GENIE_EXPOSURE_UNKNOWN (-1.0)   /* forces exposure and frame rate at the next programming */
#define GENIE_EXPOSURE_AFTER_SETUP 16.384
#define GENIE_GAIN_AFTER_SETUP 1.0
#define GENIE_BLACK_AFTER_SETUP 0.0
#define GENIE_CONFIG_FILE "C:/Genie.ccf"
#define GENIE_MAC_READ_SIZE 18u          /* bytes of "MACAddress" read into szMAC */
#define GENIE_MS_PER_SECOND 1000.0
#define GENIE_US_PER_MS 1000.0

/* One entry per camera slot, owned by the library for the whole process. */
typedef struct tGenieAcqEntry {
  tGenie *ptGenie;       /* record that was set up last */
  int32_t lRWState;      /* per-camera lock word */
  int32_t lDoneLock;     /* completion lock word, taken only by _AcqFinished */
  tAcqObject *ptAcqObj;  /* object whose frame the slot is acquiring */
  int32_t lUserVal;      /* user value handed back with ptAcqObj */
  int32_t bPending;      /* 1 from the start of a frame until its completion */
  int32_t bTrigEnabled;  /* value last written to "TriggerEnable" */
  uint32_t hBuffer;      /* the slot's frame buffer */
  HANDLE hDoneEvent;     /* manual-reset event, set when a frame has landed */
  int32_t lTrigArm;      /* whether the pending frame waits for its trigger (acquire/pending_frame.h) */
  int32_t bTornDown;     /* 1 from the start of a teardown of the slot until the next set-up or open */
  int32_t lCallbacksIn;  /* frame callbacks running on the slot, which teardown waits out */
  int32_t bTrigUnknown;  /* 1 after set-up, until "TriggerEnable" has been written to the camera */
} tGenieAcqEntry;

extern tGenieAcqEntry tGenieAcq[GENIE_MAX_CAMS];

/* Converts a double to a 32-bit integer by truncation toward zero.  Values
 * beyond the 32-bit range saturate and NaN gives 0, where a bare cast would
 * be undefined behaviour. */
int32_t TruncToInt32(double dValue);

/* The wait time of an object: dTimeout * 1000.0 truncated toward zero to a
 * 32-bit number of milliseconds.  A negative time-out is not refused: it
 * passes through as its 32-bit pattern, as the camera library and the
 * kernel have always received it from us.  Kept on purpose, because hosts
 * rely on it: -0.001 s, for one, becomes 0xFFFFFFFF, the endless wait. */
uint32_t TimeoutMs(const tAcqObject *ptObj);

/* Stores a value into a host status word; a null pointer is not written. */
inline void SetStatus(int32_t *piStatus, int32_t lValue) {
  if (piStatus != nullptr) *piStatus = lValue;
}

#endif
