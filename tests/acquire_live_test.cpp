// Live acquisition: a start and a stop with what the host sees in between,
// the completion delivered once over a whole live acquisition, and every
// way a start or a stop is refused or fails.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "locks.h"

namespace {

using Lines = std::vector<std::string>;

constexpr char kNotRunning[] = "Stop live acquire, but live acquire not running\n";
constexpr char kStopTimeout[] = "Timeout after stopping live video\n";

class LiveTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(2);
    m_ptLive = NewObject(0, 0.05);
    m_ptLive->tState.lLiveParam = 11;
  }

  int32_t Live(HostObject *ptHost, int32_t bStart, int32_t lUserVal, int32_t *piStatus, std::string *psOut = nullptr) {
    int32_t iResult = 0;
    const std::string sOut =
        CaptureStdout([&] { iResult = ztGenieLiveAcquire(&ptHost->tObj, bStart, lUserVal, piStatus, &m_tGenie); });
    if (psOut != nullptr) *psOut = sOut;
    return iResult;
  }

  void ExpectLiveRecorded(int32_t bLive) {
    EXPECT_EQ(m_tGenie.bLive, bLive);
    EXPECT_EQ(m_tGenie.ptLiveObj, &m_ptLive->tObj) << "a stop leaves the live object";
    EXPECT_EQ(m_tGenie.iLiveCam, 0);
  }

  void ExpectOneLiveCall(bool bOnThisThread) {
    const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
    ASSERT_EQ(atCalls.size(), 1u);
    EXPECT_EQ(atCalls[0].ptObj, &m_ptLive->tObj);
    EXPECT_EQ(atCalls[0].lUserVal, 5);
    EXPECT_EQ(atCalls[0].tThread == std::this_thread::get_id(), bOnThisThread);
  }

  void ExpectNoLockHeld() {
    EXPECT_EQ(m_tGenie.lRWState, 0);
    EXPECT_EQ(SlotLockWord(0), 0);
    EXPECT_EQ(Pending(0), 0);
  }

  HostObject *m_ptLive = nullptr;
};

