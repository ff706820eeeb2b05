/* grab: a small host program for Fennick, in plain C against the public
 * header only.  It sets up every camera the camera library offers, takes
 * single frames from each or runs each live for a while, writes the images
 * as PNG (through stb_image_write) or PGM files, and tears down.
 *
 * It is meant to be copied: every step a host takes is here once, with the
 * checks a host should make.  Run it beside the simulator's CorAPI library
 * to try Fennick without cameras (docs/host-guide.md). */
#include <errno.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "fennick.h"
#include "grab_platform.h"

#define GRAB_EXIT_OK 0
#define GRAB_EXIT_FAILED 1
#define GRAB_EXIT_USAGE 2
#define GRAB_DEFAULT_DIR "grab-images"
#define GRAB_PATH_SIZE 1024
#define GRAB_TIMEOUT_S 2.0      /* each wait for a frame */
#define GRAB_EXPOSURE_MS 16.384 /* what set-up tells the camera, so nothing is reprogrammed */
#define GRAB_GAIN 1.0
#define GRAB_LIVE_MAX_RATE_HZ 30
#define GRAB_POLL_MS 5         /* how often the live loop looks at the live-frame flag */
#define GRAB_MAX_FRAMES 100000 /* --frames at most */
#define GRAB_MAX_LIVE_S 3600.0 /* --live at most */
#define GRAB_PGM_MAX_GREY 255
#define GRAB_GREY_CHANNELS 1

enum eGrabFormat { kGrabPng, kGrabPgm };

typedef struct tGrabOptions {
  long lFrames;        /* single frames per camera; 0 with --live alone */
  double dLiveSeconds; /* 0: no live run */
  const char *szDir;
  enum eGrabFormat eFormat;
} tGrabOptions;

/* One camera's acquisition object with the records it points to.  They
 * must stay where they are while the library may use them: until teardown
 * (the library keeps the object of the last acquisition of each camera). */
typedef struct tGrabCamera {
  tAcqObject tObj;
  tCamSettings tSettings;
  tImageDesc tImage;
  tLiveView tView;
  tLiveState tLive;
  uint8_t *pPixels;
  int iBytesPerPixel; /* 2 for a 16-bit camera (GENIE_BUF_FORMAT_MONO16), else 1 */
} tGrabCamera;

/* Completions per camera.  The callback runs on the camera library's
 * thread, or on ours when a wait gives up, so the counts are atomic. */
static atomic_int s_aiCompletions[GENIE_MAX_CAMS];

/* The completion callback: it must not call the exports, only note. */
static void FENNICK_CDECL OnAcquisitionDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  if (lUserVal >= 0 && lUserVal < GENIE_MAX_CAMS) atomic_fetch_add(&s_aiCompletions[lUserVal], 1);
}

static void PrintUsage(FILE *pOut) {
  fputs(
      "Usage: grab [--frames N] [--live SECONDS] [--out DIR] [--format png|pgm]\n"
      "Sets up every camera the camera library offers through Fennick, takes\n"
      "images from each, writes them to DIR and tears down.\n"
      "  --frames N        take N single frames from each camera (default 1)\n"
      "  --live SECONDS    run each camera live for SECONDS and keep its last frame\n"
      "                    (without --frames, no single frames are taken)\n"
      "  --out DIR         where the images go, made if missing (default " GRAB_DEFAULT_DIR
      ")\n"
      "  --format png|pgm  image file format (default png)\n"
      "  --help            this text\n"
      "Files: slot<S>_frame<K>.<format> and slot<S>_live.<format>, 8-bit grey\n"
      "(of a 16-bit camera, the high byte of each pixel).\n"
      "Exit status: 0 when every image was taken and written, 1 after a failure,\n"
      "2 for arguments it cannot use.\n",
      pOut);
}

static int UsageError(const char *szWhat, const char *szArg) {
  fprintf(stderr, "grab: %s%s\n", szWhat, szArg);
  fputs("Try 'grab --help'.\n", stderr);
  return GRAB_EXIT_USAGE;
}

/* Reads the command line into *ptOptions; GRAB_EXIT_OK to go on, another
 * exit status to stop with (the help text counts as a stop with 0). */
