/* A host program as a customer writes one, built outside Fennick's tree
 * against an installed prefix: it sets up simulated cameras through the
 * simulator's control header, takes one frame from each camera into its own
 * image memory, checks every pixel against the picture the simulator
 * drew and that the completion function ran once with the right value, and
 * tears down with nothing of the camera library left open.
 *
 * It uses only the installed public header, the simulator's control header
 * and stdio, so that the same file builds with gcc, mingw-w64 and with
 * clang-cl on mingw-w64's C headers (whose other headers do not all parse
 * as MSVC).  Its memory is static for the same reason: no malloc.  Exit
 * status 0 when all of it held. */
#include <stdio.h>

#include "corsim.h"
#include "fennick.h"

#define HOST_CAMERAS 3          /* cameras the simulator offers */
#define HOST_TIMEOUT_S 2.0      /* dTimeout of every acquisition */
#define HOST_EXPOSURE_MS 10.0
#define HOST_GAIN 1.0
#define HOST_USER_VALUE_BASE 700 /* user value of host camera i is this + i */
#define HOST_MAC_LAST_BYTE 15   /* offset of the last two hex digits in "00:11:22:33:44:0X" */
#define HOST_HEX 16
#define HOST_DECIMAL 10
#define HOST_MAX_WIDTH 640
#define HOST_MAX_HEIGHT 480

/* Sizes of the simulated cameras, all different, so that a row length or
 * pitch taken from the wrong camera shows in the pixels. */
static const unsigned int auHostWidth[HOST_CAMERAS] = {640, 320, 96};
static const unsigned int auHostHeight[HOST_CAMERAS] = {480, 240, 64};

/* Completions seen for each host camera, and the user value of the last. */
static int aiDone[HOST_CAMERAS];
static int32_t alDoneValue[HOST_CAMERAS];

/* The host's records, zero-filled as statics are. */
static tGenie tHostGenie;
static tAcqObject atObj[HOST_CAMERAS];
static tCamSettings atSettings[HOST_CAMERAS];
static tImageDesc atImage[HOST_CAMERAS];
static tLiveView atView[HOST_CAMERAS];
static tLiveState atState[HOST_CAMERAS];
static uint8_t abPixels[HOST_MAX_WIDTH * HOST_MAX_HEIGHT];
static uint8_t abExpected[HOST_MAX_WIDTH];

/* The value of the hex digits at szText (no library: see above). */
static uint32_t ParseHex(const char *szText) {
  uint32_t ulValue = 0;
  for (; *szText != '\0'; ++szText) {
    char c = *szText;
    if (c >= '0' && c <= '9') ulValue = ulValue * HOST_HEX + (uint32_t)(c - '0');
    else if (c >= 'a' && c <= 'f') ulValue = ulValue * HOST_HEX + (uint32_t)(c - 'a' + HOST_DECIMAL);
    else if (c >= 'A' && c <= 'F') ulValue = ulValue * HOST_HEX + (uint32_t)(c - 'A' + HOST_DECIMAL);
    else break;
  }
  return ulValue;
}

static void FENNICK_CDECL OnAcqDone(tAcqObject *ptObj, int32_t lUserVal) {
  int iCam = (int)(lUserVal - HOST_USER_VALUE_BASE);
  (void)ptObj;
  if (iCam >= 0 && iCam < HOST_CAMERAS) {
    ++aiDone[iCam];
    alDoneValue[iCam] = lUserVal;
  }
}

static int Fail(const char *szWhat) {
  printf("consumer: FAILED: %s\n", szWhat);
  fflush(stdout);
  return 1;
}

static int SetUpCameras(void) {
  CorSimCameraConfig atConfig[HOST_CAMERAS];
  uint32_t i;
  if (CorSimReset() != 0) return Fail("CorSimReset");
  for (i = 0; i < HOST_CAMERAS; ++i) {
    CorSimDefaultCamera(i, &atConfig[i]);
    atConfig[i].ulWidth = auHostWidth[i];
    atConfig[i].ulHeight = auHostHeight[i];
  }
  if (CorSimSetCameras(HOST_CAMERAS, atConfig) != 0) return Fail("CorSimSetCameras");
  if (CorSimSetMode(CORSIM_MODE_TIMED) != 0) return Fail("CorSimSetMode");
  return 0;
}

