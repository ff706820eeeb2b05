// Single frames: taking one with and without waiting, the status export
// through a frame's life, waiting for it afterwards, the two ways a wait
// runs out of time, a failed transfer start, a slot that stays locked, and
// a single frame on the camera of a running live acquisition.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "slot_test_access.h"
#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "locks.h"

namespace {

using Lines = std::vector<std::string>;

class SingleFrameTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(1);
  }

  int32_t State(HostObject *ptHost) {
    int32_t iState = -7;
    int32_t iError = -7;
    EXPECT_EQ(ztGenieAcquireStatus(&ptHost->tObj, &iState, &iError, &m_tGenie), 0);
    EXPECT_EQ(iError, 0);
    return iState;
  }

  void ExpectOneCall(const HostObject &tHost, int32_t lUserVal, bool bOnThisThread) {
    const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
    ASSERT_EQ(atCalls.size(), 1u);
    EXPECT_EQ(atCalls[0].ptObj, &tHost.tObj);
    EXPECT_EQ(atCalls[0].lUserVal, lUserVal);
    EXPECT_EQ(atCalls[0].tThread == std::this_thread::get_id(), bOnThisThread);
  }

  void ExpectSlotIdle() {
    EXPECT_EQ(Pending(0), 0);
    EXPECT_EQ(SlotLockWord(0), 0);
    EXPECT_EQ(m_tGenie.lRWState, 0);
  }
};

TEST_F(SingleFrameTest, WaitingReturnsWithTheFrameInTheImageAndTheHostTold) {
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  auto ptHost = NewObject(0, 2.0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 42, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  ExpectOneCall(*ptHost, 42, false);
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, kCamHeight));
  // The first acquisition after set-up writes the trigger, whatever set-up
  // assumed.
  EXPECT_EQ(CallTrace(0), (Lines{"CorXferWait(2000)", "TriggerEnable=0", "CorXferStart(1)", "CorXferWait(2000)"}));
  ExpectSlotIdle();
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, nullptr) << "a completed frame's object is the host's again";
}

