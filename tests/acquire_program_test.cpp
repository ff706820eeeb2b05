// Camera parameter programming: which features are written with which
// values and in which order, the bounds applied in the host's settings, the
// caches, the live rules with the rate cap, and failed writes.
#include <string>
#include <vector>

#include "slot_test_access.h"
#include "acq_fixture.h"
#include "acquire.h"
#include "atomic_field.h"
#include "genie.h"
#include "locks.h"

namespace {

using Writes = std::vector<std::string>;

class ProgramTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(1);
    m_ptHost = NewObject(0);
    // The first programming after set-up writes every setting (see
    // FirstProgrammingTest); the cases here start from a camera that has
    // had it, with the settings set-up assumes.
    Program();
    CorSimClearCalls();
  }
  void TearDown() override {
    // The live flag is set by hand in some cases; teardown must not think a
    // live acquisition runs.
    AtomicStore(&m_tGenie.bLive, 0);
    AcqFixture::TearDown();
  }

  // Programs slot 0 as an acquisition start does, and returns the feature
  // writes that reached the camera.
  Writes Program() {
    const uint32_t ulMark = CallMark();
    GET_WRITE_LOCK(tSlotTestAccess::SlotLockWord(tGenieAcq[0]));
    const tSlotView tSlot = SlotAt(&m_tGenie, 0);
    _ProgramCamera(&tSlot, &m_ptHost->tObj);
    RELEASE_WRITE_LOCK(tSlotTestAccess::SlotLockWord(tGenieAcq[0]));
    return FeatureWrites(ulMark);
  }

  // Returns the host's own record by reference: programming puts its bounds into that record, and
  // the cases read them back through the same call.
  tCamSettings &Settings() { return m_ptHost->tSettings; }
  tCamDev &Dev() { return m_tGenie.atCamDev[0]; }

  HostObject *m_ptHost = nullptr;
};

// A value can be bounded in two places. Gain 200 is cut to 120.0 in the host's record, while gain
// 3.0 stays in the record and only the number sent stops at 120. The write list and the values
// read back are therefore given separately.
struct ValueCase {
  const char *szName;
  double dExposure, dGain, dBlack;  // what the host asks for
  Writes aszWrites;                 // what the camera gets, in order
  double dExposureAfter, dGainAfter, dBlackAfter;  // what the host reads back
};

class ProgramValueTest : public ProgramTest, public testing::WithParamInterface<ValueCase> {};

TEST_P(ProgramValueTest, WritesWhatChangedWithBoundsInPlace) {
  const ValueCase &tCase = GetParam();
  Settings().dExposure = tCase.dExposure;
  Settings().dGain = tCase.dGain;
  Settings().dBlack = tCase.dBlack;

  // Comparing whole vectors checks the order as well as the values, and an extra write fails the
  // case too.
  EXPECT_EQ(Program(), tCase.aszWrites);
  EXPECT_EQ(Settings().dExposure, tCase.dExposureAfter);
  EXPECT_EQ(Settings().dGain, tCase.dGainAfter);
  EXPECT_EQ(Settings().dBlack, tCase.dBlackAfter);
  // The caches hold what was programmed, so the same settings write nothing
  // the next time.
  EXPECT_EQ(Dev().dExposureSent, tCase.dExposureAfter);
  // The cache is in the host's units after bounding, not the number sent: for gain 3.0 it holds
  // 3.0 although the camera got 120. Caching the sent number would make the next comparison differ
  // and write again.
  EXPECT_EQ(Dev().dGainSent, tCase.dGainAfter);
  EXPECT_EQ(Dev().dBlackSent, tCase.dBlackAfter);
  EXPECT_EQ(Program(), Writes{});
  EXPECT_EQ(m_tGenie.lError, 0);
}

