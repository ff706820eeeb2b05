// Live acquisition from a simulated camera: every frame raises the host's
// live-frame flag and sets the slot's done event, the host hears of the live
// acquisition once, the stop finds the event set, and the image holds the
// camera's picture.
#include <gtest/gtest.h>

#include <string>

#include "arv_suite.h"
#include "atomic_field.h"
#include "corarv.h"
#include "genie.h"

namespace {

constexpr int32_t kLiveRateHz = 10;  // a frame rate the live cap imposes on the camera
constexpr int kFramesWatched = 5;
constexpr DWORD kFrameWaitMs = 3000;
constexpr double kRateToleranceHz = 0.01;  // the fake camera keeps the rate as a period in microseconds

TEST_F(ArvSuite, EveryLiveFrameRaisesTheFlagAndSetsTheDoneEvent) {
  SetUpFennick();
  const int32_t iSlot = ExpectedCameras() - 1;
  HostObject *ptHost = NewObject(static_cast<int16_t>(iSlot));
  ptHost->tView.iLiveMaxRate = kLiveRateHz;
  tGenieAcqEntry *ptEntry = &tGenieAcq[iSlot];
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 1, 7, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(iStatus, 0);

  // The image itself is read only once the stop has ended the transfer:
  // while frames land, the library overwrites it at any moment.
  for (int k = 0; k < kFramesWatched; ++k) {
    SCOPED_TRACE("live frame " + std::to_string(k));
    // Cleared before the reset: a frame in between raises both again.
    AtomicStore(&ptHost->tState.bLiveFrame, 0);
    ResetEvent(ptEntry->Words().hDoneEvent);
    ASSERT_EQ(WaitForSingleObject(ptEntry->Words().hDoneEvent, kFrameWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(AtomicLoad(&ptHost->tState.bLiveFrame), 1) << "the done event came without the live-frame flag";
  }

  CorArvXferCounts tCounts{};
  ASSERT_EQ(CorArvGetXferCounts(m_tGenie.atCamDev[iSlot].hXfer, &tCounts), 0u);
  EXPECT_GE(tCounts.ullDelivered, static_cast<uint64_t>(kFramesWatched));
  EXPECT_EQ(tCounts.ullIncomplete, 0u);

  ASSERT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0) << "the stop found no frame since the start";
  EXPECT_EQ(m_tGenie.bLive, 0);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 7);
  int32_t iOffset = -1;
  std::string sWhy;
  EXPECT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                         ptHost->tImage.iPitch, &iOffset, &sWhy))
      << sWhy;

  // The live cap reached the camera as its frame rate, in hertz.
  const std::string sDeviceId = DeviceIdOfSlot(iSlot);
  TearDownFennick();
  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(sDeviceId, &tReadback, &sError)) << sError;
  EXPECT_NEAR(tReadback.dFrameRateHz, kLiveRateHz, kRateToleranceHz);
}

// A single frame on the live camera stops the live acquisition first and
// then delivers a frame of its own.
TEST_F(ArvSuite, SingleFrameOnTheLiveCameraEndsTheLiveAcquisition) {
  SetUpFennick();
  HostObject *ptLive = NewObject(0);
  HostObject *ptSingle = NewObject(0);
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 1, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(WaitForSingleObject(tGenieAcq[0].Words().hDoneEvent, kFrameWaitMs), WAIT_OBJECT_0);

  ASSERT_EQ(ztGenieAcquire(&ptSingle->tObj, 1, 2, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(m_tGenie.bLive, 0);
  int32_t iOffset = -1;
  std::string sWhy;
  EXPECT_TRUE(IsFakeRamp(ptSingle->abPixels.data(), ptSingle->tImage.iRowLen, ptSingle->tImage.iRows,
                         ptSingle->tImage.iPitch, &iOffset, &sWhy))
      << sWhy;
  ASSERT_EQ(DoneRecorder::Count(), 2u);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 1);
  EXPECT_EQ(DoneRecorder::Calls()[1].lUserVal, 2);
}

}  // namespace
