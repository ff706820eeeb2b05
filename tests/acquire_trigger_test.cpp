// Software-triggered frames: when a trigger is refused, the whole sequence
// of a trigger with the caller's timeout, the frame it brings to the host,
// and runs that break off part way.
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"

namespace {

using Lines = std::vector<std::string>;

class TriggerTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(2);
    // A frame of this object waits for the camera's trigger.
    m_ptPending = NewObject(0, 1.0);
    m_ptPending->tSettings.bTrigger = 1;
    // The trigger is fired through another object of the same camera, whose
    // timeout differs.
    m_ptCaller = NewObject(0, 0.25);
  }

  void StartTriggered() {
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&m_ptPending->tObj, 0, 9, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(Pending(0), 1);
    ASSERT_EQ(tGenieAcq[0].Words().bTrigEnabled, 1);
  }

  int32_t Trigger(int32_t *piStatus, std::string *psOut = nullptr) {
    int32_t iResult = -7;
    const std::string sOut =
        CaptureStdout([&] { iResult = ztGenieTriggerAsyncAcquire(&m_ptCaller->tObj, &m_tGenie, piStatus); });
    if (psOut != nullptr) *psOut = sOut;
    return iResult;
  }

  HostObject *m_ptPending = nullptr;
  HostObject *m_ptCaller = nullptr;
};

TEST_F(TriggerTest, FiresThePendingFrameWithTheCallersTimeout) {
  // A live acquisition on another camera does not stand in the way.
  auto ptLive = NewObject(1);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 1, &iStatus, &m_tGenie), 0);
  StartTriggered();
  const uint32_t ulMark = CallMark();
  std::string sOut;
  EXPECT_EQ(Trigger(&iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(CallTrace(ulMark), (Lines{"CorXferStop", "CorXferWait(250)", "TriggerSource=2", "CorXferStart(1)",
                                      "TriggerSoftware=1", "CorXferWait(250)", "TriggerSource=0", "TriggerEnable=1"}));
  // The frame came through the frame callback and completed the pending
  // acquisition of the other object.
  const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
  ASSERT_EQ(atCalls.size(), 1u);
  EXPECT_EQ(atCalls[0].ptObj, &m_ptPending->tObj);
  EXPECT_EQ(atCalls[0].lUserVal, 9);
  EXPECT_NE(atCalls[0].tThread, std::this_thread::get_id());
  EXPECT_TRUE(ImageHoldsFrame(*m_ptPending, 0, 0, kCamHeight));
  EXPECT_TRUE(ImageUntouched(*m_ptCaller));
  int32_t lValue = -7;
  ASSERT_TRUE(CorSimGetFeature(0, "TriggerSource", &lValue));
  EXPECT_EQ(lValue, 0);
  ASSERT_TRUE(CorSimGetFeature(0, "TriggerEnable", &lValue));
  EXPECT_EQ(lValue, 1);
  EXPECT_EQ(Pending(0), 0);
  EXPECT_EQ(SlotLockWord(0), 0);
  EXPECT_EQ(m_tGenie.lRWState, 0);
  // A wait afterwards finds the frame done.
  EXPECT_EQ(ztGenieWaitAcquire(&m_ptPending->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
}

struct RefusalCase {
  const char *szName;
  void (*pfnArrange)(TriggerTest *ptTest);
};

class TriggerRefusalTest : public TriggerTest, public testing::WithParamInterface<RefusalCase> {
 public:
  void StartTriggeredFrame() { StartTriggered(); }
  void StartUntriggeredFrame() {
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&m_ptCaller->tObj, 0, 9, &iStatus, &m_tGenie), 0);
  }
  void StartLive() {
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieLiveAcquire(&m_ptPending->tObj, 1, 9, &iStatus, &m_tGenie), 0);
  }
};

