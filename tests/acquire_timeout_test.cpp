// The object's dTimeout as the waits use it: seconds times 1000,
// truncated toward zero to 32 bits, a negative value passed on as its
// 32-bit pattern (-0.001 s is the endless wait 0xFFFFFFFF), values beyond
// the 32-bit range held at its end.  The camera library's transfer wait
// receives exactly that; a zero time-out does not wait for a frame that has
// not come, and a negative one outlasts any late frame.
#include <math.h>
#include <stdint.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class TimeoutTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(1);
  }
};

struct TimeoutCase {
  const char *szName;
  double dTimeoutS;
  int32_t lWaitMs;  // the transfer wait's milliseconds as a signed 32-bit number
};

class TimeoutConversionTest : public TimeoutTest, public testing::WithParamInterface<TimeoutCase> {};

// The frame has landed before the wait, so no wait here lasts.
TEST_P(TimeoutConversionTest, TransferWaitGetsTheObjectsMilliseconds) {
  HostObject *ptHost = NewObject(0, GetParam().dTimeoutS);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  const uint32_t ulMark = CallMark();
  EXPECT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(CallTrace(ulMark), Lines{"CorXferWait(" + std::to_string(GetParam().lWaitMs) + ")"});
}

INSTANTIATE_TEST_SUITE_P(
    Seconds, TimeoutConversionTest,
    testing::Values(TimeoutCase{"TwoAndAHalf", 2.5, 2500}, TimeoutCase{"UnderAMillisecond", 0.0009, 0},
                    TimeoutCase{"Zero", 0.0, 0}, TimeoutCase{"MinusAMillisecondIsTheEndlessWait", -0.001, -1},
                    TimeoutCase{"MinusOne", -1.0, -1000}, TimeoutCase{"BeyondThe32BitRange", 1e9, INT32_MAX},
                    TimeoutCase{"NotANumber", NAN, 0}),
    [](const testing::TestParamInfo<TimeoutCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(TimeoutTest, ZeroDoesNotWaitForAFrameThatHasNotCome) {
  HostObject *ptHost = NewObject(0, 0.0);
  int32_t iStatus = -7;
  const auto tStart = std::chrono::steady_clock::now();
  const std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie), -1); });
  const double dElapsedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_TIMEOUT));
  ASSERT_EQ(DoneRecorder::Count(), 1u) << "completed by force at once";
  EXPECT_EQ(DoneRecorder::Calls()[0].tThread, std::this_thread::get_id());
  printf("zero time-out: returned after %.3f s\n", dElapsedS);
}

// A negative time-out never runs out: the frame that lands long after the
// wait began completes the acquisition normally.
TEST_F(TimeoutTest, NegativeOutlastsALateFrame) {
  HostObject *ptHost = NewObject(0, -1.0);
  int32_t iStatus = -7;
  int32_t iResult = -7;
  std::thread::id tWaiterId;
  std::thread tWaiter([&] {
    tWaiterId = std::this_thread::get_id();
    iResult = ztGenieAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(DoneRecorder::Count(), 0u) << "still waiting";
  EXPECT_EQ(CorSimLandFrame(0), 0u);
  tWaiter.join();
  EXPECT_EQ(iResult, 0);
  EXPECT_EQ(iStatus, 0);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_NE(DoneRecorder::Calls()[0].tThread, tWaiterId) << "the frame completed it, on the camera's thread";
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, kCamHeight));
}

}  // namespace
