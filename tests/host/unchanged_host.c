/* A host that knows nothing of the simulator: plain C against the public
 * header, no control call.  It checks what such a host gets from whatever
 * camera library lies beside it: the cameras it is told to expect, in slot
 * order with their sizes, a frame from each open camera that arrives while
 * it waits, and a frame waiting for a trigger that never comes timing out
 * after its real time-out.
 *
 * Usage: unchanged_host MAC/WIDTHxHEIGHT[/closed] ...   (slot order)
 *        unchanged_host --no-cameras                    (set-up must find none)
 * Exit status 0 when everything was as expected, 1 otherwise (the first
 * difference is printed). */
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "fennick.h"
#include "grab_platform.h"

#define HOST_POISON 0xA5
#define HOST_TIMEOUT_S 2.0        /* waits for frames that come */
#define HOST_SHORT_TIMEOUT_S 0.25 /* the wait that has to run out */
#define HOST_TIMEOUT_SLACK 0.8    /* a time-out may end this much early by the host's clock */
#define HOST_CAMERA_TEXT_SIZE 64
#define HOST_CLOSED_MARK "/closed"
#define HOST_EXPOSURE_MS 16.384 /* what set-up tells the camera, so nothing is reprogrammed */

static atomic_int s_iCompletions;

static void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  (void)lUserVal;
  atomic_fetch_add(&s_iCompletions, 1);
}

static int Fail(const char *szWhat, int iSlot) {
  printf("unchanged host: slot %d: %s\n", iSlot, szWhat);
  return 1;
}

/* The acquisition object of one camera, with an image of its size. */
typedef struct tHostCamera {
  tAcqObject tObj;
  tCamSettings tSettings;
  tImageDesc tImage;
  uint8_t *pPixels;
  size_t ulBytes;
} tHostCamera;

static int Prepare(tHostCamera *ptCam, int iSlot, const tCamInfo *ptInfo) {
  memset(ptCam, 0, sizeof(*ptCam));
  ptCam->ulBytes = (size_t)ptInfo->iWidth * (size_t)ptInfo->iHeight;
  ptCam->pPixels = (uint8_t *)malloc(ptCam->ulBytes);
  if (ptCam->pPixels == NULL) return -1;
  ptCam->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptCam->tObj.ptSettings = &ptCam->tSettings;
  ptCam->tObj.ptImage = &ptCam->tImage;
  ptCam->tSettings.nHostCam = (int16_t)iSlot;
  ptCam->tSettings.dTimeout = HOST_TIMEOUT_S;
  ptCam->tSettings.dExposure = HOST_EXPOSURE_MS;
  ptCam->tSettings.dGain = 1.0;
  ptCam->tImage.pPixels = ptCam->pPixels;
  ptCam->tImage.iRowLen = ptInfo->iWidth;
  ptCam->tImage.iRows = ptInfo->iHeight;
  ptCam->tImage.iPitch = ptInfo->iWidth;
  return 0;
}

/* A waited frame arrives: result 0, status 0, one completion, and the
 * image is no longer what the host filled it with. */
static int CheckFrameArrives(tGenie *ptGenie, tHostCamera *ptCam, int iSlot) {
  memset(ptCam->pPixels, HOST_POISON, ptCam->ulBytes);
  const int iBefore = atomic_load(&s_iCompletions);
  int32_t iStatus = -1;
  const int32_t iResult = ztGenieAcquire(&ptCam->tObj, 1, iSlot, &iStatus, ptGenie);
  if (iResult != 0 || iStatus != GENIE_STATUS_OK) return Fail("a waited frame did not arrive", iSlot);
  if (atomic_load(&s_iCompletions) != iBefore + 1) return Fail("not exactly one completion", iSlot);
  size_t ulChanged = 0;
  for (size_t i = 0; i < ptCam->ulBytes; ++i) ulChanged += ptCam->pPixels[i] != HOST_POISON;
  if (ulChanged < ptCam->ulBytes / 2) return Fail("the image was not filled", iSlot);
  printf("unchanged host: slot %d: a frame arrived\n", iSlot);
  return 0;
}

/* A frame that waits for a trigger nobody fires times out, after the
 * object's timeout, with the camera library's time-out and one completion. */