// Set-up caches exposure 16.384, gain 1.0 and black level 0.0.
INSTANTIATE_TEST_SUITE_P(
    Values, ProgramValueTest,
    testing::Values(ValueCase{"Unchanged", 16.384, 1.0, 0.0, {}, 16.384, 1.0, 0.0},
                    ValueCase{"Gain1_5", 16.384, 1.5, 0.0, {"Gain=60"}, 16.384, 1.5, 0.0},
                    ValueCase{"Gain2", 16.384, 2.0, 0.0, {"Gain=120"}, 16.384, 2.0, 0.0},
                    ValueCase{"Gain0_5", 16.384, 0.5, 0.0, {"Gain=-60"}, 16.384, 0.5, 0.0},
                    ValueCase{"Gain0_75", 16.384, 0.75, 0.0, {"Gain=-30"}, 16.384, 0.75, 0.0},
                    ValueCase{"Gain3StaysInRecord", 16.384, 3.0, 0.0, {"Gain=120"}, 16.384, 3.0, 0.0},
                    ValueCase{"Gain200Bounded", 16.384, 200.0, 0.0, {"Gain=120"}, 16.384, 120.0, 0.0},
                    ValueCase{"GainMinus100Bounded", 16.384, -100.0, 0.0, {"Gain=-60"}, 16.384, -60.0, 0.0},
                    ValueCase{"Black10_7", 16.384, 1.0, 10.7, {"BlackLevel=10"}, 16.384, 1.0, 10.7},
                    ValueCase{"BlackMinus3_7", 16.384, 1.0, -3.7, {"BlackLevel=-3"}, 16.384, 1.0, -3.7},
                    ValueCase{"BlackMinus300Bounded", 16.384, 1.0, -300.0, {"BlackLevel=-128"}, 16.384, 1.0, -128.0},
                    ValueCase{"Black500Bounded", 16.384, 1.0, 500.0, {"BlackLevel=127"}, 16.384, 1.0, 127.0},
                    ValueCase{"Exposure20", 20.0, 1.0, 0.0, {"FrameRate=49750", "ExposureTime=20000"}, 20.0, 1.0, 0.0},
                    ValueCase{"Exposure33_3", 33.3, 1.0, 0.0, {"FrameRate=29940", "ExposureTime=33300"}, 33.3, 1.0, 0.0},
                    ValueCase{"Exposure1000", 1000.0, 1.0, 0.0, {"FrameRate=990", "ExposureTime=1000000"}, 1000.0,
                              1.0, 0.0},
                    ValueCase{"Exposure4000", 4000.0, 1.0, 0.0, {"FrameRate=240", "ExposureTime=4000000"}, 4000.0,
                              1.0, 0.0},
                    ValueCase{"Exposure5000Bounded", 5000.0, 1.0, 0.0, {"FrameRate=240", "ExposureTime=4000000"},
                              4000.0, 1.0, 0.0},
                    ValueCase{"Exposure0_05Bounded", 0.05, 1.0, 0.0, {"FrameRate=60000", "ExposureTime=100"}, 0.1,
                              1.0, 0.0},
                    ValueCase{"AllInOrder", 20.0, 1.5, 10.7,
                              {"Gain=60", "BlackLevel=10", "FrameRate=49750", "ExposureTime=20000"}, 20.0, 1.5,
                              10.7}),
    [](const testing::TestParamInfo<ValueCase> &tInfo) { return std::string(tInfo.param.szName); });

// The cached trigger state and the wanted one are set independently, since the writes depend on
// both and on whether another setting changed.
struct TriggerCase {
  const char *szName;
  int32_t bTrigCache;  // "TriggerEnable" last written
  int32_t bTrigger;    // what the host asks for
  double dGain;
  Writes aszWrites;
  int32_t bTrigCacheAfter;
};

class ProgramTriggerTest : public ProgramTest, public testing::WithParamInterface<TriggerCase> {};

TEST_P(ProgramTriggerTest, SwitchesTheTriggerOffAroundChanges) {
  const TriggerCase &tCase = GetParam();
  tSlotTestAccess::TriggerCache(tGenieAcq[0]).store(tCase.bTrigCache);
  Settings().bTrigger = tCase.bTrigger;
  Settings().dGain = tCase.dGain;
  EXPECT_EQ(Program(), tCase.aszWrites);
  EXPECT_EQ(tGenieAcq[0].Words().bTrigEnabled, tCase.bTrigCacheAfter);
}

