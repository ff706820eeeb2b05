/* What the simulator's tests share: a fixture that resets the simulator
 * around every test, a callback that records what it was called with, and
 * helpers that open and close the objects of one camera. */
#ifndef FENNICK_TESTS_SIM_FIXTURE_H
#define FENNICK_TESTS_SIM_FIXTURE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "corapi.h"
#include "corsim.h"

namespace simtest {

constexpr uint32_t kulCameras = 4;
// Upper bound for a wait that has to succeed: long, so a slow machine (or
// wine, or a sanitizer) does not fail a test that is right.
constexpr uint32_t kulLongWaitMs = 2000;
// A wait that has to run out: short, it only has to show nothing happened.
constexpr uint32_t kulShortWaitMs = 20;
constexpr uint32_t kulOneFrame = 1;
constexpr uint32_t kulDeviceIndex = 0;

/* Counts callbacks and keeps what the last one was called with. */
struct tCallbackRecorder {
  std::mutex mtx;
  std::condition_variable cv;
  uint32_t ulCalls = 0;
  void *pLastContext = nullptr;
  uint32_t ulLastEventType = 0;
  std::vector<uint32_t> vEventCounts;
};

inline uint32_t COR_CALL RecordCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  auto *ptRecorder = static_cast<tCallbackRecorder *>(pContext);
  std::lock_guard<std::mutex> lk(ptRecorder->mtx);
  ++ptRecorder->ulCalls;
  ptRecorder->pLastContext = pContext;
  ptRecorder->ulLastEventType = ulEventType;
  ptRecorder->vEventCounts.push_back(ulEventCount);
  ptRecorder->cv.notify_all();
  return 0;
}

/* True once the recorder has seen at least ulCalls callbacks, false when
 * kulLongWaitMs ran out first. */
inline bool WaitForCalls(tCallbackRecorder *ptRecorder, uint32_t ulCalls) {
  std::unique_lock<std::mutex> lk(ptRecorder->mtx);
  return ptRecorder->cv.wait_for(lk, std::chrono::milliseconds(kulLongWaitMs),
                                 [&] { return ptRecorder->ulCalls >= ulCalls; });
}

inline uint32_t Calls(tCallbackRecorder *ptRecorder) {
  std::lock_guard<std::mutex> lk(ptRecorder->mtx);
  return ptRecorder->ulCalls;
}

/* The objects through which one camera is acquired from. */
struct tCamObjects {
  CORHANDLE hServer = 0;
  CORHANDLE hDevice = 0;
  CORHANDLE hBuffer = 0;
  CORHANDLE hXfer = 0;
};

inline CorSimCameraConfig Config(uint32_t iCam) {
  CorSimCameraConfig tConfig;
  CorSimDefaultCamera(iCam, &tConfig);
  return tConfig;
}

/* Opens server, full device, a buffer the camera's size and format, and a
 * transfer with pfnCallback registered for end of frame; connected when
 * bConnect. */
inline void OpenCamera(uint32_t iCam, CORCALLBACK pfnCallback, void *pContext, bool bConnect, tCamObjects *ptObjects) {
  char szName[COR_SERVER_NAME_SIZE] = "";
  ASSERT_EQ(CorManGetServerByIndex(static_cast<int32_t>(iCam + 1), szName, &ptObjects->hServer), 0u);
  ASSERT_EQ(CorAcqDeviceGetHandle(ptObjects->hServer, kulDeviceIndex, &ptObjects->hDevice), 0u);
  int32_t lWidth = 0, lHeight = 0, lFormat = 0;
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(ptObjects->hDevice, "Width", &lWidth, sizeof(lWidth)), 0u);
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(ptObjects->hDevice, "Height", &lHeight, sizeof(lHeight)), 0u);
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(ptObjects->hDevice, "SaperaBufferFormat", &lFormat, sizeof(lFormat)), 0u);
  CORHANDLE hSystem = 0;
  ASSERT_EQ(CorManGetServerByIndex(0, szName, &hSystem), 0u);
  ASSERT_EQ(CorBufferNew(hSystem, static_cast<uint32_t>(lWidth), static_cast<uint32_t>(lHeight),
                         static_cast<uint32_t>(lFormat), COR_BUFFER_TYPE_CONTIGUOUS, &ptObjects->hBuffer),
            0u);
  ASSERT_EQ(CorXferNew(ptObjects->hServer, ptObjects->hDevice, ptObjects->hBuffer, nullptr, &ptObjects->hXfer), 0u);
  if (pfnCallback != nullptr) {
    ASSERT_EQ(CorXferRegisterCallback(ptObjects->hXfer, COR_XFER_EVENT_END_OF_FRAME, pfnCallback, pContext), 0u);
  }
  if (bConnect) {
    ASSERT_EQ(CorXferConnect(ptObjects->hXfer), 0u);
  }
}

inline void SetFeature(CORHANDLE hDevice, const char *szName, int32_t lValue) {
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(hDevice, szName, &lValue, sizeof(lValue)), 0u) << szName;
}

/* Resets the simulator around every test and configures kulCameras default
 * cameras. */
class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CorSimReset(), 0u);
    std::vector<CorSimCameraConfig> vConfig;
    for (uint32_t i = 0; i < kulCameras; ++i) vConfig.push_back(Config(i));
    ASSERT_EQ(CorSimSetCameras(kulCameras, vConfig.data()), 0u);
  }
  void TearDown() override { EXPECT_EQ(CorSimReset(), 0u); }
};

}  // namespace simtest

#endif /* FENNICK_TESTS_SIM_FIXTURE_H */
