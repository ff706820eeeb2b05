/* The library's view of its shared state: the context record and host
 * records of the public header, and the process-wide per-camera table
 * tGenieAcq with its entries (core/slot.h).  The byte layouts a 32-bit host
 * relies on are checked at compile time in core/layout_checks.cpp; the
 * per-camera table is the library's own and has no layout to keep.
 */
#ifndef FENNICK_CORE_GENIE_H
#define FENNICK_CORE_GENIE_H

#include <stdint.h>

#include "fennick.h"
#include "slot.h"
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

/* The per-camera table tGenieAcq and its entries: core/slot.h. */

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