static int CheckTimeoutIsReal(tGenie *ptGenie, tHostCamera *ptCam, int iSlot) {
  ptCam->tSettings.bTrigger = 1;
  ptCam->tSettings.dTimeout = HOST_SHORT_TIMEOUT_S;
  const int iBefore = atomic_load(&s_iCompletions);
  int32_t iStatus = 0;
  const double dStart = GrabSeconds();
  const int32_t iResult = ztGenieAcquire(&ptCam->tObj, 1, iSlot, &iStatus, ptGenie);
  const double dElapsed = GrabSeconds() - dStart;
  if (iResult != -1 || iStatus != GENIE_STATUS_TIMEOUT) return Fail("an untriggered frame did not time out", iSlot);
  if (dElapsed < HOST_SHORT_TIMEOUT_S * HOST_TIMEOUT_SLACK) return Fail("the time-out came too early", iSlot);
  if (atomic_load(&s_iCompletions) != iBefore + 1) return Fail("not exactly one completion for the time-out", iSlot);
  printf("unchanged host: slot %d: an untriggered frame timed out after %.2f s\n", iSlot, dElapsed);
  return 0;
}

static int CheckCamera(tGenie *ptGenie, int iSlot, const char *szExpected, tHostCamera *ptCam) {
  const tCamInfo *ptInfo = &ptGenie->atCamInfo[iSlot];
  char szSeen[HOST_CAMERA_TEXT_SIZE];
  snprintf(szSeen, sizeof(szSeen), "%s/%dx%d%s", ptInfo->szMAC, (int)ptInfo->iWidth, (int)ptInfo->iHeight,
           ptInfo->bUse ? "" : HOST_CLOSED_MARK);
  if (strcmp(szSeen, szExpected) != 0) {
    printf("unchanged host: slot %d: found %s, expected %s\n", iSlot, szSeen, szExpected);
    return 1;
  }
  if (Prepare(ptCam, iSlot, ptInfo) != 0) return Fail("no memory", iSlot);
  if (!ptInfo->bUse) {
    int32_t iStatus = 0;
    if (ztGenieAcquire(&ptCam->tObj, 1, iSlot, &iStatus, ptGenie) != -1 || iStatus != GENIE_STATUS_NO_SLOT) {
      return Fail("a camera that could not be opened was not refused", iSlot);
    }
    return 0;
  }
  const int iFailed = CheckFrameArrives(ptGenie, ptCam, iSlot);
  return iFailed || iSlot != 0 ? iFailed : CheckTimeoutIsReal(ptGenie, ptCam, iSlot);
}

int main(int argc, char **argv) {
  static tGenie tGenieRecord;
  /* The library keeps the object of each camera's last acquisition until
   * teardown (a timed-out frame may still land in it), so they live as
   * long as the record. */
  static tHostCamera atCams[GENIE_MAX_CAMS];
  tGenieRecord.pfnAcqDone = OnDone;
  const int bNoCameras = argc == 2 && strcmp(argv[1], "--no-cameras") == 0;
  int32_t iWidth = 0, iHeight = 0;
  const int32_t iSetup = ztGenieSetup(0, &iWidth, &iHeight, &tGenieRecord);
  int iFailed = 0;
  if (bNoCameras) {
    iFailed = iSetup != -1 || tGenieRecord.iNumCams != 0;
    printf("unchanged host: set-up answered %d with %d cameras%s\n", (int)iSetup, (int)tGenieRecord.iNumCams,
           iFailed ? ", expected -1 with none" : ", as expected");
  } else if (iSetup != 0 || tGenieRecord.iNumCams != argc - 1) {
    printf("unchanged host: set-up answered %d with %d cameras, expected 0 with %d\n", (int)iSetup,
           (int)tGenieRecord.iNumCams, argc - 1);
    iFailed = 1;
  } else {
    for (int s = 0; s < tGenieRecord.iNumCams && !iFailed; ++s) {
      iFailed = CheckCamera(&tGenieRecord, s, argv[s + 1], &atCams[s]);
    }
  }
  ztGenieTearDown(&tGenieRecord);
  for (int s = 0; s < GENIE_MAX_CAMS; ++s) free(atCams[s].pPixels);
  return iFailed ? 1 : 0;
}