// The status query does not wait for a frame, nor for a host thread that
// waits for one under its read hold; it waits only while a writer holds
// the record, and answers as soon as the writer lets go.
TEST_F(SingleFrameTest, StatusWaitsOnlyWhileAWriterHoldsTheRecord) {
  auto ptHost = NewObject(0, 5.0);
  int32_t iWaitStatus = -7;
  std::thread tWaiter([&] { ztGenieAcquire(&ptHost->tObj, 1, 7, &iWaitStatus, &m_tGenie); });
  while (Pending(0) == 0) std::this_thread::yield();
  EXPECT_EQ(State(ptHost), GENIE_STATE_PENDING) << "answered beside the waiting reader";
  // The frame is pending a moment before its transfer starts.
  while (CorSimLandFrame(0) != 0) std::this_thread::yield();
  tWaiter.join();
  EXPECT_EQ(iWaitStatus, 0);

  ASSERT_NE(GET_WRITE_LOCK(&m_tGenie.lRWState), 0);
  std::atomic<int32_t> iState{-7};
  std::thread tAsker([&] { iState = State(ptHost); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(iState.load(), -7) << "still waiting for the writer";
  RELEASE_WRITE_LOCK(&m_tGenie.lRWState);
  tAsker.join();
  EXPECT_EQ(iState.load(), GENIE_STATE_IDLE);
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, StatusThroughAFramesLife) {
  auto ptHost = NewObject(0);
  auto ptOther = NewObject(0);
  EXPECT_EQ(State(ptHost), GENIE_STATE_IDLE);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 7, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(State(ptHost), GENIE_STATE_PENDING);
  EXPECT_EQ(State(ptOther), GENIE_STATE_PENDING) << "the state is the camera's";
  EXPECT_EQ(SlotLockWord(0), 1) << "the pending frame holds the slot";
  EXPECT_EQ(DoneRecorder::Count(), 0u);

  ASSERT_EQ(CorSimLandFrame(0), 0u);
  ExpectOneCall(*ptHost, 7, false);
  EXPECT_EQ(State(ptHost), GENIE_STATE_IDLE);
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, kCamHeight));

  const uint32_t ulMark = CallMark();
  iStatus = -7;
  EXPECT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 123, -456, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(CallTrace(ulMark), Lines{"CorXferWait(1000)"}) << "only the transfer wait";
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, TransferWaitTimeOutCompletesByForce) {
  auto ptHost = NewObject(0, 0.1);
  int32_t iStatus = -7;
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie), -1); });
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_TIMEOUT));
  // The frame that did not come is stopped, so it cannot land later.
  EXPECT_EQ(CallTrace(0), (Lines{"CorXferWait(100)", "TriggerEnable=0", "CorXferStart(1)", "CorXferWait(100) !", "CorManGetStatusTextEx",
                                 "CorXferStop", "CorXferWait(1000)"}));
  ExpectOneCall(*ptHost, 3, true);
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, DoneEventTimeOutCompletesByForceAndSucceeds) {
  auto ptHost = NewObject(0, 0.1);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 3, &iStatus, &m_tGenie), 0);
  // The transfer ends without its frame: the transfer wait succeeds and only
  // the done event stays unset.
  ASSERT_EQ(CorXferStop(m_tGenie.atCamDev[0].hXfer), 0u);
  const uint32_t ulMark = CallMark();
  std::string sOut =
      CaptureStdout([&] { EXPECT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0); });
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, "_ztGenieWaitAcquire2: Timeout waiting for acquisition to complete\n");
  EXPECT_EQ(CallTrace(ulMark), (Lines{"CorXferWait(100)", "CorXferStop", "CorXferWait(1000)"}));
  ExpectOneCall(*ptHost, 3, true);
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, FailedTransferStartStillTellsTheHostOnce) {
  auto ptHost = NewObject(0);
  ASSERT_EQ(CorSimFailNth("CorXferStart", 1, CORSIM_STATUS_INJECTED), 0u);
  int32_t iStatus = -7;
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 11, &iStatus, &m_tGenie), -1); });
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED));
  EXPECT_EQ(CallTrace(0), (Lines{"CorXferWait(1000)", "TriggerEnable=0", "CorXferStart(1) !", "CorManGetStatusTextEx", "CorXferStop",
                                 "CorXferWait(1000)"}));
  ExpectOneCall(*ptHost, 11, true);
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, SecondFrameWaitsOutTheFirst) {
  auto ptFirst = NewObject(0);
  auto ptSecond = NewObject(0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptFirst->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  // The first frame lands while the second call starts: whether the call
  // still finds it pending or not, it lets it end before it starts its own.
  ASSERT_EQ(CorSimLandFrameAsync(0), 0u);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(ztGenieAcquire(&ptSecond->tObj, 0, 2, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(CallTrace(ulMark), (Lines{"CorXferWait(1000)", "CorXferStart(1)"}));
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].ptObj, &ptFirst->tObj);
  EXPECT_TRUE(ImageHoldsFrame(*ptFirst, 0, 0, kCamHeight));
  EXPECT_EQ(Pending(0), 1);
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, &ptSecond->tObj);

  ASSERT_EQ(CorSimLandFrame(0), 0u);
  ASSERT_EQ(DoneRecorder::Count(), 2u);
  EXPECT_EQ(DoneRecorder::Calls()[1].ptObj, &ptSecond->tObj);
  EXPECT_EQ(DoneRecorder::Calls()[1].lUserVal, 2);
  EXPECT_TRUE(ImageHoldsFrame(*ptSecond, 0, 1, kCamHeight));
  EXPECT_TRUE(ImageHoldsFrame(*ptFirst, 0, 0, kCamHeight)) << "the first image keeps its own frame";
  ExpectSlotIdle();
}

