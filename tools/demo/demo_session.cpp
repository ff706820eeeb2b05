// The demo host program's session; see demo_session.h.
#include "demo_session.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "caption.h"
#include "fennick.h"
#include "host_camera.h"
#include "png_writer.h"

namespace {

constexpr double kLiveSeconds = 3.0;
constexpr int32_t kLiveMaxRateHz = 30;
constexpr double kTimeoutS = 2.0;
constexpr double kExposureMs = 10.0;
constexpr int32_t kSheetGap = 16;  // grey pixels between pictures on the contact sheet
constexpr uint8_t kSheetBackground = 40;
constexpr uint8_t kSheetCaptionGrey = 255;
constexpr int32_t kSheetCaptionLines = 2;  // "slot S  WxH", then the MAC address
constexpr auto kPollInterval = std::chrono::milliseconds(1);
// The live progress line: redrawn this often on a terminal, and written as
// a plain line this often into a log or pipe.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kLogInterval = std::chrono::seconds(1);

// One host acquisition object with the records it points to, and what the
// demo counts of it.
struct HostCamera : tHostCamera {
  std::atomic<int> iCallbacks{0};
  int iFrames = 0;
};

// The completion callback has no context of its own: the user value of
// every acquisition is the index of its host camera here.
std::vector<std::unique_ptr<HostCamera>> s_aptHost;
const char *s_szProgram = "demo";
std::vector<std::string> s_asCameraId;  // by slot; empty without ids

// The characters a camera id keeps in a file name; others become '_'.
constexpr char kszFileNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-";

/* The start of a camera's image file names: its host number, and its id
 * where there is one. */
std::string FilePrefix(size_t ulCam) {
  std::string sPrefix = "camera" + std::to_string(ulCam);
  if (ulCam >= s_asCameraId.size()) return sPrefix;
  std::string sId = s_asCameraId[ulCam];
  for (char &c : sId) {
    if (strchr(kszFileNameChars, c) == nullptr) c = '_';
  }
  return sPrefix + "_" + sId;
}

/* A column of the lines that list cameras: the text padded to the longest
 * id and two spaces, or nothing without ids. */
std::string IdColumn(const std::string &sText) {
  if (s_asCameraId.empty()) return "";
  size_t ulWidth = 0;
  for (const std::string &sId : s_asCameraId) ulWidth = std::max(ulWidth, sId.size());
  return sText + std::string(ulWidth > sText.size() ? ulWidth - sText.size() : 0, ' ') + "  ";
}

std::string IdColumn(size_t ulCam) { return ulCam < s_asCameraId.size() ? IdColumn(s_asCameraId[ulCam]) : ""; }

void FENNICK_CDECL OnAcquisitionDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  if (lUserVal >= 0 && static_cast<size_t>(lUserVal) < s_aptHost.size()) ++s_aptHost[lUserVal]->iCallbacks;
}

std::unique_ptr<HostCamera> MakeHost(int16_t nHostCam, int32_t iWidth, int32_t iHeight) {
  auto ptHost = std::make_unique<HostCamera>();
  HostCameraInit(ptHost.get(), {nHostCam, kTimeoutS, kExposureMs, kLiveMaxRateHz});
  HostCameraSetBlankImage(ptHost.get(), iWidth, iHeight, iWidth);
  return ptHost;
}

bool SavePng(const std::string &sPath, const uint8_t *pPixels, int32_t iWidth, int32_t iHeight, int32_t iPitch,
             std::vector<std::string> *pasSaved) {
  const std::string sError = WriteGreyPng(sPath, pPixels, iWidth, iHeight, iPitch);
  if (!sError.empty()) {
    fprintf(stderr, "%s: %s\n", s_szProgram, sError.c_str());
    return false;
  }
  pasSaved->push_back(sPath);
  return true;
}

bool Save(const std::string &sDir, const std::string &sName, const HostCamera &tHost,
          std::vector<std::string> *pasSaved) {
  return SavePng(sDir + "/" + sName, tHost.abPixels.data(), tHost.tImage.iRowLen, tHost.tImage.iRows,
                 tHost.tImage.iPitch, pasSaved);
}

