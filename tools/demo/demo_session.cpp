// The demo host program's session; see demo_session.h.
#include "demo_session.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "fennick.h"
#include "png_writer.h"

namespace {

constexpr double kLiveSeconds = 3.0;
constexpr int32_t kLiveMaxRateHz = 30;
constexpr double kTimeoutS = 2.0;
constexpr double kExposureMs = 10.0;
constexpr int32_t kSheetGap = 16;  // grey pixels between pictures on the contact sheet
constexpr uint8_t kSheetBackground = 40;
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr auto kPrintInterval = std::chrono::milliseconds(100);

// One host acquisition object with the records it points to.
struct HostCamera {
  tAcqObject tObj{};
  tCamSettings tSettings{};
  tImageDesc tImage{};
  tLiveView tView{};
  tLiveState tState{};
  std::vector<uint8_t> abPixels;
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
  ptHost->abPixels.assign(static_cast<size_t>(iWidth) * iHeight, 0);
  ptHost->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptHost->tObj.ptSettings = &ptHost->tSettings;
  ptHost->tObj.ptImage = &ptHost->tImage;
  ptHost->tSettings.nHostCam = nHostCam;
  ptHost->tSettings.dTimeout = kTimeoutS;
  ptHost->tSettings.dExposure = kExposureMs;
  ptHost->tSettings.dGain = 1.0;
  ptHost->tSettings.dBlack = 0.0;
  ptHost->tSettings.ptLiveView = &ptHost->tView;
  ptHost->tView.ptLiveState = &ptHost->tState;
  ptHost->tView.iLiveMaxRate = kLiveMaxRateHz;
  ptHost->tImage.pPixels = ptHost->abPixels.data();
  ptHost->tImage.iRowLen = iWidth;
  ptHost->tImage.iRows = iHeight;
  ptHost->tImage.iPitch = iWidth;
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

// All cameras' single frames side by side, top-aligned.
bool SaveContactSheet(const std::string &sDir, std::vector<std::string> *pasSaved) {
  int32_t iWidth = kSheetGap, iHeight = 0;
  for (const auto &ptHost : s_aptHost) {
    iWidth += ptHost->tImage.iRowLen + kSheetGap;
    iHeight = std::max(iHeight, ptHost->tImage.iRows);
  }
  iHeight += 2 * kSheetGap;
  std::vector<uint8_t> abSheet(static_cast<size_t>(iWidth) * iHeight, kSheetBackground);
  int32_t iLeft = kSheetGap;
  for (const auto &ptHost : s_aptHost) {
    for (int32_t r = 0; r < ptHost->tImage.iRows; ++r) {
      memcpy(&abSheet[static_cast<size_t>(r + kSheetGap) * iWidth + iLeft],
             &ptHost->abPixels[static_cast<size_t>(r) * ptHost->tImage.iPitch], ptHost->tImage.iRowLen);
    }
    iLeft += ptHost->tImage.iRowLen + kSheetGap;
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
  const auto tStart = std::chrono::steady_clock::now();
  double dElapsed = 0.0;
  int iLiveFrames = 0;
  auto tLastPrint = tStart;
  while (dElapsed < kLiveSeconds) {
    if (__atomic_exchange_n(&tLive.tState.bLiveFrame, 0, __ATOMIC_SEQ_CST) != 0) ++iLiveFrames;
    std::this_thread::sleep_for(kPollInterval);
    const auto tNow = std::chrono::steady_clock::now();
    dElapsed = std::chrono::duration<double>(tNow - tStart).count();
    if (tNow - tLastPrint > kPrintInterval) {
      printf("\r  live on camera 0%s: %4d frames, %5.1f frames/s", s_asCameraId.empty() ? "" : (" " + s_asCameraId[0]).c_str(),
             iLiveFrames, iLiveFrames / dElapsed);
      fflush(stdout);
      tLastPrint = tNow;
    }
  }
  printf("\n");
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

int RunDemoSession(const tDemoOptions &tOptions) {
  s_szProgram = tOptions.szProgram;
  const std::string &sDir = tOptions.sDir;
  std::error_code tError;
  std::filesystem::create_directories(sDir, tError);
  if (tError) {
    fprintf(stderr, "%s: cannot make %s\n", s_szProgram, sDir.c_str());
    return 1;
  }

  static tGenie tGenieRecord;  // 720 bytes the host owns; zero, so its lock word is free
  tGenieRecord.pfnAcqDone = &OnAcquisitionDone;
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
  if (!SaveContactSheet(sDir, &asSaved)) return 1;

  printf("\nSummary:\n  slot  %sMAC                size        frames  callbacks\n", IdColumn(std::string("camera")).c_str());
  for (int k = 0; k < tGenieRecord.iNumCams; ++k) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    printf("  %4d  %s%s  %4dx%-5d  %6d  %9d\n", tInfo.iSlot, IdColumn(k).c_str(), tInfo.szMAC, tInfo.iWidth, tInfo.iHeight,
           s_aptHost[k]->iFrames, s_aptHost[k]->iCallbacks.load());
  }
  printf("\nImages written to %s/:\n", sDir.c_str());
  for (const std::string &sPath : asSaved) printf("  %s\n", sPath.c_str());
  return 0;
}
