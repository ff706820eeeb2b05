/* Many cameras, host threads and simulator threads at once, with and
 * without random failures: every frame a callback sees is whole, every wait
 * ends, and nothing is left open.  Meant to be run under ThreadSanitizer as
 * much as to pass on its own. */
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr uint32_t kulStressCameras = 8;
constexpr uint32_t kulWidth = 64, kulHeight = 48;
constexpr uint32_t kulRounds = 60;
constexpr uint32_t kulContinuousEvery = 5;  // every n-th round runs continuous for a moment
constexpr uint32_t kulFastIntervalUs = 200;
constexpr CORSTATUS kulInjected = 0xC0DE0003u;

/* Per camera: what its callback checks against, and what it found. */
struct tCheckedCamera {
  uint32_t iCam = 0;
  CORHANDLE hBuffer = 0;
  std::atomic<uint32_t> ulFrames{0};
  std::atomic<uint32_t> ulBad{0};
};

/* Checks that the buffer holds, whole, the frame the simulator says landed
 * last: one row picked by the frame number, compared byte for byte. */
uint32_t COR_CALL CheckingCallback(void *pContext, uint32_t, uint32_t) {
  auto *ptCam = static_cast<tCheckedCamera *>(pContext);
  uint32_t iFrameCam = 0, ulFrame = 0, ulCount = 0;
  uint8_t aucRow[kulWidth], aucExpected[kulWidth];
  const uint32_t ulRow = ptCam->ulFrames.load() % kulHeight;
  const bool bGood =
      CorSimBufferFrame(ptCam->hBuffer, &iFrameCam, &ulFrame) == 1 && iFrameCam == ptCam->iCam &&
      CorBufferReadLine(ptCam->hBuffer, 0, ulRow, kulWidth - 1, ulRow, &ulCount, aucRow, sizeof(aucRow)) == 0;
  CorSimPatternRow(iFrameCam, ulFrame, ulRow, aucExpected, kulWidth);
  if (!bGood || memcmp(aucRow, aucExpected, kulWidth) != 0) ++ptCam->ulBad;
  ++ptCam->ulFrames;
  return 0;
}

class StressTest : public SimTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CorSimReset(), 0u);
    std::vector<CorSimCameraConfig> vConfig;
    for (uint32_t i = 0; i < kulStressCameras; ++i) {
      vConfig.push_back(Config(i));
      vConfig.back().ulWidth = kulWidth;
      vConfig.back().ulHeight = kulHeight;
    }
    ASSERT_EQ(CorSimSetCameras(kulStressCameras, vConfig.data()), 0u);
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
    ASSERT_EQ(CorSimSetTiming(kulFastIntervalUs, kulFastIntervalUs, kulFastIntervalUs), 0u);
    CorSimSetCallLog(0);
  }

  static void ExpectNothingOpen() {
    CorSimOpenCounts tCounts;
    ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
    EXPECT_EQ(tCounts.ulDevices, 0u);
    EXPECT_EQ(tCounts.ulBuffers, 0u);
    EXPECT_EQ(tCounts.ulTransfers, 0u);
    EXPECT_EQ(tCounts.ulFeatures, 0u);
  }
};