// All cameras' last images side by side, top-aligned, each captioned below
// with its slot, size and MAC address.
bool SaveContactSheet(const tGenie &tGenieRecord, const std::string &sDir, std::vector<std::string> *pasSaved) {
  int32_t iWidth = kSheetGap, iPictures = 0;
  for (const auto &ptHost : s_aptHost) {
    iWidth += ptHost->tImage.iRowLen + kSheetGap;
    iPictures = std::max(iPictures, ptHost->tImage.iRows);
  }
  const int32_t iCaptionTop = kSheetGap + iPictures + kSheetGap;
  const int32_t iHeight = iCaptionTop + kSheetCaptionLines * CaptionHeight() + kSheetGap;
  std::vector<uint8_t> abSheet(static_cast<size_t>(iWidth) * iHeight, kSheetBackground);
  int32_t iLeft = kSheetGap;
  for (size_t k = 0; k < s_aptHost.size(); ++k) {
    const HostCamera &tHost = *s_aptHost[k];
    for (int32_t r = 0; r < tHost.tImage.iRows; ++r) {
      memcpy(&abSheet[static_cast<size_t>(r + kSheetGap) * iWidth + iLeft],
             &tHost.abPixels[static_cast<size_t>(r) * tHost.tImage.iPitch], tHost.tImage.iRowLen);
    }
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    const std::string sCaption = "slot " + std::to_string(tInfo.iSlot) + "  " + std::to_string(tInfo.iWidth) + "x" +
                                 std::to_string(tInfo.iHeight) + "\n" + tInfo.szMAC;
    DrawCaption(abSheet.data(), iWidth, iHeight, iWidth, iLeft, iCaptionTop, sCaption, kSheetCaptionGrey);
    iLeft += tHost.tImage.iRowLen + kSheetGap;
  }
  return SavePng(sDir + "/contact_sheet.png", abSheet.data(), iWidth, iHeight, iWidth, pasSaved);
}

int Fail(const char *szWhat, int32_t iResult, int32_t iStatus) {
  fprintf(stderr, "%s: %s failed: result %d, status 0x%X\n", s_szProgram, szWhat, iResult, iStatus);
  return 1;
}

/* Live on host camera 0 for a few seconds: every frame lands in its image
 * and raises the live-frame flag, which the host counts and clears. */
int RunLive(tGenie *ptGenie, const std::string &sDir, std::vector<std::string> *pasSaved) {
  HostCamera &tLive = *s_aptHost[0];
  int32_t iStatus = 0;
  int32_t iResult = ztGenieLiveAcquire(&tLive.tObj, 1, 0, &iStatus, ptGenie);
  if (iResult != 0) return Fail("ztGenieLiveAcquire start", iResult, iStatus);
  // A terminal gets one line that redraws itself; a log or a pipe gets a
  // plain line a second, which reads well afterwards.
  const bool bTerminal = isatty(fileno(stdout)) != 0;
  const auto tPrintInterval = bTerminal ? std::chrono::duration_cast<std::chrono::milliseconds>(kRedrawInterval)
                                        : std::chrono::duration_cast<std::chrono::milliseconds>(kLogInterval);
  const auto tStart = std::chrono::steady_clock::now();
  double dElapsed = 0.0;
  int iLiveFrames = 0;
  auto tLastPrint = tStart;
  while (dElapsed < kLiveSeconds) {
    if (__atomic_exchange_n(&tLive.tState.bLiveFrame, 0, __ATOMIC_SEQ_CST) != 0) ++iLiveFrames;
    std::this_thread::sleep_for(kPollInterval);
    const auto tNow = std::chrono::steady_clock::now();
    dElapsed = std::chrono::duration<double>(tNow - tStart).count();
    if (tNow - tLastPrint >= tPrintInterval) {
      const std::string sLiveId = s_asCameraId.empty() ? "" : " " + s_asCameraId[0];
      printf(bTerminal ? "\r  live on camera 0%s: %4d frames, %5.1f frames/s"
                       : "  live on camera 0%s: %d frames, %.1f frames/s\n",
             sLiveId.c_str(),
             iLiveFrames, iLiveFrames / dElapsed);
      fflush(stdout);
      tLastPrint = tNow;
    }
  }
  if (bTerminal) printf("\n");
  printf("  live on camera 0: %d frames in %.1f s\n", iLiveFrames, dElapsed);
  iResult = ztGenieLiveAcquire(&tLive.tObj, 0, 0, &iStatus, ptGenie);
  if (iResult != 0) return Fail("ztGenieLiveAcquire stop", iResult, iStatus);
  tLive.iFrames += iLiveFrames;
  return Save(sDir, FilePrefix(0) + "_live_last.png", tLive, pasSaved) ? 0 : 1;
}

/* A software-triggered frame on the second camera (the first when there is
 * one only): started with the trigger enabled it waits, until the software
 * trigger fires it. */
