// Software-triggered single frames in a row: while the camera is in trigger
// mode its acquisition keeps running between the frames, so each frame
// costs a trigger and a frame and no AcquisitionStart or AcquisitionStop.
// The acquisition stops when the camera leaves trigger mode and when the
// transfer is freed (teardown), armed or not; a stopped transfer (a frame
// that never came) delivers nothing more while the camera waits for
// triggers.  Beside a live camera, whose run makes Fennick switch the
// trigger off and on around every frame's parameters, the acquisition
// runs on as well.  Each frame's pixels and the host's completions
// are checked as for any single frame; the camera's own acquisition
// register is read back to see whether it acquires.
#include <gtest/gtest.h>

#include <arv.h>

#include <chrono>
#include <string>
#include <thread>

#include "arv_suite.h"
#include "corapi.h"
#include "corarv.h"

namespace {

constexpr int kiFramesInARow = 5;
constexpr int32_t klFirstUserVal = 300;
constexpr double kdShortTimeoutS = 0.5;
constexpr uint32_t kulAcquiring = 1;
constexpr uint32_t kulStopped = 0;
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr int kiPolls = 100;  // of kPoll each: a frame of the fake camera comes within a second

class TriggeredFrames : public ArvSuite {
 protected:
  CORHANDLE Xfer() const { return m_tGenie.atCamDev[0].hXfer; }

  // The camera's acquisition register, read through the library's own
  // connection to it.
  uint32_t CameraAcquisition() const {
    uint32_t ulValue = kFakeAcquisitionUnread;
    EXPECT_EQ(CorArvReadCameraRegister(Xfer(), ARV_FAKE_CAMERA_REGISTER_ACQUISITION, &ulValue), 0u);
    return ulValue;
  }

  CorArvXferCounts Counts() const {
    CorArvXferCounts tCounts{};
    EXPECT_EQ(CorArvGetXferCounts(Xfer(), &tCounts), 0u);
    return tCounts;
  }

  // Starts a frame without waiting and returns the camera's acquisition
  // register while the frame waits for its trigger.
  uint32_t Arm(HostObject *ptHost, int32_t lUserVal) {
    int32_t iStatus = -1;
    EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 0, lUserVal, &iStatus, &m_tGenie), 0);
    EXPECT_EQ(iStatus, 0);
    int32_t iState = -1, iError = -1;
    EXPECT_EQ(ztGenieAcquireStatus(&ptHost->tObj, &iState, &iError, &m_tGenie), 0);
    EXPECT_EQ(iState, GENIE_STATE_PENDING);
    return CameraAcquisition();
  }

  // Fires the armed frame, waits for it and checks that it is the host's
  // one more completion, with the camera's picture; returns the picture's
  // offset (the frame id's).
  int32_t FireAndCheck(HostObject *ptHost, int32_t lUserVal) {
    const size_t ulBefore = DoneRecorder::Count();
    int32_t iStatus = -1;
    EXPECT_EQ(ztGenieTriggerAsyncAcquire(&ptHost->tObj, &m_tGenie, &iStatus), 0);
    EXPECT_EQ(iStatus, 0);
    EXPECT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
    EXPECT_EQ(iStatus, 0);
    return CheckCompleted(ptHost, lUserVal, ulBefore);
  }

  int32_t CheckCompleted(HostObject *ptHost, int32_t lUserVal, size_t ulBefore) {
    EXPECT_EQ(DoneRecorder::Count(), ulBefore + 1);
    if (DoneRecorder::Count() != ulBefore + 1) return -1;
    EXPECT_EQ(DoneRecorder::Calls()[ulBefore].ptObj, &ptHost->tObj);
    EXPECT_EQ(DoneRecorder::Calls()[ulBefore].lUserVal, lUserVal);
    int32_t iOffset = -1;
    std::string sWhy;
    EXPECT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                           ptHost->tImage.iPitch, &iOffset, &sWhy))
        << sWhy;
    return iOffset;
  }

  // Triggered frames in a row on slot 0; the acquisition stays on from the
  // first start on.
  void TakeTriggeredFrames(HostObject *ptHost, int iFrames, int32_t lFirstUserVal) {
    int32_t iLastOffset = -1;
    for (int i = 0; i < iFrames; ++i) {
      SCOPED_TRACE("triggered frame " + std::to_string(i));
      EXPECT_EQ(Arm(ptHost, lFirstUserVal + i), kulAcquiring) << "the camera acquires while the frame is armed";
      const int32_t iOffset = FireAndCheck(ptHost, lFirstUserVal + i);
      EXPECT_NE(iOffset, iLastOffset) << "each trigger brought a new frame";
      iLastOffset = iOffset;
      EXPECT_EQ(CameraAcquisition(), kulAcquiring) << "left acquiring for the next trigger";
    }
  }
};