TEST_F(LiveTest, StartFramesAndStop) {
  int32_t iStatus = -7;
  std::string sOut;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, "");
  ExpectLiveRecorded(1);
  EXPECT_EQ(m_tGenie.lLiveParam, 11);
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, &m_ptLive->tObj);
  // The first start after set-up switches the trigger off before it writes
  // the live exposure, whatever set-up assumed.
  EXPECT_EQ(CallTrace(0), (Lines{"CorXferWait(50)", "TriggerEnable=0", "FrameRate=60000", "ExposureTime=16384",
                                 "CorXferStart(-1)"}));
  EXPECT_EQ(SlotLockWord(0), 1) << "the first frame's completion holds the slot";
  EXPECT_EQ(m_tGenie.lRWState, 0);

  // The live object reads as live, another object of the camera as idle
  // once the first frame has come; waiting for the live object is refused.
  auto ptOther = NewObject(0);
  for (uint32_t ulFrame = 0; ulFrame < 3; ++ulFrame) {
    SCOPED_TRACE(ulFrame);
    AtomicStore(&m_ptLive->tState.bLiveFrame, 0);
    ASSERT_EQ(CorSimLandFrame(0), 0u);
    EXPECT_EQ(AtomicLoad(&m_ptLive->tState.bLiveFrame), 1);
    EXPECT_TRUE(ImageHoldsFrame(*m_ptLive, 0, ulFrame, kCamHeight));
    EXPECT_TRUE(DoneEventSet(0));
    EXPECT_EQ(SlotLockWord(0), 0);
  }
  EXPECT_EQ(AtomicLoad(&ptOther->tState.bLiveFrame), 0);
  ExpectOneLiveCall(false);
  int32_t iState = -7;
  int32_t iError = -7;
  EXPECT_EQ(ztGenieAcquireStatus(&m_ptLive->tObj, &iState, &iError, &m_tGenie), 0);
  EXPECT_EQ(iState, GENIE_STATE_LIVE);
  EXPECT_EQ(ztGenieAcquireStatus(&ptOther->tObj, &iState, &iError, &m_tGenie), 0);
  EXPECT_EQ(iState, GENIE_STATE_IDLE);
  EXPECT_EQ(ztGenieWaitAcquire(&m_ptLive->tObj, 0, 0, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_LIVE);

  // The stop is given another object; it refreshes the live parameter from
  // it and ends the recorded live acquisition.
  ptOther->tState.lLiveParam = 22;
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(Live(ptOther, 0, 9, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(CallTrace(ulMark), (Lines{"CorXferStop", "CorXferWait(50)"}));
  ExpectLiveRecorded(0);
  EXPECT_EQ(m_tGenie.lLiveParam, 22);
  ExpectOneLiveCall(false);
  ExpectNoLockHeld();
}

TEST_F(LiveTest, StopBeforeAnyFrameDeliversTheCompletion) {
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, kStopTimeout);
  ExpectLiveRecorded(0);
  ExpectOneLiveCall(true);
  ExpectNoLockHeld();
}

TEST_F(LiveTest, StopThroughAnotherCameraUsesTheLiveObjectsTimeout) {
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  auto ptCam1 = NewObject(1, 3.0);
  const uint32_t ulMark = CallMark();
  EXPECT_EQ(Live(ptCam1, 0, 0, &iStatus), 0);
  EXPECT_EQ(iStatus, 0);
  const std::vector<CorSimCall> atStops = CallsOf(ulMark, "CorXferStop");
  const std::vector<CorSimCall> atWaits = CallsOf(ulMark, "CorXferWait");
  ASSERT_EQ(atStops.size(), 1u);
  ASSERT_EQ(atWaits.size(), 1u);
  EXPECT_EQ(atStops[0].aulArg[0], m_tGenie.atCamDev[0].hXfer);
  EXPECT_EQ(atWaits[0].aulArg[0], m_tGenie.atCamDev[0].hXfer);
  EXPECT_EQ(atWaits[0].aulArg[1], 50u);
  ExpectLiveRecorded(0);
}

TEST_F(LiveTest, CompletionIsDeliveredOnceOverAWholeLiveAcquisition) {
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(CORSIM_DEFAULT_ONE_FRAME_DELAY_US, 2000, 0), 0u);
  m_ptLive->tSettings.dTimeout = 1.0;
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  const auto tDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CorSimFramesLanded(0) < 20 && std::chrono::steady_clock::now() < tDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(CorSimFramesLanded(0), 20u);
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus), 0);
  EXPECT_EQ(iStatus, 0);
  ExpectOneLiveCall(false);
  ExpectNoLockHeld();
  // After the stop the image holds the last frame that landed, whole.
  uint32_t iCam = 99;
  uint32_t ulFrame = 0;
  ASSERT_TRUE(CorSimBufferFrame(tGenieAcq[0].Words().hBuffer, &iCam, &ulFrame));
  EXPECT_TRUE(ImageHoldsFrame(*m_ptLive, 0, ulFrame, kCamHeight));
}

TEST_F(LiveTest, FirstFrameCompletingInsideTheStartLeavesTheSlotFree) {
  // Frames land as fast as the simulator can, so the first one often
  // completes before the start has handed its lock over.  However the two
  // meet, each start is reported once and every stop leaves the slot free.
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(0, 0, 0), 0u);
  CorSimSetCallLog(0);
  // The stop waits for the frame in progress; a loaded machine may need
  // more than the fixture's short timeout for that.
  m_ptLive->tSettings.dTimeout = 2.0;
  constexpr int32_t kiRounds = 20;
  for (int32_t i = 0; i < kiRounds; ++i) {
    SCOPED_TRACE(i);
    int32_t iStatus = -7;
    // Cleared before the start: the last frame of the previous round may
    // raise it while that round stops.
    AtomicStore(&m_ptLive->tState.bLiveFrame, 0);
    ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
    // A stop before the first frame would wait out the whole timeout; the
    // race this test is about is over once a frame has landed.
    while (AtomicLoad(&m_ptLive->tState.bLiveFrame) == 0) SwitchToThread();
    ASSERT_EQ(Live(m_ptLive, 0, 0, &iStatus), 0);
    ASSERT_EQ(iStatus, 0);
    ASSERT_EQ(SlotLockWord(0), 0);
    ASSERT_EQ(DoneRecorder::Count(), static_cast<size_t>(i + 1));
  }
  ExpectNoLockHeld();
}

