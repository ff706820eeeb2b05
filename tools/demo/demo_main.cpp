// The demo host program: four simulated cameras of different sizes whose
// MAC addresses arrive out of order.  It sets them up, takes a single frame
// from each, runs a live acquisition on one with a progress line, fires a
// software-triggered frame, tears down, and writes every image it took as a
// PNG file plus one contact sheet of all cameras.
//
// Built on the public header and the simulator's control interface only.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corsim.h"
#include "fennick.h"
#include "png_writer.h"

namespace {

constexpr int kCameras = 4;
constexpr double kLiveSeconds = 3.0;
constexpr int32_t kLiveMaxRateHz = 30;
constexpr int32_t kSheetGap = 16;  // grey pixels between pictures on the contact sheet
constexpr uint8_t kSheetBackground = 40;

struct DemoCamera {
  const char *szMAC;
  uint32_t ulWidth, ulHeight;
};

// In server order; set-up sorts them by MAC text.
const DemoCamera atCameras[kCameras] = {
    {"00:01:0d:c2:7f:40", 1280, 720}, {"00:01:0d:c2:1a:07", 640, 480},
    {"00:01:0d:c2:ff:13", 800, 600},  {"00:01:0d:c2:55:9e", 1024, 768}};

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

std::unique_ptr<HostCamera> s_aptHost[kCameras];

void FENNICK_CDECL OnAcquisitionDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  if (lUserVal >= 0 && lUserVal < kCameras) ++s_aptHost[lUserVal]->iCallbacks;
}