static int ParseArguments(int argc, char **argv, tGrabOptions *ptOptions, int *pbStop) {
  int bFramesGiven = 0;
  *pbStop = 0;
  ptOptions->lFrames = 1;
  ptOptions->dLiveSeconds = 0.0;
  ptOptions->szDir = GRAB_DEFAULT_DIR;
  ptOptions->eFormat = kGrabPng;
  for (int i = 1; i < argc; ++i) {
    const char *szArg = argv[i];
    if (strcmp(szArg, "--help") == 0 || strcmp(szArg, "-h") == 0) {
      PrintUsage(stdout);
      *pbStop = 1;
      return GRAB_EXIT_OK;
    }
    if (strcmp(szArg, "--frames") != 0 && strcmp(szArg, "--live") != 0 && strcmp(szArg, "--out") != 0 &&
        strcmp(szArg, "--format") != 0) {
      *pbStop = 1;
      return UsageError("unknown argument ", szArg);
    }
    if (i + 1 >= argc) {
      *pbStop = 1;
      return UsageError("a value is missing after ", szArg);
    }
    const char *szValue = argv[++i];
    char *szEnd = NULL;
    if (strcmp(szArg, "--frames") == 0) {
      errno = 0;
      ptOptions->lFrames = strtol(szValue, &szEnd, 10);
      if (errno != 0 || szEnd == szValue || *szEnd != '\0' || ptOptions->lFrames < 1 ||
          ptOptions->lFrames > GRAB_MAX_FRAMES) {
        *pbStop = 1;
        return UsageError("--frames takes a whole number from 1 to 100000, not ", szValue);
      }
      bFramesGiven = 1;
    } else if (strcmp(szArg, "--live") == 0) {
      errno = 0;
      ptOptions->dLiveSeconds = strtod(szValue, &szEnd);
      if (errno != 0 || szEnd == szValue || *szEnd != '\0' || !(ptOptions->dLiveSeconds > 0.0) ||
          ptOptions->dLiveSeconds > GRAB_MAX_LIVE_S) {
        *pbStop = 1;
        return UsageError("--live takes seconds above 0 and up to 3600, not ", szValue);
      }
    } else if (strcmp(szArg, "--out") == 0) {
      ptOptions->szDir = szValue;
    } else if (strcmp(szValue, "png") == 0) {
      ptOptions->eFormat = kGrabPng;
    } else if (strcmp(szValue, "pgm") == 0) {
      ptOptions->eFormat = kGrabPgm;
    } else {
      *pbStop = 1;
      return UsageError("--format is png or pgm, not ", szValue);
    }
  }
  if (ptOptions->dLiveSeconds > 0.0 && !bFramesGiven) ptOptions->lFrames = 0;
  return GRAB_EXIT_OK;
}

/* Words for a status word's value, for messages. */
static const char *StatusName(int32_t iStatus) {
  switch (iStatus) {
    case GENIE_STATUS_OK:
      return "no condition";
    case GENIE_STATUS_NOT_SET_UP:
      return "context record not set up";
    case GENIE_STATUS_TIMEOUT:
      return "time-out";
    case GENIE_STATUS_NO_SLOT:
      return "camera maps to no open slot";
    case GENIE_STATUS_LIVE:
      return "live acquisition in the way";
    default:
      return "unknown status";
  }
}

static int ReportFailure(const char *szCall, int iSlot, int32_t iResult, int32_t iStatus) {
  fprintf(stderr, "grab: %s on slot %d failed: result %d, status 0x%X (%s)\n", szCall, iSlot, (int)iResult,
          (unsigned)iStatus, StatusName(iStatus));
  return GRAB_EXIT_FAILED;
}

/* Prepares the acquisition object of the camera in slot iSlot, whose frames
 * come in the record's pixel format lBufFormat; 0, or -1 when its image
 * memory cannot be had.  The image is sized from this camera's own entry
 * of atCamInfo, and its rows are counted in bytes. */
static int PrepareCamera(tGrabCamera *ptCam, int iSlot, const tCamInfo *ptInfo, int32_t lBufFormat) {
  memset(ptCam, 0, sizeof(*ptCam));
  ptCam->iBytesPerPixel = lBufFormat == GENIE_BUF_FORMAT_MONO16 ? 2 : 1;
  const int32_t iRowBytes = ptInfo->iWidth * ptCam->iBytesPerPixel;
  /* Records start zero-filled: the library reads only its own fields. */
  ptCam->pPixels = (uint8_t *)calloc((size_t)iRowBytes * (size_t)ptInfo->iHeight, 1);
  if (ptCam->pPixels == NULL) return -1;
  ptCam->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptCam->tObj.ptSettings = &ptCam->tSettings;
  ptCam->tObj.ptImage = &ptCam->tImage;
  /* Right after set-up host camera number k uses slot k. */
  ptCam->tSettings.nHostCam = (int16_t)iSlot;
  ptCam->tSettings.dTimeout = GRAB_TIMEOUT_S;
  ptCam->tSettings.dExposure = GRAB_EXPOSURE_MS;
  ptCam->tSettings.dGain = GRAB_GAIN;
  ptCam->tSettings.ptLiveView = &ptCam->tView;
  ptCam->tView.ptLiveState = &ptCam->tLive;
  ptCam->tView.iLiveMaxRate = GRAB_LIVE_MAX_RATE_HZ;
  ptCam->tImage.pPixels = ptCam->pPixels;
  ptCam->tImage.iRowLen = iRowBytes;
  ptCam->tImage.iRows = ptInfo->iHeight;
  ptCam->tImage.iPitch = iRowBytes;
  return 0;
}