TEST_P(TriggerRefusalTest, RefusesWithoutTouchingTheCamera) {
  GetParam().pfnArrange(this);
  const uint32_t ulMark = CallMark();
  const int32_t iHold = SlotLockWord(0);
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Trigger(&iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_TRIGGER_REFUSED);
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(CallTrace(ulMark, true), Lines{});
  EXPECT_EQ(SlotLockWord(0), iHold) << "no hold of the trigger is left";
  EXPECT_EQ(m_tGenie.lRWState, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TriggerRefusalTest,
    testing::Values(RefusalCase{"NoFramePending", [](TriggerTest *) {}},
                    RefusalCase{"FrameStartedWithoutTrigger",
                                [](TriggerTest *p) { static_cast<TriggerRefusalTest *>(p)->StartUntriggeredFrame(); }},
                    // The live start switches the camera's trigger off, but
                    // the camera is refused before that is looked at.
                    RefusalCase{"CameraRunsLive",
                                [](TriggerTest *p) { static_cast<TriggerRefusalTest *>(p)->StartLive(); }}),
    [](const testing::TestParamInfo<RefusalCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(TriggerTest, LiveCameraIsRefusedEvenWithATriggeredFramePending) {
  StartTriggered();
  // Through the exports a live camera never has its trigger enabled, so the
  // record is set by hand to show that the live check alone refuses.
  AtomicStore(&m_tGenie.iLiveCam, 0);
  AtomicStore(&m_tGenie.bLive, 1);
  const uint32_t ulMark = CallMark();
  int32_t iStatus = -7;
  EXPECT_EQ(Trigger(&iStatus), 0);
  AtomicStore(&m_tGenie.bLive, 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_TRIGGER_REFUSED);
  EXPECT_EQ(CallTrace(ulMark, true), Lines{});
  EXPECT_EQ(Pending(0), 1);
}

struct BreakCase {
  const char *szName;
  const char *szOp;
  uint32_t ulNth;  // counted from the trigger call on
  Lines aszTrace;
  int32_t lTriggerSourceAfter;
};

class TriggerBreakTest : public TriggerTest, public testing::WithParamInterface<BreakCase> {};

TEST_P(TriggerBreakTest, StopsAtTheFirstFailureAndUndoesNothing) {
  const BreakCase &tCase = GetParam();
  StartTriggered();
  ASSERT_EQ(CorSimFailNth(tCase.szOp, tCase.ulNth, CORSIM_STATUS_INJECTED), 0u);
  const uint32_t ulMark = CallMark();
  const int32_t lErrorBefore = m_tGenie.lError;
  int32_t iStatus = -7;
  std::string sOut;
  EXPECT_EQ(Trigger(&iStatus, &sOut), 0);
  EXPECT_EQ(iStatus, 0) << "a failed run is not a refusal";
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED));
  EXPECT_EQ(CallTrace(ulMark), tCase.aszTrace);
  EXPECT_EQ(m_tGenie.lError, lErrorBefore);
  int32_t lValue = -7;
  ASSERT_TRUE(CorSimGetFeature(0, "TriggerSource", &lValue));
  EXPECT_EQ(lValue, tCase.lTriggerSourceAfter);
  EXPECT_EQ(m_tGenie.lRWState, 0);
  EXPECT_EQ(SlotLockWord(0), Pending(0)) << "only the pending frame's own hold may remain";
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, TriggerBreakTest,
    testing::Values(BreakCase{"TransferStopFails", "CorXferStop", 1, {"CorXferStop !", "CorManGetStatusTextEx"}, 0},
                    BreakCase{"SoftwareTriggerFails",
                              "CorAcqDeviceSetFeatureValueByName",
                              2,
                              {"CorXferStop", "CorXferWait(250)", "TriggerSource=2", "CorXferStart(1)",
                               "TriggerSoftware=1 !", "CorManGetStatusTextEx"},
                              2}),
    [](const testing::TestParamInfo<BreakCase> &tInfo) { return std::string(tInfo.param.szName); });

}  // namespace
