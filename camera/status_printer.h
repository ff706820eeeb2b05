/* The one routine through which every reported camera-library status is
 * printed, so the text of that report lives in one place. */
#ifndef FENNICK_CAMERA_STATUS_PRINTER_H
#define FENNICK_CAMERA_STATUS_PRINTER_H

#include "corapi_trace.h"

/* Asks the camera library for the four texts of a status and prints them as
 * one report, then flushes standard output.  The caller decides what the
 * failure means. */
void PrintCorStatus(CORSTATUS ulStatus);

/* True when the call whose status this is failed, after printing that
 * status; false, printing nothing, for 0. */
inline bool PrintIfFailed(CORSTATUS ulStatus) {
  if (ulStatus == 0) return false;
  PrintCorStatus(ulStatus);
  return true;
}

/* True when a camera-library status is its time-out (lowest byte 0x62). */
inline bool IsCorTimeout(CORSTATUS ulStatus) { return (ulStatus & 0xFFu) == COR_STATUS_TIMEOUT_BYTE; }

#endif
