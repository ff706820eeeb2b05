/* The bodies of the three exports of set-up, teardown and the camera order.
 * exports/entry_points.cpp defines the exports themselves, each as a call
 * of one of these with the same arguments; what each does for the host is
 * described at its export in include/fennick.h. */
#ifndef FENNICK_SETUP_SETUP_ENTRY_H
#define FENNICK_SETUP_SETUP_ENTRY_H

#include <stdint.h>

#include "fennick.h"

/* ztGenieSetup (setup/setup.cpp). */
int32_t SetupRecord(int32_t lUnused, int32_t *piWidth, int32_t *piHeight, tGenie *ptGenie);

/* ztGenieTearDown (setup/teardown.cpp). */
int32_t TearDownRecord(tGenie *ptGenie);

/* _ztGenieOrder (setup/order.cpp). */
int32_t OrderCameras(tGenie *ptGenie, const tCamInfo *atOrder);

#endif