int RunTriggered(tGenie *ptGenie, const std::string &sDir, std::vector<std::string> *pasSaved) {
  const size_t ulCam = s_aptHost.size() > 1 ? 1 : 0;
  HostCamera &tTrig = *s_aptHost[ulCam];
  tTrig.tSettings.bTrigger = 1;
  int32_t iStatus = 0;
  int32_t iResult = ztGenieAcquire(&tTrig.tObj, 0, static_cast<int32_t>(ulCam), &iStatus, ptGenie);
  if (iResult != 0) return Fail("ztGenieAcquire (triggered)", iResult, iStatus);
  iResult = ztGenieTriggerAsyncAcquire(&tTrig.tObj, ptGenie, &iStatus);
  if (iResult != 0 || iStatus != 0) return Fail("ztGenieTriggerAsyncAcquire", iResult, iStatus);
  iResult = ztGenieWaitAcquire(&tTrig.tObj, 0, 0, &iStatus, ptGenie);
  if (iResult != 0 || iStatus != 0) return Fail("ztGenieWaitAcquire", iResult, iStatus);
  ++tTrig.iFrames;
  return Save(sDir, FilePrefix(ulCam) + "_triggered.png", tTrig, pasSaved) ? 0 : 1;
}

}  // namespace

int ParseDemoArguments(int argc, char **argv, const char *szUsage, const char *szDefaultDir, tDemoOptions *ptOptions) {
  constexpr int kiGoOn = -1;
  constexpr int kiExitUsage = 2;
  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf(szUsage, szDefaultDir);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "%s: unknown argument %s\n", ptOptions->szProgram, argv[argc - 1]);
    fprintf(stderr, szUsage, szDefaultDir);
    return kiExitUsage;
  }
  ptOptions->sDir = argc == 2 ? argv[1] : szDefaultDir;
  return kiGoOn;
}

int RunDemoSession(const tDemoOptions &tOptions) {
  s_szProgram = tOptions.szProgram;
  const std::string &sDir = tOptions.sDir;
  std::error_code tError;
  std::filesystem::create_directories(sDir, tError);
  if (tError) {
    fprintf(stderr, "%s: cannot make %s\n", s_szProgram, sDir.c_str());
    return 1;
  }

  static tGenie tGenieRecord;  // 720 bytes the host owns
  HostGenieInit(&tGenieRecord, &OnAcquisitionDone);
  int32_t iWidth = 0, iHeight = 0;
  const int32_t iSetup = ztGenieSetup(0, &iWidth, &iHeight, &tGenieRecord);
  if (iSetup != 0) return Fail("ztGenieSetup", iSetup, 0);
  printf(tOptions.szSetupHeading, tGenieRecord.iNumCams);
  printf("\n");
  for (int s = 0; tOptions.pfnCameraId != nullptr && s < tGenieRecord.iNumCams; ++s) {
    s_asCameraId.push_back(tOptions.pfnCameraId(tGenieRecord, s));
  }
  for (int s = 0; s < tGenieRecord.iNumCams; ++s) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[s];
    printf("  slot %d  %s%s  %dx%d\n", tInfo.iSlot, IdColumn(s).c_str(), tInfo.szMAC, tInfo.iWidth, tInfo.iHeight);
  }

  std::vector<std::string> asSaved;
  for (int k = 0; k < tGenieRecord.iNumCams; ++k) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    s_aptHost.push_back(MakeHost(static_cast<int16_t>(k), tInfo.iWidth, tInfo.iHeight));
    int32_t iStatus = 0;
    const int32_t iResult = ztGenieAcquire(&s_aptHost[k]->tObj, 1, k, &iStatus, &tGenieRecord);
    if (iResult != 0 || iStatus != 0) return Fail("ztGenieAcquire", iResult, iStatus);
    ++s_aptHost[k]->iFrames;
    if (!Save(sDir, FilePrefix(k) + "_single.png", *s_aptHost[k], &asSaved)) return 1;
  }
  if (RunLive(&tGenieRecord, sDir, &asSaved) != 0) return 1;
  if (RunTriggered(&tGenieRecord, sDir, &asSaved) != 0) return 1;

  ztGenieTearDown(&tGenieRecord);
  if (!SaveContactSheet(tGenieRecord, sDir, &asSaved)) return 1;

  printf(
      "\nSummary (frames: images the host took from the camera, single, live and triggered;\n"
      "callbacks: completions the library reported for its acquisitions, a live run once):\n"
      "  slot  %sMAC                size        frames  callbacks\n",
      IdColumn(std::string("camera")).c_str());
  for (int k = 0; k < tGenieRecord.iNumCams; ++k) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    printf("  %4d  %s%s  %4dx%-5d  %6d  %9d\n", tInfo.iSlot, IdColumn(k).c_str(), tInfo.szMAC, tInfo.iWidth, tInfo.iHeight,
           s_aptHost[k]->iFrames, s_aptHost[k]->iCallbacks.load());
  }
  printf("\nImages written to %s/:\n", sDir.c_str());
  for (const std::string &sPath : asSaved) printf("  %s\n", sPath.c_str());
  return 0;
}
