/* Timed mode: frames that land by themselves, paced by the one-frame delay,
 * the camera's frame rate or an interval set by the test.  Only lower
 * bounds are checked against the clock ("nothing landed yet"), which a slow
 * machine cannot break. */
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

// The last of the kulCameras default cameras, numbered 0 to 3. TwoCamerasRunAtOnceWithJitter opens
// camera 0 next to it.
constexpr uint32_t kiCam = 3;
constexpr uint32_t kulFastIntervalUs = 1000;
constexpr int32_t klSlowRateMilliHz = 200;      // a frame every 5 s
constexpr int32_t klFastRateMilliHz = 1000000;  // a frame every millisecond

class TimedTest : public SimTest {
 protected:
  // The base SetUp resets the simulator and configures its cameras, so it has to run before the
  // mode is set and the camera opened. An ASSERT inside OpenCamera only leaves OpenCamera, so
  // ASSERT_NO_FATAL_FAILURE is what ends SetUp when a step in it fails.
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
    ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, RecordCallback, &tRecorder, true, &tCam));
  }

  // Its address is the callback's context, so it has to outlive the transfer. As a fixture member
  // it is destroyed only after TearDown has reset the simulator.
  tCallbackRecorder tRecorder;
  tCamObjects tCam;
};

TEST_F(TimedTest, OneFrameStartLandsByItselfAndEndsTheTransfer) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
  // Starts at 1 because the expected frame number is 0: a call that wrote nothing would fail the
  // check below.
  uint32_t iFrameCam = 0, ulFrame = 1;
  ASSERT_EQ(CorSimBufferFrame(tCam.hBuffer, &iFrameCam, &ulFrame), 1);
  EXPECT_EQ(iFrameCam, kiCam);
  EXPECT_EQ(ulFrame, 0u);
}

TEST_F(TimedTest, ContinuousFramesLandUntilStoppedAndNotAfter) {
  ASSERT_EQ(CorSimSetTiming(CORSIM_DEFAULT_ONE_FRAME_DELAY_US, kulFastIntervalUs, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  constexpr uint32_t kulFrames = 5;
  ASSERT_TRUE(WaitForCalls(&tRecorder, kulFrames));
  // Five frames do not end a continuous start, so a poll with timeout 0 still finds it running.
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), CORSIM_STATUS_TIMEOUT);
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
  // Stop alone could leave a callback under way. The wait lets it finish, so the count read next
  // is final.
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  const uint32_t ulCalls = Calls(&tRecorder);
  std::this_thread::sleep_for(std::chrono::milliseconds(kulShortWaitMs));
  EXPECT_EQ(Calls(&tRecorder), ulCalls);
  EXPECT_EQ(CorSimFramesLanded(kiCam), ulCalls);
  std::lock_guard<std::mutex> lk(tRecorder.mtx);
  // Event counts start at 1 and have no gaps: after five frames the recorder holds 1, 2, 3, 4, 5.
  for (uint32_t i = 0; i < ulCalls; ++i) EXPECT_EQ(tRecorder.vEventCounts[i], i + 1);
}

TEST_F(TimedTest, ContinuousFramesFollowTheCamerasFrameRate) {
  ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "FrameRate", klSlowRateMilliHz));
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  // Sleeps 40 ms, far less than the 5 s until the first frame is due.
  std::this_thread::sleep_for(std::chrono::milliseconds(kulShortWaitMs * 2));
  EXPECT_EQ(Calls(&tRecorder), 0u);
  // A running transfer refuses another start as busy, so it is stopped before the faster rate is
  // tried.
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);

  ASSERT_NO_FATAL_FAILURE(SetFeature(tCam.hDevice, "FrameRate", klFastRateMilliHz));
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  EXPECT_TRUE(WaitForCalls(&tRecorder, 3));
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
}

TEST_F(TimedTest, OneFrameDelayHoldsTheFrameBack) {
  constexpr uint32_t kulLongDelayUs = 5000000;
  ASSERT_EQ(CorSimSetTiming(kulLongDelayUs, CORSIM_INTERVAL_FROM_FRAME_RATE, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
  EXPECT_EQ(Calls(&tRecorder), 0u);
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
}

TEST_F(TimedTest, SwitchingModesTakesEffectOnARunningTransfer) {
  // The fixture chose timed mode. Going to manual before the start keeps the frame from landing
  // until the mode is switched back.
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_MANUAL), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);
  EXPECT_EQ(CorSimSetMode(7), CORSIM_STATUS_INVALID_ARGUMENT);
}

TEST_F(TimedTest, TwoCamerasRunAtOnceWithJitter) {
  ASSERT_EQ(CorSimSetTiming(0, kulFastIntervalUs, kulFastIntervalUs), 0u);
  tCallbackRecorder tOtherRecorder;
  tCamObjects tOther;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, RecordCallback, &tOtherRecorder, true, &tOther));
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  ASSERT_EQ(CorXferStart(tOther.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  EXPECT_TRUE(WaitForCalls(&tRecorder, 10));
  EXPECT_TRUE(WaitForCalls(&tOtherRecorder, 10));
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
  ASSERT_EQ(CorXferStop(tOther.hXfer), 0u);
  // Lets the last callback finish before the local tOtherRecorder goes out of scope, and keeps the
  // buffer and the landed count still while they are compared.
  ASSERT_EQ(CorXferWait(tOther.hXfer, kulLongWaitMs), 0u);
  uint32_t iFrameCam = 99, ulFrame = 0;
  ASSERT_EQ(CorSimBufferFrame(tOther.hBuffer, &iFrameCam, &ulFrame), 1);
  EXPECT_EQ(iFrameCam, 0u);
  // Frame numbers start at 0: after 10 landed frames the buffer holds frame 9.
  EXPECT_EQ(ulFrame + 1, CorSimFramesLanded(0));
}

}  // namespace
}  // namespace simtest
