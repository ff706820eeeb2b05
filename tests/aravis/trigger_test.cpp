// Triggered frames: a single frame started with the trigger enabled waits
// for the camera's first input line, which no simulated camera ever fires;
// the software trigger fires it, and a frame that is never fired ends with
// the camera library's time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "arv_suite.h"
#include "corarv.h"

namespace {

// Long enough for a frame of an untriggered camera at its 60 Hz to land.
constexpr auto kNoFrameWait = std::chrono::milliseconds(300);
constexpr double kShortTimeoutS = 0.5;
constexpr uint32_t kTextSize = 256;  // the status printer's buffers

TEST_F(ArvSuite, SoftwareTriggerFiresTheWaitingFrame) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.bTrigger = 1;
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 42, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(iStatus, 0);

  std::this_thread::sleep_for(kNoFrameWait);
  int32_t iState = -1, iError = -1;
  ASSERT_EQ(ztGenieAcquireStatus(&ptHost->tObj, &iState, &iError, &m_tGenie), 0);
  EXPECT_EQ(iState, GENIE_STATE_PENDING) << "the frame landed without its trigger";
  EXPECT_EQ(DoneRecorder::Count(), 0u);

  ASSERT_EQ(ztGenieTriggerAsyncAcquire(&ptHost->tObj, &m_tGenie, &iStatus), 0);
  EXPECT_EQ(iStatus, 0);
  ASSERT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 42);
  int32_t iOffset = -1;
  std::string sWhy;
  EXPECT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                         ptHost->tImage.iPitch, &iOffset, &sWhy))
      << sWhy;
  // The trigger run leaves the camera waiting on its first line again.
  const std::string sDeviceId = DeviceIdOfSlot(0);
  TearDownFennick();
  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(sDeviceId, &tReadback, &sError)) << sError;
  EXPECT_EQ(tReadback.sTriggerMode, "On");
  EXPECT_EQ(tReadback.sTriggerSource, "Line0") << "TriggerSource 0 is the camera's first line";
}

TEST_F(ArvSuite, UnfiredFrameEndsWithTheCameraLibrarysTimeout) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kShortTimeoutS);
  ptHost->tSettings.bTrigger = 1;
  int32_t iStatus = -1;
  // The transfer wait runs out: Fennick reads the time-out byte as its
  // time-out, completes the frame by force, stops its transfer and fails
  // the call.
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 5, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 5);
  const CORHANDLE hXfer = m_tGenie.atCamDev[0].hXfer;
  EXPECT_EQ(CorXferWait(hXfer, 0), 0u) << "the transfer of the forced frame was stopped";

  // The same time-out seen directly, on a start of its own that waits for
  // the trigger: its lowest byte, and a text that says what the transfer
  // saw.
  ASSERT_EQ(CorXferStart(hXfer, 1), 0u);
  const CORSTATUS ulStatus = CorXferWait(hXfer, 0);
  EXPECT_EQ(CorXferStop(hXfer), 0u);
  EXPECT_EQ(ulStatus & CORARV_STATUS_KIND_MASK, COR_STATUS_TIMEOUT_BYTE);
  char szId[kTextSize] = {}, szInfo[kTextSize] = {}, szLevel[kTextSize] = {}, szModule[kTextSize] = {};
  CorManGetStatusTextEx(ulStatus, szId, kTextSize, szInfo, kTextSize, szLevel, kTextSize, szModule, kTextSize);
  EXPECT_NE(std::string(szId).find("CORARV_TIMEOUT"), std::string::npos) << szId;
  EXPECT_NE(std::string(szInfo).find("did not end within 0 ms"), std::string::npos) << szInfo;
}

}  // namespace
