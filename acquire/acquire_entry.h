/* The bodies of the five acquisition exports.  exports/entry_points.cpp
 * defines the exports themselves, each as a call of one of these with the
 * same arguments; what each does for the host is described at its export in
 * include/fennick.h. */
#ifndef FENNICK_ACQUIRE_ACQUIRE_ENTRY_H
#define FENNICK_ACQUIRE_ACQUIRE_ENTRY_H

#include <stdint.h>

#include "fennick.h"

/* ztGenieAcquire (acquire/single_frame.cpp). */
int32_t AcquireSingleFrame(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie);

/* ztGenieWaitAcquire (acquire/frame_wait.cpp). */
int32_t WaitForFrame(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2, int32_t *piStatus, tGenie *ptGenie);

/* ztGenieAcquireStatus (acquire/acquire_status.cpp). */
int32_t ReadAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie);

/* ztGenieLiveAcquire (acquire/live.cpp). */
int32_t RunLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie);

/* ztGenieTriggerAsyncAcquire (acquire/trigger.cpp). */
int32_t FireTrigger(tAcqObject *ptObj, tGenie *ptGenie, int32_t *piStatus);

#endif