/* The 8-bit grey image the files hold: the image itself, or for a 16-bit
 * camera the high byte of each little-endian sample, in pOut, which holds
 * one byte per pixel. */
static const uint8_t *GreyBytes(const tGrabCamera *ptCam, uint8_t *pOut, size_t ulPixels) {
  if (ptCam->iBytesPerPixel == 1) return ptCam->pPixels;
  for (size_t i = 0; i < ulPixels; ++i) pOut[i] = ptCam->pPixels[2 * i + 1];
  return pOut;
}

/* Writes a camera's image; 0, or GRAB_EXIT_FAILED after saying why. */
static int SaveImage(const tGrabOptions *ptOptions, const tGrabCamera *ptCam, const char *szName) {
  char szPath[GRAB_PATH_SIZE];
  const char *szExtension = ptOptions->eFormat == kGrabPng ? "png" : "pgm";
  const int iLength = snprintf(szPath, sizeof(szPath), "%s/%s.%s", ptOptions->szDir, szName, szExtension);
  if (iLength < 0 || (size_t)iLength >= sizeof(szPath)) {
    fprintf(stderr, "grab: the path of %s in %s is too long\n", szName, ptOptions->szDir);
    return GRAB_EXIT_FAILED;
  }
  const int iWidth = ptCam->tImage.iRowLen / ptCam->iBytesPerPixel, iHeight = ptCam->tImage.iRows;
  const size_t ulPixels = (size_t)iWidth * (size_t)iHeight;
  uint8_t *pGrey = ptCam->iBytesPerPixel == 1 ? NULL : (uint8_t *)malloc(ulPixels);
  if (ptCam->iBytesPerPixel != 1 && pGrey == NULL) {
    fprintf(stderr, "grab: no memory to write %s\n", szPath);
    return GRAB_EXIT_FAILED;
  }
  const uint8_t *pImage = GreyBytes(ptCam, pGrey, ulPixels);
  int bWritten = 0;
  errno = 0;
  if (ptOptions->eFormat == kGrabPng) {
    bWritten = stbi_write_png(szPath, iWidth, iHeight, GRAB_GREY_CHANNELS, pImage, iWidth) != 0;
  } else {
    FILE *pFile = fopen(szPath, "wb");
    if (pFile != NULL) {
      bWritten = fprintf(pFile, "P5\n%d %d\n%d\n", iWidth, iHeight, GRAB_PGM_MAX_GREY) > 0 &&
                 fwrite(pImage, 1, ulPixels, pFile) == ulPixels;
      bWritten = fclose(pFile) == 0 && bWritten;
    }
  }
  free(pGrey);
  if (!bWritten) {
    fprintf(stderr, "grab: cannot write %s: %s\n", szPath, errno != 0 ? strerror(errno) : "write failed");
    return GRAB_EXIT_FAILED;
  }
  printf("  wrote %s\n", szPath);
  return GRAB_EXIT_OK;
}

/* lFrames single frames from one camera, each waited for and written. */
static int TakeFrames(const tGrabOptions *ptOptions, tGenie *ptGenie, tGrabCamera *ptCam, int iSlot) {
  for (long k = 0; k < ptOptions->lFrames; ++k) {
    const int iBefore = atomic_load(&s_aiCompletions[iSlot]);
    int32_t iStatus = 0;
    const int32_t iResult = ztGenieAcquire(&ptCam->tObj, 1, iSlot, &iStatus, ptGenie);
    /* A wait that gave up on the done event answers 0 with the time-out in
     * the status word, so both are looked at. */
    if (iResult != 0 || iStatus != GENIE_STATUS_OK) return ReportFailure("ztGenieAcquire", iSlot, iResult, iStatus);
    if (atomic_load(&s_aiCompletions[iSlot]) != iBefore + 1) {
      fprintf(stderr, "grab: slot %d: the frame came without its one completion callback\n", iSlot);
      return GRAB_EXIT_FAILED;
    }
    char szName[GRAB_PATH_SIZE];
    snprintf(szName, sizeof(szName), "slot%d_frame%ld", iSlot, k);
    if (SaveImage(ptOptions, ptCam, szName) != GRAB_EXIT_OK) return GRAB_EXIT_FAILED;
  }
  return GRAB_EXIT_OK;
}