/* One frame on host camera iHostCam, checked pixel by pixel. */
static int TakeFrame(tGenie *ptGenie, int iHostCam) {
  tAcqObject *ptObj = &atObj[iHostCam];
  tCamSettings *ptSettings = &atSettings[iHostCam];
  tImageDesc *ptImage = &atImage[iHostCam];
  const tCamInfo *ptInfo;
  int32_t iSlot, iStatus = -1, iResult, iRow, iByte;
  uint32_t iSimCam, ulFrame;

  iSlot = ptGenie->aiCamMap[iHostCam];
  if (iSlot < 0 || iSlot >= GENIE_MAX_CAMS) return Fail("host camera maps to no slot");
  ptInfo = &ptGenie->atCamInfo[iSlot];
  iSimCam = ParseHex(ptInfo->szMAC + HOST_MAC_LAST_BYTE);
  if (iSimCam >= HOST_CAMERAS || (uint32_t)ptInfo->iWidth != auHostWidth[iSimCam] ||
      (uint32_t)ptInfo->iHeight != auHostHeight[iSimCam])
    return Fail("camera entry does not match the simulated camera");

  ptObj->lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptObj->ptSettings = ptSettings;
  ptObj->ptImage = ptImage;
  ptSettings->nHostCam = (int16_t)iHostCam;
  ptSettings->dTimeout = HOST_TIMEOUT_S;
  ptSettings->dExposure = HOST_EXPOSURE_MS;
  ptSettings->dGain = HOST_GAIN;
  ptSettings->ptLiveView = &atView[iHostCam];
  atView[iHostCam].ptLiveState = &atState[iHostCam];
  ptImage->pPixels = abPixels;
  ptImage->iRowLen = ptInfo->iWidth;
  ptImage->iRows = ptInfo->iHeight;
  ptImage->iPitch = ptInfo->iWidth;

  iResult = ztGenieAcquire(ptObj, 1, HOST_USER_VALUE_BASE + iHostCam, &iStatus, ptGenie);
  if (iResult != 0 || iStatus != 0) {
    printf("consumer: ztGenieAcquire on host camera %d: result %d, status 0x%X\n", iHostCam, (int)iResult,
           (unsigned)iStatus);
    return Fail("frame");
  }
  if (aiDone[iHostCam] != 1 || alDoneValue[iHostCam] != HOST_USER_VALUE_BASE + iHostCam) {
    printf("consumer: host camera %d: %d completions, last user value %d\n", iHostCam, aiDone[iHostCam],
           (int)alDoneValue[iHostCam]);
    return Fail("completion");
  }
  ulFrame = CorSimFramesLanded(iSimCam) - 1;
  for (iRow = 0; iRow < ptInfo->iHeight; ++iRow) {
    CorSimPatternRow(iSimCam, ulFrame, (uint32_t)iRow, abExpected, (uint32_t)ptInfo->iWidth);
    for (iByte = 0; iByte < ptInfo->iWidth; ++iByte) {
      if (abPixels[iRow * ptInfo->iWidth + iByte] != abExpected[iByte]) {
        printf("consumer: host camera %d: byte %d of row %d differs from frame %u of camera %u\n", iHostCam,
               (int)iByte, (int)iRow, (unsigned)ulFrame, (unsigned)iSimCam);
        return Fail("pixels");
      }
    }
  }
  printf("consumer: host camera %d: %dx%d frame from camera %s checked\n", iHostCam, (int)ptInfo->iWidth,
         (int)ptInfo->iHeight, ptInfo->szMAC);
  return 0;
}

int main(void) {
  int32_t iWidth = 0, iHeight = 0;
  CorSimOpenCounts tOpen;
  tGenie *ptGenie = &tHostGenie;
  int iCam, iFailed = 0;

  printf("consumer: Fennick %d.%d.%d (%s)\n", FENNICK_VERSION_MAJOR, FENNICK_VERSION_MINOR, FENNICK_VERSION_PATCH,
         FENNICK_VERSION_STRING);
  if (SetUpCameras() != 0) return 1;

  /* The record is zero-filled, lock word 0, as the library expects. */
  ptGenie->pfnAcqDone = OnAcqDone;
  if (ztGenieSetup(0, &iWidth, &iHeight, ptGenie) != 0 || ptGenie->lMagic != GENIE_MAGIC)
    return Fail("ztGenieSetup");
  if (ptGenie->iNumCams != HOST_CAMERAS) return Fail("ztGenieSetup found the wrong number of cameras");

  for (iCam = 0; iCam < HOST_CAMERAS; ++iCam) iFailed |= TakeFrame(ptGenie, iCam);

  if (ztGenieTearDown(ptGenie) != 0) iFailed |= Fail("ztGenieTearDown");
  if (CorSimGetOpenCounts(&tOpen) != 0 || tOpen.ulDevices != 0 || tOpen.ulBuffers != 0 || tOpen.ulTransfers != 0 ||
      tOpen.ulFeatures != 0)
    iFailed |= Fail("camera-library objects left open after teardown");
  if (iFailed) return 1;
  printf("consumer: %d cameras, %d frames, teardown clean: OK\n", HOST_CAMERAS, HOST_CAMERAS);
  fflush(stdout);
  return 0;
}