// The wanted value is passed on as it is, not reduced to 0 or 1: a 5 is written as 5 and cached as
// 5.
INSTANTIATE_TEST_SUITE_P(
    Trigger, ProgramTriggerTest,
    testing::Values(
        TriggerCase{"OnStaysOnAroundGain", 1, 1, 1.5,
                    {"TriggerEnable=0", "Gain=60", "TriggerEnable=1", "TriggerSource=0"}, 1},
        TriggerCase{"OnWithNothingChangedWritesNothing", 1, 1, 1.0, {}, 1},
        TriggerCase{"OnToOffOnlySwitchesOff", 1, 0, 1.0, {"TriggerEnable=0"}, 0},
        TriggerCase{"OnToOffAroundGain", 1, 0, 1.5, {"TriggerEnable=0", "Gain=60"}, 0},
        TriggerCase{"OffToFiveWritesItUnchanged", 0, 5, 1.0, {"TriggerEnable=5", "TriggerSource=0"}, 5},
        TriggerCase{"OffStaysOff", 0, 0, 1.5, {"Gain=60"}, 0}),
    [](const testing::TestParamInfo<TriggerCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(ProgramTest, EverythingChangedOnATriggeredCamera) {
  tSlotTestAccess::TriggerCache(tGenieAcq[0]).store(1);
  Settings().bTrigger = 1;
  Settings().dGain = 2.0;
  Settings().dBlack = -3.7;
  Settings().dExposure = 33.3;
  EXPECT_EQ(Program(), (Writes{"TriggerEnable=0", "Gain=120", "BlackLevel=-3", "FrameRate=29940",
                               "ExposureTime=33300", "TriggerEnable=1", "TriggerSource=0"}));
}

struct LiveCase {
  const char *szName;
  double dExposure;
  int32_t iLiveMaxRate;
  bool bLiveView;  // the object has its live records
  Writes aszWrites;
  // -1.0 means the cache was made to forget the exposure because the cap lowered the rate. No
  // bounded exposure equals it, so a later run outside live mode sends exposure and rate again
  // without the cap.
  double dExposureSentAfter;
};

class ProgramLiveTest : public ProgramTest, public testing::WithParamInterface<LiveCase> {};

// While live, exposure and rate go out even when the cache matches, so the second run still makes
// two writes where a still camera would get none.
TEST_P(ProgramLiveTest, AlwaysSendsExposureAndCapsTheRate) {
  const LiveCase &tCase = GetParam();
  AtomicStore(&m_tGenie.bLive, 1);
  Settings().dExposure = tCase.dExposure;
  m_ptHost->tView.iLiveMaxRate = tCase.iLiveMaxRate;
  // Without the live records there is nowhere to read a cap from, and the rate comes from the
  // exposure alone.
  if (!tCase.bLiveView) Settings().ptLiveView = nullptr;
  EXPECT_EQ(Program(), tCase.aszWrites);
  EXPECT_EQ(Dev().dExposureSent, tCase.dExposureSentAfter);
  // Unchanged settings still send exposure and rate while live.
  EXPECT_EQ(Program().size(), 2u);
}

// The cap counts in units of 1000 of the rate sent. Exposure 20.0 allows 49750, so a cap of 30
// lowers it to 30000; 33.3 allows 29940, already below the cap, and its exposure stays cached. A
// cap of 60 equals the 60000 limit and so lowers nothing. A cap of 0 is taken literally and sends
// rate 0.
INSTANTIATE_TEST_SUITE_P(
    Live, ProgramLiveTest,
    testing::Values(
        LiveCase{"UnchangedExposureIsSent", 16.384, 60, true, {"FrameRate=60000", "ExposureTime=16384"}, 16.384},
        LiveCase{"CapBitesAndForgetsExposure", 20.0, 30, true, {"FrameRate=30000", "ExposureTime=20000"}, -1.0},
        LiveCase{"CapDoesNotBite", 33.3, 30, true, {"FrameRate=29940", "ExposureTime=33300"}, 33.3},
        LiveCase{"CapUsedWithoutBounds", 16.384, 0, true, {"FrameRate=0", "ExposureTime=16384"}, -1.0},
        LiveCase{"NoLiveRecordsNoCap", 20.0, 30, false, {"FrameRate=49750", "ExposureTime=20000"}, 20.0}),
    [](const testing::TestParamInfo<LiveCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(ProgramTest, FailedWriteMarksTheRecordAndIsNotRetried) {
  Settings().dGain = 1.5;
  Settings().dBlack = 10.7;
  // The first feature write from here on fails, which is the gain, since gain is written before
  // black level.
  ASSERT_EQ(CorSimFailNth("CorAcqDeviceSetFeatureValueByName", 1, CORSIM_STATUS_INJECTED), 0u);
  Writes aszWrites;
  const std::string sOut = CaptureStdout([&] { aszWrites = Program(); });
  EXPECT_EQ(aszWrites, (Writes{"Gain=60 !", "BlackLevel=10"})) << "programming goes on after a failed write";
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_INJECTED));
  EXPECT_EQ(m_tGenie.lError, -1);
  // The cache took the value although the camera did not.
  EXPECT_EQ(Dev().dGainSent, 1.5);
  // The second run compares against the cache, finds 1.5 there, and sends nothing, so the camera
  // keeps its old gain until the setting changes.
  EXPECT_EQ(Program(), Writes{});
  EXPECT_EQ(m_tGenie.lError, -1) << "the mark outlives the call";
}

TEST_F(ProgramTest, TriggerSourceFollowsAFailedEnable) {
  Settings().bTrigger = 1;
  ASSERT_EQ(CorSimFailNth("CorAcqDeviceSetFeatureValueByName", 1, CORSIM_STATUS_INJECTED), 0u);
  Writes aszWrites;
  CaptureStdout([&] { aszWrites = Program(); });
  EXPECT_EQ(aszWrites, (Writes{"TriggerEnable=1 !", "TriggerSource=0"}));
  EXPECT_EQ(tGenieAcq[0].Words().bTrigEnabled, 1);
  EXPECT_EQ(m_tGenie.lError, -1);
}

// The first programming after set-up: the camera may have been left
// triggered by an earlier run or by its camera file, so it is treated as
// triggered (switched off before any change) and the wanted trigger is
// written whatever the cache says.  Exposure, gain and black level keep
// set-up's assumption.  The second programming with the same settings
// writes nothing, and a new set-up makes the trigger unknown again.
struct FirstCase {
  const char *szName;
  int32_t bTrigger;
  double dGain;
  bool bLive;
  Writes aszWrites;
};

class FirstProgrammingTest : public AcqFixture, public testing::WithParamInterface<FirstCase> {
 protected:
  Writes Program(HostObject *ptHost) {
    const uint32_t ulMark = CallMark();
    const tSlotView tSlot = SlotAt(&m_tGenie, 0);
    GET_WRITE_LOCK(tSlotTestAccess::SlotLockWord(tGenieAcq[0]));
    _ProgramCamera(&tSlot, &ptHost->tObj);
    RELEASE_WRITE_LOCK(tSlotTestAccess::SlotLockWord(tGenieAcq[0]));
    return FeatureWrites(ulMark);
  }
};

TEST_P(FirstProgrammingTest, WritesTheTriggerWhateverSetUpAssumed) {
  const FirstCase &tCase = GetParam();
  for (int32_t iSetUp = 0; iSetUp < 2; ++iSetUp) {
    SCOPED_TRACE(iSetUp == 0 ? "first set-up" : "set-up again");
    if (iSetUp == 0) {
      SetUpCameras(1);
    } else {
      ASSERT_EQ(SetUpGenie(), 0) << m_sSetupOut;
    }
    HostObject *ptHost = NewObject(0);
    ptHost->tSettings.bTrigger = tCase.bTrigger;
    ptHost->tSettings.dGain = tCase.dGain;
    ptHost->tView.iLiveMaxRate = 60;
    if (tCase.bLive) AtomicStore(&m_tGenie.bLive, 1);
    EXPECT_EQ(Program(ptHost), tCase.aszWrites);
    EXPECT_EQ(tGenieAcq[0].Words().bTrigEnabled, tCase.bTrigger);
    const Writes aszAgain = tCase.bLive ? Writes{"FrameRate=60000", "ExposureTime=16384"} : Writes{};
    EXPECT_EQ(Program(ptHost), aszAgain);
    AtomicStore(&m_tGenie.bLive, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AfterSetUp, FirstProgrammingTest,
    testing::Values(FirstCase{"PlainFrame", 0, 1.0, false, {"TriggerEnable=0"}},
                    FirstCase{"TriggeredFrame", 1, 1.0, false, {"TriggerEnable=1", "TriggerSource=0"}},
                    FirstCase{"PlainFrameWithAChange", 0, 1.5, false, {"TriggerEnable=0", "Gain=60"}},
                    FirstCase{"TriggeredFrameWithAChange", 1, 1.5, false,
                              {"TriggerEnable=0", "Gain=60", "TriggerEnable=1", "TriggerSource=0"}},
                    FirstCase{"LiveStart", 0, 1.0, true, {"TriggerEnable=0", "FrameRate=60000", "ExposureTime=16384"}}),
    [](const testing::TestParamInfo<FirstCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(ProgramTest, AnAcquisitionProgramsBeforeItStartsAndTheHostReadsTheBounds) {
  Settings().dGain = 200.0;
  Settings().dExposure = 20.0;
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&m_ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  // The earlier transfer is waited out before the features are written, and the new transfer
  // starts only after the last of them, so the frame is taken with the new settings.
  EXPECT_EQ(CallTrace(0), (Writes{"CorXferWait(1000)", "Gain=120", "FrameRate=49750", "ExposureTime=20000",
                                  "CorXferStart(1)"}));
  EXPECT_EQ(Settings().dGain, 120.0);
  int32_t lGain = 0;
  ASSERT_TRUE(CorSimGetFeature(0, "Gain", &lGain));
  EXPECT_EQ(lGain, 120);
  // Landing the frame ends the pending acquisition, so the host is told once and nothing is left
  // pending for teardown.
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
}

}  // namespace