/* One camera live for the given seconds; its last frame is written. */
static int RunLive(const tGrabOptions *ptOptions, tGenie *ptGenie, tGrabCamera *ptCam, int iSlot) {
  int32_t iStatus = 0;
  int32_t iResult = ztGenieLiveAcquire(&ptCam->tObj, 1, iSlot, &iStatus, ptGenie);
  if (iResult != 0) return ReportFailure("ztGenieLiveAcquire (start)", iSlot, iResult, iStatus);
  /* The library raises the flag from the camera library's thread for every
   * frame it has copied; the host counts and clears it. */
  atomic_int *pbLiveFrame = (atomic_int *)&ptCam->tLive.bLiveFrame;
  long lFrames = 0;
  const double dStart = GrabSeconds();
  double dElapsed = 0.0;
  while (dElapsed < ptOptions->dLiveSeconds) {
    if (atomic_exchange(pbLiveFrame, 0) != 0) ++lFrames;
    GrabSleepMs(GRAB_POLL_MS);
    dElapsed = GrabSeconds() - dStart;
  }
  iResult = ztGenieLiveAcquire(&ptCam->tObj, 0, iSlot, &iStatus, ptGenie);
  if (iResult != 0 || iStatus != GENIE_STATUS_OK) {
    return ReportFailure("ztGenieLiveAcquire (stop)", iSlot, iResult, iStatus);
  }
  printf("  slot %d: live for %.1f s, the flag seen raised %ld times\n", iSlot, dElapsed, lFrames);
  if (lFrames == 0) {
    fprintf(stderr, "grab: slot %d: no live frame arrived in %.1f s\n", iSlot, dElapsed);
    return GRAB_EXIT_FAILED;
  }
  char szName[GRAB_PATH_SIZE];
  snprintf(szName, sizeof(szName), "slot%d_live", iSlot);
  return SaveImage(ptOptions, ptCam, szName);
}

/* Everything between set-up and teardown. */
static int Grab(const tGrabOptions *ptOptions, tGenie *ptGenie, tGrabCamera *atCams) {
  int iExit = GRAB_EXIT_OK;
  for (int s = 0; s < ptGenie->iNumCams && iExit == GRAB_EXIT_OK; ++s) {
    if (!ptGenie->atCamInfo[s].bUse) continue;
    iExit = TakeFrames(ptOptions, ptGenie, &atCams[s], s);
    if (iExit == GRAB_EXIT_OK && ptOptions->dLiveSeconds > 0.0) iExit = RunLive(ptOptions, ptGenie, &atCams[s], s);
  }
  return iExit;
}

int main(int argc, char **argv) {
  tGrabOptions tOptions;
  int bStop = 0;
  const int iArgs = ParseArguments(argc, argv, &tOptions, &bStop);
  if (bStop) return iArgs;
  if (GrabMakeDir(tOptions.szDir) != 0) {
    fprintf(stderr, "grab: cannot make the folder %s: %s\n", tOptions.szDir, strerror(errno));
    return GRAB_EXIT_FAILED;
  }

  /* The context record belongs to the host: zero-filled (its lock word
   * free), with the completion callback in place before set-up. */
  static tGenie tGenieRecord;
  static tGrabCamera atCams[GENIE_MAX_CAMS];
  tGenieRecord.pfnAcqDone = OnAcquisitionDone;
  int32_t iWidth = 0, iHeight = 0;
  const int32_t iSetup = ztGenieSetup(0, &iWidth, &iHeight, &tGenieRecord);
  if (iSetup != 0) {
    fprintf(stderr, "grab: ztGenieSetup failed (result %d); the lines above say why\n", (int)iSetup);
    /* A failed set-up can leave cameras open: teardown releases them. */
    ztGenieTearDown(&tGenieRecord);
    return GRAB_EXIT_FAILED;
  }

  int iExit = GRAB_EXIT_OK;
  printf("%d cameras, in slot order:\n", (int)tGenieRecord.iNumCams);
  for (int s = 0; s < tGenieRecord.iNumCams; ++s) {
    const tCamInfo *ptInfo = &tGenieRecord.atCamInfo[s];
    printf("  slot %d  %s  %dx%d%s\n", s, ptInfo->szMAC, (int)ptInfo->iWidth, (int)ptInfo->iHeight,
           ptInfo->bUse ? "" : "  (could not be opened: skipped)");
    if (ptInfo->bUse && PrepareCamera(&atCams[s], s, ptInfo, tGenieRecord.lBufFormat) != 0) {
      fprintf(stderr, "grab: no memory for the image of slot %d\n", s);
      iExit = GRAB_EXIT_FAILED;
    }
  }
  if (iExit == GRAB_EXIT_OK) iExit = Grab(&tOptions, &tGenieRecord, atCams);

  /* After teardown the library no longer uses the objects or images. */
  ztGenieTearDown(&tGenieRecord);
  for (int s = 0; s < GENIE_MAX_CAMS; ++s) free(atCams[s].pPixels);
  return iExit;
}