TEST_F(SingleFrameTest, SlotThatStaysLockedCompletesItsPendingFrame) {
  // A frame of another object is pending with its hold on the slot, and
  // the wait for it fails without completing it, so the write lock stays
  // out of reach for the whole second.
  auto ptBlocking = NewObject(0);
  auto ptHost = NewObject(0, 0.05);
  tSlotTestAccess::FrameObject(tGenieAcq[0]).store(&ptBlocking->tObj);
  tSlotTestAccess::UserVal(tGenieAcq[0]).store(99);
  tSlotTestAccess::Pending(tGenieAcq[0]).store(1);
  GET_READ_LOCK(tSlotTestAccess::SlotLockWord(tGenieAcq[0]));
  ASSERT_EQ(CorSimFailNth("CorXferWait", 1, CORSIM_STATUS_INJECTED), 0u);

  int32_t iStatus = -7;
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 5, &iStatus, &m_tGenie), -1); });
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED) +
                      LockTimeoutLines("Acq: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lRWState) failed\n"));
  ExpectOneCall(*ptBlocking, 99, true);
  EXPECT_EQ(CallsOf(0, "CorXferStart").size(), 0u) << "no frame was started";
  ExpectSlotIdle();
}

struct LiveCameraCase {
  const char *szName;
  bool bLiveFrameLanded;  // the live acquisition's first frame came before
  Lines aszTrace;         // calls of the single-frame call
  std::string sOut;
  int32_t iStatus;
};

class SingleFrameOnLiveCameraTest : public SingleFrameTest, public testing::WithParamInterface<LiveCameraCase> {};

TEST_P(SingleFrameOnLiveCameraTest, StopsTheLiveAcquisitionFirst) {
  const LiveCameraCase &tCase = GetParam();
  auto ptLive = NewObject(0, 0.05);
  auto ptHost = NewObject(0, 0.05);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 4, &iStatus, &m_tGenie), 0);
  if (tCase.bLiveFrameLanded) {
    ASSERT_EQ(CorSimLandFrame(0), 0u);
  }

  const uint32_t ulMark = CallMark();
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 6, &iStatus, &m_tGenie), 0); });
  EXPECT_EQ(iStatus, tCase.iStatus);
  EXPECT_EQ(sOut, tCase.sOut);
  EXPECT_EQ(CallTrace(ulMark), tCase.aszTrace);
  EXPECT_EQ(m_tGenie.bLive, 0);
  EXPECT_EQ(m_tGenie.ptLiveObj, &ptLive->tObj);
  // The live acquisition was reported once, by its frame or by force.
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].ptObj, &ptLive->tObj);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 4);

  ASSERT_EQ(CorSimLandFrame(0), 0u);
  ASSERT_EQ(DoneRecorder::Count(), 2u);
  EXPECT_EQ(DoneRecorder::Calls()[1].ptObj, &ptHost->tObj);
  EXPECT_EQ(DoneRecorder::Calls()[1].lUserVal, 6);
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, tCase.bLiveFrameLanded ? 1 : 0, kCamHeight));
  ExpectSlotIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Live, SingleFrameOnLiveCameraTest,
    testing::Values(
        // The live transfer never ends by itself, so the wait for it always
        // runs out; without a frame pending that is not reported.
        LiveCameraCase{"AfterItsFirstFrame",
                       true,
                       {"CorXferWait(50) !", "CorXferStop", "CorXferWait(50)", "CorXferStart(1)"},
                       "",
                       0},
        // Still pending: the wait completes the live acquisition by force,
        // and the stop then finds no frame.
        LiveCameraCase{"BeforeItsFirstFrame",
                       false,
                       {"CorXferWait(50) !", "CorManGetStatusTextEx", "CorXferStop", "CorXferWait(50)",
                        "CorXferStart(1)"},
                       StatusReport(CORSIM_STATUS_TIMEOUT) + "Timeout after stopping live video\n",
                       GENIE_STATUS_TIMEOUT}),
    [](const testing::TestParamInfo<LiveCameraCase> &tInfo) { return std::string(tInfo.param.szName); });

}  // namespace