std::unique_ptr<HostCamera> MakeHost(int16_t nHostCam, int32_t iWidth, int32_t iHeight) {
  auto ptHost = std::make_unique<HostCamera>();
  ptHost->abPixels.assign(static_cast<size_t>(iWidth) * iHeight, 0);
  ptHost->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptHost->tObj.ptSettings = &ptHost->tSettings;
  ptHost->tObj.ptImage = &ptHost->tImage;
  ptHost->tSettings.nHostCam = nHostCam;
  ptHost->tSettings.dTimeout = 2.0;
  ptHost->tSettings.dExposure = 10.0;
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

bool Save(const std::string &sDir, const std::string &sName, const HostCamera &tHost,
          std::vector<std::string> *pasSaved) {
  const std::string sPath = sDir + "/" + sName;
  const std::string sError =
      WriteGreyPng(sPath, tHost.abPixels.data(), tHost.tImage.iRowLen, tHost.tImage.iRows, tHost.tImage.iPitch);
  if (!sError.empty()) {
    fprintf(stderr, "demo: %s\n", sError.c_str());
    return false;
  }
  pasSaved->push_back(sPath);
  return true;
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
  const std::string sPath = sDir + "/contact_sheet.png";
  const std::string sError = WriteGreyPng(sPath, abSheet.data(), iWidth, iHeight, iWidth);
  if (!sError.empty()) {
    fprintf(stderr, "demo: %s\n", sError.c_str());
    return false;
  }
  pasSaved->push_back(sPath);
  return true;
}

int Fail(const char *szWhat, int32_t iResult, int32_t iStatus) {
  fprintf(stderr, "demo: %s failed: result %d, status 0x%X\n", szWhat, iResult, iStatus);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string sDir = argc > 1 ? argv[1] : "demo-images";
  std::error_code tError;
  std::filesystem::create_directories(sDir, tError);
  if (tError) {
    fprintf(stderr, "demo: cannot make %s\n", sDir.c_str());
    return 1;
  }

  CorSimReset();
  CorSimCameraConfig atConfig[kCameras];
  for (int i = 0; i < kCameras; ++i) {
    CorSimDefaultCamera(static_cast<uint32_t>(i), &atConfig[i]);
    snprintf(atConfig[i].szMAC, sizeof(atConfig[i].szMAC), "%s", atCameras[i].szMAC);
    atConfig[i].ulWidth = atCameras[i].ulWidth;
    atConfig[i].ulHeight = atCameras[i].ulHeight;
  }
  CorSimSetCameras(kCameras, atConfig);
  CorSimSetMode(CORSIM_MODE_TIMED);

  static tGenie tGenieRecord;  // 720 bytes the host owns; zero, so its lock word is free
  tGenieRecord.pfnAcqDone = &OnAcquisitionDone;
  int32_t iWidth = 0, iHeight = 0;
  const int32_t iSetup = ztGenieSetup(0, &iWidth, &iHeight, &tGenieRecord);
  if (iSetup != 0) return Fail("ztGenieSetup", iSetup, 0);
  printf("Set up %d cameras, ordered by MAC address:\n", tGenieRecord.iNumCams);
  for (int s = 0; s < tGenieRecord.iNumCams; ++s) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[s];
    printf("  slot %d  %s  %dx%d\n", tInfo.iSlot, tInfo.szMAC, tInfo.iWidth, tInfo.iHeight);
  }

  std::vector<std::string> asSaved;
  for (int k = 0; k < kCameras; ++k) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    s_aptHost[k] = MakeHost(static_cast<int16_t>(k), tInfo.iWidth, tInfo.iHeight);
    int32_t iStatus = 0;
    const int32_t iResult = ztGenieAcquire(&s_aptHost[k]->tObj, 1, k, &iStatus, &tGenieRecord);
    if (iResult != 0 || iStatus != 0) return Fail("ztGenieAcquire", iResult, iStatus);
    ++s_aptHost[k]->iFrames;
    if (!Save(sDir, "camera" + std::to_string(k) + "_single.png", *s_aptHost[k], &asSaved)) return 1;
  }

  // Live on host camera 0: every frame lands in its image and raises the
  // live-frame flag, which the host counts and clears.
  HostCamera &tLive = *s_aptHost[0];
  int32_t iStatus = 0;
  int32_t iResult = ztGenieLiveAcquire(&tLive.tObj, 1, 0, &iStatus, &tGenieRecord);
  if (iResult != 0) return Fail("ztGenieLiveAcquire start", iResult, iStatus);
  const auto tStart = std::chrono::steady_clock::now();
  double dElapsed = 0.0;
  int iLiveFrames = 0;
  auto tLastPrint = tStart;
  while (dElapsed < kLiveSeconds) {
    if (__atomic_exchange_n(&tLive.tState.bLiveFrame, 0, __ATOMIC_SEQ_CST) != 0) ++iLiveFrames;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto tNow = std::chrono::steady_clock::now();
    dElapsed = std::chrono::duration<double>(tNow - tStart).count();
    if (tNow - tLastPrint > std::chrono::milliseconds(100)) {
      printf("\r  live on camera 0: %4d frames, %5.1f frames/s", iLiveFrames, iLiveFrames / dElapsed);
      fflush(stdout);
      tLastPrint = tNow;
    }
  }
  printf("\n");
  iResult = ztGenieLiveAcquire(&tLive.tObj, 0, 0, &iStatus, &tGenieRecord);
  if (iResult != 0) return Fail("ztGenieLiveAcquire stop", iResult, iStatus);
  tLive.iFrames += iLiveFrames;
  if (!Save(sDir, "camera0_live_last.png", tLive, &asSaved)) return 1;

  // A software-triggered frame on host camera 1: started with the trigger
  // enabled it waits, until the software trigger fires it.
  HostCamera &tTrig = *s_aptHost[1];
  tTrig.tSettings.bTrigger = 1;
  iResult = ztGenieAcquire(&tTrig.tObj, 0, 1, &iStatus, &tGenieRecord);
  if (iResult != 0) return Fail("ztGenieAcquire (triggered)", iResult, iStatus);
  iResult = ztGenieTriggerAsyncAcquire(&tTrig.tObj, &tGenieRecord, &iStatus);
  if (iResult != 0 || iStatus != 0) return Fail("ztGenieTriggerAsyncAcquire", iResult, iStatus);
  iResult = ztGenieWaitAcquire(&tTrig.tObj, 0, 0, &iStatus, &tGenieRecord);
  if (iResult != 0 || iStatus != 0) return Fail("ztGenieWaitAcquire", iResult, iStatus);
  ++tTrig.iFrames;
  if (!Save(sDir, "camera1_triggered.png", tTrig, &asSaved)) return 1;

  ztGenieTearDown(&tGenieRecord);
  if (!SaveContactSheet(sDir, &asSaved)) return 1;

  printf("\nSummary:\n  slot  MAC                size        frames  callbacks\n");
  for (int k = 0; k < kCameras; ++k) {
    const tCamInfo &tInfo = tGenieRecord.atCamInfo[k];
    printf("  %4d  %s  %4dx%-5d  %6d  %9d\n", tInfo.iSlot, tInfo.szMAC, tInfo.iWidth, tInfo.iHeight,
           s_aptHost[k]->iFrames, s_aptHost[k]->iCallbacks.load());
  }
  printf("\nImages written to %s/:\n", sDir.c_str());
  for (const std::string &sPath : asSaved) printf("  %s\n", sPath.c_str());
  return 0;
}