TEST_F(LiveTest, StartWhileLiveChangesNothing) {
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  auto ptCam1 = NewObject(1);
  ptCam1->tState.lLiveParam = 33;
  const uint32_t ulMark = CallMark();
  EXPECT_EQ(Live(ptCam1, 1, 6, &iStatus), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_LIVE);
  EXPECT_EQ(CorSimCallCount(), ulMark);
  EXPECT_EQ(m_tGenie.lLiveParam, 11) << "not even the live parameter";
  ExpectLiveRecorded(1);
  EXPECT_EQ(SlotLockWord(1), 0);
}

TEST_F(LiveTest, StopWhileNothingRunsOnlySaysSo) {
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, kNotRunning);
  EXPECT_EQ(CorSimCallCount(), 0u);
  EXPECT_EQ(m_tGenie.lLiveParam, 11) << "the body was reached";
}

TEST_F(LiveTest, PreliminaryWaitFailureIsTheResultOfAGoodStart) {
  ASSERT_EQ(CorSimFailNth("CorXferWait", 1, CORSIM_STATUS_INJECTED), 0u);
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), static_cast<int32_t>(CORSIM_STATUS_INJECTED));
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, "") << "that wait is not printed";
  ExpectLiveRecorded(1);
  EXPECT_EQ(CallsOf(0, "CorXferStart").size(), 1u);
}

TEST_F(LiveTest, FailedTransferStartLeavesItRecordedUntilTheStop) {
  ASSERT_EQ(CorSimFailNth("CorXferStart", 1, CORSIM_STATUS_INJECTED), 0u);
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), -1);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED));
  ExpectLiveRecorded(1);
  EXPECT_EQ(Pending(0), 1);
  EXPECT_EQ(SlotLockWord(0), 1);
  EXPECT_EQ(DoneRecorder::Count(), 0u);

  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, kStopTimeout);
  ExpectOneLiveCall(true);
  ExpectNoLockHeld();
}

TEST_F(LiveTest, TriggerIsSwitchedOffLastEvenWhenThatWriteFails) {
  m_ptLive->tSettings.bTrigger = 1;
  // The sixth feature write of the start is the live start's own
  // "TriggerEnable" 0, after what the first programming after set-up wrote.
  ASSERT_EQ(CorSimFailNth("CorAcqDeviceSetFeatureValueByName", 6, CORSIM_STATUS_INJECTED), 0u);
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED));
  EXPECT_EQ(FeatureWrites(0), (Lines{"TriggerEnable=0", "FrameRate=60000", "ExposureTime=16384",
                                     "TriggerEnable=1", "TriggerSource=0", "TriggerEnable=0 !"}));
  EXPECT_EQ(tGenieAcq[0].Words().bTrigEnabled, 0);
  EXPECT_EQ(m_tGenie.lError, -1);
  ExpectLiveRecorded(1);
}

TEST_F(LiveTest, SlotThatCannotBeOpenedIsRefusedWithoutLocks) {
  // Set-up found the camera but could not open it.
  TearDownGenie();
  UseCameras({SimCamera{"", 640, 480, true}});
  ASSERT_EQ(SetUpGenie(), 0);
  CorSimClearCalls();
  for (int32_t bStart : {1, 0}) {
    SCOPED_TRACE(bStart);
    int32_t iStatus = -7;
    EXPECT_EQ(Live(m_ptLive, bStart, 5, &iStatus), -1);
    EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
    EXPECT_EQ(m_tGenie.bLive, 0);
    EXPECT_EQ(m_tGenie.lLiveParam, 0) << "refused before the live parameter is copied";
    EXPECT_EQ(m_tGenie.lRWState, 0);
    EXPECT_EQ(SlotLockWord(0), 0);
  }
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(LiveTest, RecordLockNotHadIsATimeOut) {
  GET_READ_LOCK(&m_tGenie.lRWState);
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), -1);
  RELEASE_READ_LOCK(&m_tGenie.lRWState);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, LockTimeoutLines("Liv: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n"));
  EXPECT_EQ(CorSimCallCount(), 0u);
  EXPECT_EQ(m_tGenie.bLive, 0);
  ExpectNoLockHeld();
}

