/* Compile-time checks of the byte layouts that a 32-bit host relies on.
 * A 64-bit build keeps the field order with wider pointers and checks only
 * what does not depend on the pointer width. */
#include <stddef.h>

#include "genie.h"

// Nothing here runs: a record whose size or field position differs from the number written down
// stops the build, and the string names the record. The element sizes checked first, outside the
// #if, are the strides from which the 32-bit offsets of the tGenie arrays follow.
static_assert(sizeof(double) == 8 && sizeof(int16_t) == 2, "IEEE doubles and 16-bit numbers");
static_assert(sizeof(tCamInfo) == 36, "tCamInfo");
static_assert(offsetof(tCamInfo, iSlot) == 20 && offsetof(tCamInfo, iWidth) == 24 &&
                  offsetof(tCamInfo, iHeight) == 28 && offsetof(tCamInfo, bUse) == 32,
              "tCamInfo fields");
// Two 4-byte handles at 32 and 36 end the record at 40, so they must stay 32 bits wide in a 64-bit
// build too.
static_assert(sizeof(tCamDev) == 40, "tCamDev");
static_assert(offsetof(tCamDev, dExposureSent) == 8 && offsetof(tCamDev, dGainSent) == 16 &&
                  offsetof(tCamDev, dBlackSent) == 24 && offsetof(tCamDev, hXfer) == 32 &&
                  offsetof(tCamDev, hAcqDevice) == 36,
              "tCamDev fields");
// These fields lie before the first pointer, ptLiveObj, so their offsets hold for either pointer
// width.
static_assert(offsetof(tGenie, lRWState) == 4 && offsetof(tGenie, iNumCams) == 8 && offsetof(tGenie, bLive) == 16,
              "tGenie head");

#if UINTPTR_MAX == 0xFFFFFFFFu
// The last array closes the record: atCamDev starts at 400, and 8 entries of 40 bytes end at 720.
static_assert(sizeof(tGenie) == 720, "tGenie");
// Array lengths show in the gaps: atCamInfo runs from 76 to 364, which is 288 bytes or 8 entries
// of 36. Growing an entry or adding one moves every later field.
static_assert(offsetof(tGenie, ptLiveObj) == 20 && offsetof(tGenie, iLiveCam) == 24 &&
                  offsetof(tGenie, pfnAcqDone) == 28 && offsetof(tGenie, lLiveParam) == 32 &&
                  offsetof(tGenie, lError) == 36 && offsetof(tGenie, aiCamMap) == 40 &&
                  offsetof(tGenie, hSysServer) == 72 && offsetof(tGenie, atCamInfo) == 76 &&
                  offsetof(tGenie, ahServer) == 364 && offsetof(tGenie, lBufFormat) == 396 &&
                  offsetof(tGenie, atCamDev) == 400,
              "tGenie fields");
static_assert(offsetof(tAcqObject, ptSettings) == 12 && offsetof(tAcqObject, ptImage) == 16, "tAcqObject");
// TimeoutMs reads dTimeout through ptSettings, so a shift in either offset would turn other bytes
// into a wait time.
static_assert(offsetof(tCamSettings, nHostCam) == 8 && offsetof(tCamSettings, dTimeout) == 16 &&
                  offsetof(tCamSettings, bTrigger) == 28 && offsetof(tCamSettings, dExposure) == 80 &&
                  offsetof(tCamSettings, dGain) == 88 && offsetof(tCamSettings, dBlack) == 96 &&
                  offsetof(tCamSettings, ptLiveView) == 400,
              "tCamSettings");
static_assert(offsetof(tLiveView, ptLiveState) == 160 && offsetof(tLiveView, iLiveMaxRate) == 684, "tLiveView");
static_assert(offsetof(tLiveState, lLiveParam) == 1408 && offsetof(tLiveState, bLiveFrame) == 1476, "tLiveState");
static_assert(offsetof(tImageDesc, pPixels) == 28 && offsetof(tImageDesc, iRowLen) == 36 &&
                  offsetof(tImageDesc, iRows) == 40 && offsetof(tImageDesc, iPitch) == 44 &&
                  offsetof(tImageDesc, iFirstRow) == 60,
              "tImageDesc");
#endif