TEST_F(TriggeredFrames, InARowKeepTheAcquisitionRunningUntilTheCameraLeavesTriggerMode) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.bTrigger = 1;
  ASSERT_EQ(CameraAcquisition(), kulStopped);
  TakeTriggeredFrames(ptHost, kiFramesInARow, klFirstUserVal);
  CorArvXferCounts tCounts = Counts();
  EXPECT_EQ(tCounts.ullAcquisitionStarts, 1u) << "one AcquisitionStart for all the triggered frames";
  EXPECT_EQ(tCounts.ullAcquisitionStops, 0u);
  EXPECT_EQ(tCounts.ullDelivered, static_cast<uint64_t>(kiFramesInARow));
  EXPECT_EQ(tCounts.ullDiscarded, 0u) << "the camera sent no frame it was not triggered for";
  EXPECT_EQ(DoneRecorder::Count(), static_cast<size_t>(kiFramesInARow));

  // Out of trigger mode: the acquisition left running stops before the
  // trigger goes off, and the free-running frame has a start of its own,
  // stopped after its frame as always.
  ptHost->tSettings.bTrigger = 0;
  const size_t ulBefore = DoneRecorder::Count();
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, klFirstUserVal - 1, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  CheckCompleted(ptHost, klFirstUserVal - 1, ulBefore);
  EXPECT_EQ(CameraAcquisition(), kulStopped);
  tCounts = Counts();
  EXPECT_EQ(tCounts.ullAcquisitionStarts, 2u);
  EXPECT_EQ(tCounts.ullAcquisitionStops, 2u) << "one on leaving trigger mode, one after the free-running frame";
  EXPECT_EQ(tCounts.ullDelivered, static_cast<uint64_t>(kiFramesInARow) + 1);

  // And back into trigger mode: the first triggered start starts the camera
  // again, the next one finds it running.
  ptHost->tSettings.bTrigger = 1;
  TakeTriggeredFrames(ptHost, 2, klFirstUserVal + kiFramesInARow);
  EXPECT_EQ(Counts().ullAcquisitionStarts, 3u);
  EXPECT_EQ(Counts().ullAcquisitionStops, 2u);
}

TEST_F(TriggeredFrames, StopWhileArmedEndsTheTransferAndTheCameraWaitsForTriggers) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kdShortTimeoutS);
  ptHost->tSettings.bTrigger = 1;
  TakeTriggeredFrames(ptHost, 1, klFirstUserVal);
  // The next frame is never fired: its wait runs out, Fennick completes it
  // by force and stops the transfer.  The camera, in trigger mode, goes on
  // waiting for triggers, as between any two triggered frames.
  const size_t ulBefore = DoneRecorder::Count();
  int32_t iStatus = -1;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, klFirstUserVal + 1, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  ASSERT_EQ(DoneRecorder::Count(), ulBefore + 1);
  EXPECT_EQ(DoneRecorder::Calls()[ulBefore].lUserVal, klFirstUserVal + 1);
  EXPECT_EQ(CameraAcquisition(), kulAcquiring);
  EXPECT_EQ(Counts().ullAcquisitionStops, 0u);

  // A trigger now brings a frame that no start asked for: the stopped
  // transfer delivers nothing and the host hears of nothing.
  const CORHANDLE hDevice = m_tGenie.atCamDev[0].hAcqDevice;
  const int32_t lSoftware = 2, lFire = 1, lFirstLine = 0;  // as ztGenieTriggerAsyncAcquire fires one
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(hDevice, "TriggerSource", &lSoftware, sizeof(lSoftware)), 0u);
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(hDevice, "TriggerSoftware", &lFire, sizeof(lFire)), 0u);
  // The camera takes the trigger as long as its source is software.
  for (int i = 0; i < kiPolls && Counts().ullDiscarded == 0; ++i) std::this_thread::sleep_for(kPoll);
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(hDevice, "TriggerSource", &lFirstLine, sizeof(lFirstLine)), 0u);
  EXPECT_EQ(Counts().ullDiscarded, 1u);
  EXPECT_EQ(Counts().ullDelivered, 1u);
  EXPECT_EQ(DoneRecorder::Count(), ulBefore + 1);

  // The next triggered frame takes the acquisition over as it runs.
  TakeTriggeredFrames(ptHost, 1, klFirstUserVal + 2);
  EXPECT_EQ(Counts().ullAcquisitionStarts, 1u);
  EXPECT_EQ(Counts().ullDelivered, 2u);
}