TEST_F(LiveTest, StartOnACameraWithAPendingFrameCompletesThatFrame) {
  auto ptSingle = NewObject(0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptSingle->tObj, 0, 3, &iStatus, &m_tGenie), 0);
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 1, 5, &iStatus, &sOut), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, LockTimeoutLines("Liv: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lRWState) failed\n"));
  const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
  ASSERT_EQ(atCalls.size(), 1u);
  EXPECT_EQ(atCalls[0].ptObj, &ptSingle->tObj);
  EXPECT_EQ(atCalls[0].lUserVal, 3);
  EXPECT_EQ(atCalls[0].tThread, std::this_thread::get_id());
  EXPECT_EQ(m_tGenie.bLive, 0);
  ExpectNoLockHeld();
}

struct StopFailureCase {
  const char *szName;
  const char *szOp;  // the operation of the stop that fails
  CORSTATUS ulStatus;
  int32_t iResult;
  int32_t iStatus;
  int32_t bLiveAfter;
  size_t ulHostCalls;  // the first frame did not come
};

class LiveStopFailureTest : public LiveTest, public testing::WithParamInterface<StopFailureCase> {};

TEST_P(LiveStopFailureTest, ReportsAndLeavesTheRightState) {
  const StopFailureCase &tCase = GetParam();
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  ASSERT_EQ(CorSimFailNth(tCase.szOp, 1, tCase.ulStatus), 0u);
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus, &sOut), tCase.iResult);
  EXPECT_EQ(iStatus, tCase.iStatus);
  EXPECT_EQ(sOut, StatusReport(tCase.ulStatus));
  ExpectLiveRecorded(tCase.bLiveAfter);
  EXPECT_EQ(DoneRecorder::Count(), tCase.ulHostCalls);
  EXPECT_EQ(m_tGenie.lRWState, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Stop, LiveStopFailureTest,
    testing::Values(
        // Nothing changes: the live acquisition runs on.
        StopFailureCase{"TransferStopFails", "CorXferStop", CORSIM_STATUS_INJECTED, -1, 0, 1, 0},
        StopFailureCase{"TransferWaitTimesOut", "CorXferWait", CORSIM_STATUS_TIMEOUT, -1, GENIE_STATUS_TIMEOUT, 0, 1},
        StopFailureCase{"TransferWaitFails", "CorXferWait", CORSIM_STATUS_INJECTED, -1, 0, 0, 1}),
    [](const testing::TestParamInfo<StopFailureCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(LiveTest, StopGivenAnObjectOfNoOpenSlotLeavesItRunning) {
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  auto ptNowhere = NewObject(5);
  EXPECT_EQ(Live(ptNowhere, 0, 0, &iStatus), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
  ExpectLiveRecorded(1);
}

// A live camera number the host damaged names no slot: the stop must not
// use it as an index.  It touches no slot and no camera, reports the
// missing slot and leaves the live acquisition as it is; once the host
// repairs the number the stop ends it as usual.
class LiveStopDamagedCameraTest : public LiveTest, public testing::WithParamInterface<int32_t> {};

TEST_P(LiveStopDamagedCameraTest, ReportsNoSlotAndTouchesNothing) {
  int32_t iStatus = -7;
  ASSERT_EQ(Live(m_ptLive, 1, 5, &iStatus), 0);
  AtomicStore(&m_tGenie.iLiveCam, GetParam());
  const uint32_t ulMark = CallMark();
  std::string sOut;
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus, &sOut), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(CallMark(), ulMark) << "no camera-library call";
  EXPECT_EQ(m_tGenie.bLive, 1);
  EXPECT_EQ(m_tGenie.ptLiveObj, &m_ptLive->tObj);
  EXPECT_EQ(Pending(0), 1) << "the first frame's completion is still owed";
  EXPECT_EQ(SlotLockWord(0), 1);
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  EXPECT_EQ(m_tGenie.lRWState, 0);

  AtomicStore(&m_tGenie.iLiveCam, 0);
  EXPECT_EQ(Live(m_ptLive, 0, 0, &iStatus), 0);
  ExpectLiveRecorded(0);
  ExpectOneLiveCall(true);
  ExpectNoLockHeld();
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, LiveStopDamagedCameraTest,
                         testing::Values(-1, GENIE_MAX_CAMS, 1000000, INT32_MIN, INT32_MAX));

}  // namespace
