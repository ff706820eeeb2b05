/* The library's eight exports, in the order of the public header.  Each is
 * a thin extern "C" function that hands its arguments, in the same order,
 * to the subsystem that does the work; FENNICK_EXPORT exports them from the
 * library and the calling convention is the header's. */
#include "acquire_entry.h"
#include "fennick.h"
#include "setup_entry.h"

extern "C" {

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieSetup(int32_t lUnused, int32_t *piWidth, int32_t *piHeight,
                                                  tGenie *ptGenie) {
  return SetupRecord(lUnused, piWidth, piHeight, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTearDown(tGenie *ptGenie) { return TearDownRecord(ptGenie); }

FENNICK_EXPORT int32_t FENNICK_CDECL _ztGenieOrder(tGenie *ptGenie, const tCamInfo *atOrder) {
  return OrderCameras(ptGenie, atOrder);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquire(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal,
                                                    int32_t *piStatus, tGenie *ptGenie) {
  return AcquireSingleFrame(ptObj, bWait, lUserVal, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieWaitAcquire(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2,
                                                        int32_t *piStatus, tGenie *ptGenie) {
  return WaitForFrame(ptObj, lUnused1, lUnused2, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError,
                                                          tGenie *ptGenie) {
  return ReadAcquireStatus(ptObj, piState, piError, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal,
                                                        int32_t *piStatus, tGenie *ptGenie) {
  return RunLiveAcquire(ptObj, bStart, lUserVal, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTriggerAsyncAcquire(tAcqObject *ptObj, tGenie *ptGenie,
                                                                int32_t *piStatus) {
  return FireTrigger(ptObj, ptGenie, piStatus);
}

}  // extern "C"