// While another camera runs live, Fennick sends the triggered camera's
// exposure and frame rate with every frame, switching its trigger off
// before and on after: the camera keeps its mode and its acquisition.
TEST_F(TriggeredFrames, BesideALiveCameraKeepTheAcquisitionRunning) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.bTrigger = 1;
  HostObject *ptLive = NewObject(1);
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  // The live run is reported once, with its first frame; the triggered
  // frames' completions are counted after it.
  for (int i = 0; i < kiPolls && DoneRecorder::Count() == 0; ++i) std::this_thread::sleep_for(kPoll);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  TakeTriggeredFrames(ptHost, kiFramesInARow, klFirstUserVal);
  EXPECT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  const CorArvXferCounts tCounts = Counts();
  EXPECT_EQ(tCounts.ullAcquisitionStarts, 1u);
  EXPECT_EQ(tCounts.ullAcquisitionStops, 0u);
  EXPECT_EQ(tCounts.ullDelivered, static_cast<uint64_t>(kiFramesInARow));
  EXPECT_EQ(m_tGenie.lError, 0);
}

// A switch out of trigger mode that nothing followed is carried out when
// the stream ends: the camera ends out of trigger mode and stopped.
TEST_F(TriggeredFrames, TriggerSwitchedOffLastIsOffAfterTeardown) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.bTrigger = 1;
  TakeTriggeredFrames(ptHost, 1, klFirstUserVal);
  const int32_t lOff = 0;
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(m_tGenie.atCamDev[0].hAcqDevice, "TriggerEnable", &lOff, sizeof(lOff)),
            0u);
  const std::string sDeviceId = DeviceIdOfSlot(0);
  TearDownFennick();
  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(sDeviceId, &tReadback, &sError)) << sError;
  EXPECT_EQ(tReadback.sTriggerMode, "Off");
  EXPECT_EQ(tReadback.ulAcquisition, kulStopped);
}

// Teardown frees the transfer with the acquisition left running between
// frames, or with a frame armed and waiting for its trigger.
class TriggeredFramesFreed : public TriggeredFrames, public ::testing::WithParamInterface<bool> {};

TEST_P(TriggeredFramesFreed, FreeStopsTheAcquisition) {
  const bool bArmed = GetParam();
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kdShortTimeoutS);
  ptHost->tSettings.bTrigger = 1;
  TakeTriggeredFrames(ptHost, 2, klFirstUserVal);
  if (bArmed) {
    EXPECT_EQ(Arm(ptHost, klFirstUserVal + 2), kulAcquiring);
  }
  const std::string sDeviceId = DeviceIdOfSlot(0);
  TearDownFennick();
  CorArvOpenCounts tOpen{};
  ASSERT_EQ(CorArvGetOpenCounts(&tOpen), 0u);
  EXPECT_EQ(tOpen.ulTransfers, 0u);
  EXPECT_EQ(tOpen.ulConnections, 0u);
  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(sDeviceId, &tReadback, &sError)) << sError;
  EXPECT_EQ(tReadback.ulAcquisition, kulStopped) << "the camera was stopped when its transfer went";
  EXPECT_EQ(tReadback.sTriggerMode, "On");
}

INSTANTIATE_TEST_SUITE_P(LeftRunningOrArmed, TriggeredFramesFreed, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &tInfo) {
                           return std::string(tInfo.param ? "armed" : "left_running");
                         });

}  // namespace