TEST_F(StressTest, CamerasHostThreadsAndTriggersAtOnce) {
  tCheckedCamera atChecked[kulStressCameras];
  tCamObjects atCams[kulStressCameras];
  for (uint32_t i = 0; i < kulStressCameras; ++i) {
    atChecked[i].iCam = i;
    ASSERT_NO_FATAL_FAILURE(OpenCamera(i, CheckingCallback, &atChecked[i], true, &atCams[i]));
    atChecked[i].hBuffer = atCams[i].hBuffer;
  }
  std::atomic<uint32_t> ulFailedWaits{0};
  std::atomic<bool> bDone{false};
  std::vector<std::thread> vThreads;
  for (uint32_t i = 0; i < kulStressCameras; ++i) {
    vThreads.emplace_back([&, i] {
      const CORHANDLE hXfer = atCams[i].hXfer;
      for (uint32_t r = 0; r < kulRounds; ++r) {
        const bool bContinuous = r % kulContinuousEvery == 0;
        if (CorXferStart(hXfer, bContinuous ? COR_XFER_COUNT_CONTINUOUS : kulOneFrame) != 0) ++ulFailedWaits;
        if (bContinuous) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          CorXferStop(hXfer);
        }
        if (CorXferWait(hXfer, kulLongWaitMs) != 0) ++ulFailedWaits;
      }
    });
  }
  // Meanwhile: triggers, hand-landed frames, feature writes and readback on
  // any camera, none of which may disturb the frames above.
  std::thread thChaos([&] {
    CORHANDLE ahReadOnly[kulStressCameras];
    for (uint32_t i = 0; i < kulStressCameras; ++i) {
      CorAcqDeviceGetHandleReadOnly(atCams[i].hServer, kulDeviceIndex, &ahReadOnly[i]);
    }
    for (uint32_t n = 0; !bDone.load(); ++n) {
      const uint32_t iCam = n % kulStressCameras;
      const int32_t lGain = static_cast<int32_t>(n);
      CorAcqDeviceSetFeatureValueByName(ahReadOnly[iCam], "Gain", &lGain, sizeof(lGain));
      CorSimFireTrigger(iCam);
      CorSimLandFrameAsync(iCam);
      int32_t lRead = 0;
      CorSimGetFeature(iCam, "Gain", &lRead);
      CorSimOpenCounts tCounts;
      CorSimGetOpenCounts(&tCounts);
      std::this_thread::yield();
    }
    for (const CORHANDLE hReadOnly : ahReadOnly) CorAcqDeviceRelease(hReadOnly);
  });
  for (std::thread &thHost : vThreads) thHost.join();
  bDone = true;
  thChaos.join();

  EXPECT_EQ(ulFailedWaits.load(), 0u);
  for (uint32_t i = 0; i < kulStressCameras; ++i) {
    EXPECT_EQ(atChecked[i].ulBad.load(), 0u) << "camera " << i;
    EXPECT_GE(atChecked[i].ulFrames.load(), kulRounds - kulRounds / kulContinuousEvery) << "camera " << i;
    ASSERT_EQ(CorXferFree(atCams[i].hXfer), 0u);
    ASSERT_EQ(CorBufferFree(atCams[i].hBuffer), 0u);
    ASSERT_EQ(CorAcqDeviceRelease(atCams[i].hDevice), 0u);
  }
  ASSERT_NO_FATAL_FAILURE(ExpectNothingOpen());
}

enum eLeftKind { kLeftDevice, kLeftBuffer, kLeftXfer };
using tLeftObjects = std::vector<std::pair<eLeftKind, CORHANDLE>>;

/* Opens, runs and closes one camera's objects as a host would, giving up at
 * the first failure; what it could not free is left in pvhLeft for later. */
void OpenRunClose(uint32_t iCam, tLeftObjects *pvhLeft) {
  char szName[COR_SERVER_NAME_SIZE];
  CORHANDLE hServer = 0, hSystem = 0, hDevice = 0, hBuffer = 0, hXfer = 0;
  bool bOk = CorManGetServerByIndex(static_cast<int32_t>(iCam + 1), szName, &hServer) == 0 &&
             CorManGetServerByIndex(0, szName, &hSystem) == 0 &&
             CorAcqDeviceGetHandle(hServer, kulDeviceIndex, &hDevice) == 0;
  bOk =
      bOk && CorBufferNew(hSystem, kulWidth, kulHeight, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &hBuffer) == 0;
  bOk = bOk && CorXferNew(hServer, hDevice, hBuffer, nullptr, &hXfer) == 0;
  bOk = bOk && CorXferConnect(hXfer) == 0 && CorXferStart(hXfer, kulOneFrame) == 0;
  if (bOk) CorXferWait(hXfer, kulLongWaitMs);
  if (hXfer != 0 && CorXferFree(hXfer) != 0) pvhLeft->emplace_back(kLeftXfer, hXfer);
  if (hBuffer != 0 && CorBufferFree(hBuffer) != 0) pvhLeft->emplace_back(kLeftBuffer, hBuffer);
  if (hDevice != 0 && CorAcqDeviceRelease(hDevice) != 0) pvhLeft->emplace_back(kLeftDevice, hDevice);
}

TEST_F(StressTest, RandomFailuresLeaveNothingBrokenAndEverythingFreeable) {
  constexpr uint32_t kulThreads = 4;
  constexpr uint32_t kulCycles = 150;
  ASSERT_EQ(CorSimFailRandom(0.05, 7, kulInjected), 0u);
  tLeftObjects avhLeft[kulThreads];
  std::vector<std::thread> vThreads;
  for (uint32_t t = 0; t < kulThreads; ++t) {
    vThreads.emplace_back([&, t] {
      for (uint32_t c = 0; c < kulCycles; ++c) OpenRunClose(t, &avhLeft[t]);
    });
  }
  for (std::thread &thHost : vThreads) thHost.join();
  EXPECT_GT(CorSimFaultCount(), 0u);
  CorSimClearFaults();
  for (const auto &vhLeft : avhLeft) {
    for (const auto &[iKind, hObject] : vhLeft) {
      const CORSTATUS ulStatus = iKind == kLeftXfer     ? CorXferFree(hObject)
                                 : iKind == kLeftBuffer ? CorBufferFree(hObject)
                                                        : CorAcqDeviceRelease(hObject);
      EXPECT_EQ(ulStatus, 0u);
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectNothingOpen());
}

}  // namespace
}  // namespace simtest
