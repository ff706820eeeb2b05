/* A host whose completion function faults on purpose, on the camera
 * library's thread inside Fennick's frame delivery: what a crash from a
 * site looks like.  Run under wine, wine's debugger prints the backtrace,
 * which names Fennick's functions and source lines only when it can read
 * the DLL's debug information. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fennick.h"

#define CRASH_TIMEOUT_S 2.0
#define CRASH_EXPOSURE_MS 16.384 /* what set-up tells the camera */
#define CRASH_GAIN 1.0

static void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal) {
  /* The pointer itself is volatile: an optimiser that sees a store through
   * a pointer known to be null may replace it with a trap of its own, and
   * drop the function's unwind information with the rest of its body, so
   * that the debugger's backtrace would end in this function. */
  volatile int32_t *volatile plNowhere = (volatile int32_t *)0;
  (void)ptObj;
  (void)lUserVal;
  *plNowhere = 1;
}

int main(void) {
  static tGenie tGenieRecord;
  static tAcqObject tObj;
  static tCamSettings tSettings;
  static tImageDesc tImage;
  int32_t iWidth = 0, iHeight = 0, iStatus = 0;
  tGenieRecord.pfnAcqDone = OnDone;
  if (ztGenieSetup(0, &iWidth, &iHeight, &tGenieRecord) != 0) return EXIT_FAILURE;
  tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  tObj.ptSettings = &tSettings;
  tObj.ptImage = &tImage;
  tSettings.dTimeout = CRASH_TIMEOUT_S;
  tSettings.dExposure = CRASH_EXPOSURE_MS;
  tSettings.dGain = CRASH_GAIN;
  tImage.iRowLen = tGenieRecord.atCamInfo[0].iWidth;
  tImage.iRows = tGenieRecord.atCamInfo[0].iHeight;
  tImage.iPitch = tImage.iRowLen;
  tImage.pPixels = malloc((size_t)tImage.iRowLen * (size_t)tImage.iRows);
  if (tImage.pPixels == NULL) return EXIT_FAILURE;
  ztGenieAcquire(&tObj, 1, 0, &iStatus, &tGenieRecord);
  puts("the completion function returned");
  return EXIT_SUCCESS;
}
