/* Triggered frames, in both modes: a frame waits for its trigger, a
 * trigger from the selected source lands it, one from another source does
 * not, and a test can land it regardless. */
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr uint32_t kiCam = 1;
constexpr int32_t klOn = 1;

class TriggerTest : public SimTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(CorSimSetMode(GetParam()), 0u);
    ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, RecordCallback, &tRecorder, true, &tCam));
    ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "TriggerEnable", klOn));
  }

  void SelectSource(int32_t lSource) { ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "TriggerSource", lSource)); }

  void FireSoftware() { ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "TriggerSoftware", klOn)); }

  /* Asserts that the started frame is still waiting. */
  void ExpectWaiting() {
    const uint32_t ulLanded = CorSimFramesLanded(kiCam);
    EXPECT_EQ(CorXferWait(tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
    EXPECT_EQ(CorSimFramesLanded(kiCam), ulLanded);
  }

  tCallbackRecorder tRecorder;
  tCamObjects tCam;
};

TEST_P(TriggerTest, SoftwareTriggerLandsTheWaitingFrame) {
  ASSERT_NO_FATAL_FAILURE(SelectSource(CORSIM_TRIGGER_SOURCE_SOFTWARE));
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  ASSERT_NO_FATAL_FAILURE(FireSoftware());
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
}

TEST_P(TriggerTest, HardwareTriggerLandsTheWaitingFrame) {
  // The hardware input is the source a camera starts with.
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  ASSERT_EQ(CorSimFireTrigger(kiCam), 0u);
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
}

TEST_P(TriggerTest, TriggerFromTheOtherSourceIsIgnored) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(FireSoftware());  // the source is the hardware input
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  ASSERT_NO_FATAL_FAILURE(SelectSource(CORSIM_TRIGGER_SOURCE_SOFTWARE));
  EXPECT_EQ(CorSimFireTrigger(kiCam), CORSIM_STATUS_NOT_READY);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  // A test lands it whatever the trigger says.
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), 0u);
}

TEST_P(TriggerTest, TriggerWithNothingRunningIsNotKeptForTheNextStart) {
  EXPECT_EQ(CorSimFireTrigger(kiCam), CORSIM_STATUS_NOT_READY);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  // A trigger that was not used by a stopped start does not carry over.
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimFireTrigger(kiCam), 0u);
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  EXPECT_EQ(Calls(&tRecorder), 1u);
}

TEST_P(TriggerTest, EachTriggerOfAContinuousStartLandsOneFrame) {
  // Frames as fast as possible when not triggered, so only the trigger paces them.
  ASSERT_EQ(CorSimSetTiming(0, 0, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  constexpr uint32_t kulTriggers = 3;
  for (uint32_t i = 1; i <= kulTriggers; ++i) {
    ASSERT_EQ(CorSimFireTrigger(kiCam), 0u);
    ASSERT_TRUE(WaitForCalls(&tRecorder, i)) << i;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(kulShortWaitMs));
  EXPECT_EQ(Calls(&tRecorder), kulTriggers);
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
}

TEST_P(TriggerTest, SwitchingTheTriggerOffLetsTheFrameLandByItsMode) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "TriggerEnable", 0));
  if (GetParam() == CORSIM_MODE_TIMED) {
    EXPECT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  } else {
    ASSERT_NO_FATAL_FAILURE(ExpectWaiting());
  }
}

/* In timed mode a trigger can come before its frame is due. */
class EarlyTriggerTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
    ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, RecordCallback, &tRecorder, true, &tCam));
    ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "TriggerEnable", klOn));
  }

  tCallbackRecorder tRecorder;
  tCamObjects tCam;
};

TEST_F(EarlyTriggerTest, IsKeptForTheFrameItCameBefore) {
  // Short enough to keep the test short; should the trigger come late
  // after all, it lands the waiting frame and the test still holds.
  constexpr uint32_t kulDelayUs = 100000;
  ASSERT_EQ(CorSimSetTiming(kulDelayUs, CORSIM_INTERVAL_FROM_FRAME_RATE, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimFireTrigger(kiCam), 0u);
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
}

TEST_F(EarlyTriggerTest, IsDroppedByAStop) {
  // Long, so that the trigger surely comes before the frame is due.
  constexpr uint32_t kulDelayUs = 5000000;
  ASSERT_EQ(CorSimSetTiming(kulDelayUs, CORSIM_INTERVAL_FROM_FRAME_RATE, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimFireTrigger(kiCam), 0u);
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
  ASSERT_EQ(CorSimSetTiming(0, CORSIM_INTERVAL_FROM_FRAME_RATE, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
  EXPECT_EQ(Calls(&tRecorder), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, TriggerTest, ::testing::Values(CORSIM_MODE_MANUAL, CORSIM_MODE_TIMED),
                         [](const ::testing::TestParamInfo<uint32_t> &tInfo) {
                           return tInfo.param == CORSIM_MODE_MANUAL ? "Manual" : "Timed";
                         });

}  // namespace
}  // namespace simtest
