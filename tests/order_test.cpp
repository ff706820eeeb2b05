// The camera order: which slots it closes and opens, when it refuses a
// table, what it does first (stop live, wait out pending frames), how it
// treats objects the host has given up, and where acquisitions go after it.
#include <string.h>

#include "atomic_field.h"
#include "genie.h"
#include "genie_fixture.h"
#include "setup_internal.h"

namespace {

class OrderTest : public GenieFixture {
 protected:
  void SetUpCameras(uint32_t n) {
    UseDefaultCameras(n);
    ASSERT_EQ(SetUpGenie(), 0);
    CorSimClearCalls();
  }

  // The table that describes the record as set-up left it.
  void TableFromRecord() {
    memcpy(m_atOrder, m_tGenie.atCamInfo, sizeof(m_atOrder));
  }

  void Order() {
    m_sOrderOut = CaptureStdout([&] { EXPECT_EQ(_ztGenieOrder(&m_tGenie, m_atOrder), 0); });
  }

  std::vector<int32_t> Map() const { return std::vector<int32_t>(m_tGenie.aiCamMap, m_tGenie.aiCamMap + 8); }
  std::vector<int32_t> OpenFlags() const {
    std::vector<int32_t> abOpen;
    for (const tCamDev &tDev : m_tGenie.atCamDev) abOpen.push_back(tDev.bOpen);
    return abOpen;
  }

  tCamInfo m_atOrder[GENIE_MAX_CAMS]{};
  std::string m_sOrderOut;
};

TEST_F(OrderTest, TableEqualToTheRecordChangesNothing) {
  SetUpCameras(3);
  TableFromRecord();
  const std::vector<int32_t> aiMap = Map();
  Order();
  EXPECT_EQ(CorSimCallCount(), 0u) << "nothing closed or opened";
  EXPECT_EQ(Map(), aiMap);
  EXPECT_EQ(OpenFlags(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(m_sOrderOut, "");
}

TEST_F(OrderTest, AllUnwantedClosesEveryOpenSlotAndCopiesTheSlotsUnchecked) {
  SetUpCameras(3);
  for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
    strcpy(m_atOrder[j].szMAC, "not compared");
    m_atOrder[j].iSlot = 7 - j;
    m_atOrder[j].bUse = 0;
  }
  m_atOrder[4].iSlot = 42;
  Order();
  EXPECT_EQ(OpenFlags(), std::vector<int32_t>(8, 0));
  EXPECT_EQ(Map(), (std::vector<int32_t>{7, 6, 5, 4, 42, 2, 1, 0}));
  EXPECT_EQ(LoggedCallsOf("CorXferDisconnect").size(), 3u);
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceRelease").size(), 3u);
  for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(tGenieAcq[s].Words().hDoneEvent, nullptr);
  // A map element beyond the slots is a camera with no slot.
  auto ptHost = MakeHostObject(4, 640, 480);
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
}

// A wanted entry the record cannot honour ends the call before anything is
// closed or opened, but only after the live acquisition was stopped and the
// pending frames waited out.
struct Refusal {
  const char *szName;
  void (*pfnSpoil)(tCamInfo *atOrder);
};

class OrderRefusalTest : public OrderTest, public testing::WithParamInterface<Refusal> {};

TEST_P(OrderRefusalTest, StopsLiveWaitsOutFramesAndChangesNoSlot) {
  SetUpCameras(3);
  CorSimSetMode(CORSIM_MODE_TIMED);
  CorSimSetTiming(20000, 5000, 0);
  auto ptLive = MakeHostObject(0, 640, 480, 2.0);
  auto ptSingle = MakeHostObject(1, 640, 480, 2.0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 11, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(ztGenieAcquire(&ptSingle->tObj, 0, 22, &iStatus, &m_tGenie), 0);
  while (AtomicLoad(&ptLive->tState.bLiveFrame) == 0) SwitchToThread();

  TableFromRecord();
  m_atOrder[0].iSlot = 1;  // would swap host cameras 0 and 1 if accepted
  m_atOrder[1].iSlot = 0;
  GetParam().pfnSpoil(m_atOrder);
  const std::vector<int32_t> aiMap = Map();
  Order();
  EXPECT_EQ(m_tGenie.bLive, 0);
  EXPECT_EQ(tGenieAcq[1].Words().bPending, 0);
  EXPECT_EQ(DoneRecorder::Count(), 2u);
  EXPECT_EQ(Map(), aiMap);
  EXPECT_EQ(OpenFlags(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(LoggedCallsOf("CorXferDisconnect").size(), 0u);
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceGetHandle").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, OrderRefusalTest,
    testing::Values(Refusal{"NoCameraInSlot", [](tCamInfo *a) { a[5].bUse = 1, a[5].iSlot = 5; }},
                    Refusal{"MacWithColons", [](tCamInfo *a) { strcpy(a[2].szMAC, "00:11:22:33:44:02"); }},
                    Refusal{"MacDiffersInOneByte", [](tCamInfo *a) { a[2].szMAC[0] = '1'; }},
                    Refusal{"SlotMinusOne", [](tCamInfo *a) { a[2].iSlot = -1; }},
                    Refusal{"SlotEight", [](tCamInfo *a) { a[2].iSlot = 8; }},
                    Refusal{"SlotTwice", [](tCamInfo *a) { a[2].iSlot = 0; }}),
    [](const testing::TestParamInfo<Refusal> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(OrderTest, SwappedHostNumbersAcquireFromTheSwappedCameras) {
  SetUpCameras(3);
  TableFromRecord();
  m_atOrder[0].iSlot = 2;
  m_atOrder[2].iSlot = 0;
  Order();
  EXPECT_EQ(Map(), (std::vector<int32_t>{2, 1, 0, -1, -1, -1, -1, -1}));
  EXPECT_EQ(OpenFlags(), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0}));

  CorSimSetMode(CORSIM_MODE_TIMED);
  for (int16_t nHostCam : {0, 2}) {
    SCOPED_TRACE(nHostCam);
    auto ptHost = MakeHostObject(nHostCam, 640, 480);
    const int32_t iSlot = m_tGenie.aiCamMap[nHostCam];
    const uint32_t iSimCam = static_cast<uint32_t>(SimCameraOfSlot(iSlot));
    const uint32_t ulFrame = CorSimFramesLanded(iSimCam);
    CorSimClearCalls();
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, nHostCam, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(LoggedCallsOf("CorXferStart").size(), 1u);
    EXPECT_EQ(LoggedCallsOf("CorXferStart")[0].aulArg[0], m_tGenie.atCamDev[iSlot].hXfer);
    EXPECT_EQ(ptHost->Pixel(7, 9), CorSimPatternByte(iSimCam, ulFrame, 7, 9));
  }
}

TEST_F(OrderTest, HostNumberOnASlotTheSameTableClosesIsRefused) {
  SetUpCameras(2);
  TableFromRecord();
  m_atOrder[1].bUse = 0;
  m_atOrder[0].iSlot = 1;
  Order();
  EXPECT_EQ(OpenFlags()[1], 0);
  EXPECT_EQ(Map()[0], 1);
  auto ptHost = MakeHostObject(0, 640, 480);
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
  EXPECT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
}

TEST_F(OrderTest, ReopenedSlotKeepsWhatTheCameraWasLastGiven) {
  SetUpCameras(2);
  CorSimSetMode(CORSIM_MODE_TIMED);
  auto ptHost = MakeHostObject(1, 640, 480);
  ptHost->tSettings.dExposure = 20.0;
  ptHost->tSettings.dGain = 1.5;
  ptHost->tSettings.dBlack = 10.0;
  ptHost->tSettings.bTrigger = 1;
  // A triggered frame: started, fired by hand, waited for.
  const auto fnTriggeredFrame = [&] {
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(CorSimFireTrigger(static_cast<uint32_t>(CorSimXferCamera(m_tGenie.atCamDev[1].hXfer))), 0u);
    ASSERT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  };
  fnTriggeredFrame();
  const tCamDev tCached = m_tGenie.atCamDev[1];
  ASSERT_EQ(tGenieAcq[1].Words().bTrigEnabled, 1);

  TableFromRecord();
  m_atOrder[1].bUse = 0;
  Order();
  ASSERT_EQ(OpenFlags()[1], 0);
  CorSimClearCalls();
  m_atOrder[1].bUse = 1;
  Order();
  ASSERT_EQ(OpenFlags()[1], 1);
  const std::vector<std::string> asWant = {"CorAcqDeviceGetHandle", "CorAcqDeviceLoadFeatures", "CorBufferNew",
                                           "CorXferNew",            "CorXferRegisterCallback",  "CorXferSetPrm",
                                           "CorXferConnect"};
  EXPECT_EQ(LoggedOps(), asWant);
  const CorSimCall tBuffer = LoggedCallsOf("CorBufferNew")[0];
  EXPECT_EQ(tBuffer.aulArg[1], 640u);
  EXPECT_EQ(tBuffer.aulArg[2], 480u);
  EXPECT_EQ(tBuffer.hCreated, tGenieAcq[1].Words().hBuffer);
  EXPECT_NE(tGenieAcq[1].Words().hDoneEvent, nullptr);
  EXPECT_EQ(m_tGenie.atCamDev[1].dExposureSent, tCached.dExposureSent);
  EXPECT_EQ(m_tGenie.atCamDev[1].dGainSent, tCached.dGainSent);
  EXPECT_EQ(m_tGenie.atCamDev[1].dBlackSent, tCached.dBlackSent);
  EXPECT_EQ(tGenieAcq[1].Words().bTrigEnabled, 1) << "the trigger is still in force";

  // Only what differs from the remembered values is written, and because
  // the camera is remembered as triggered the write is bracketed by the
  // trigger going off and on again (a forgotten trigger would give no off).
  CorSimClearCalls();
  ptHost->tSettings.dBlack = 11.0;
  fnTriggeredFrame();
  EXPECT_EQ(LoggedFeatureWrites(),
            (std::vector<std::string>{"TriggerEnable=0", "BlackLevel=11", "TriggerEnable=1", "TriggerSource=0"}));
}

TEST_F(OrderTest, OpenFailingInTheMiddleLeavesLowerSlotsOpenAndNothingLeaked) {
  SetUpCameras(6);
  TableFromRecord();
  for (int32_t k : {1, 3, 5}) m_atOrder[k].bUse = 0;
  Order();
  ASSERT_EQ(OpenFlags(), (std::vector<int32_t>{1, 0, 1, 0, 1, 0, 0, 0}));

  for (int32_t k : {1, 3, 5}) m_atOrder[k].bUse = 1;
  m_atOrder[0].bUse = 0;  // closed first
  m_atOrder[0].iSlot = 5;
  m_atOrder[5].iSlot = 0;
  const std::vector<int32_t> aiMap = Map();
  ASSERT_EQ(CorSimFailNth("CorXferConnect", 2, 0), 0u);  // the open of slot 3
  Order();
  EXPECT_EQ(OpenFlags(), (std::vector<int32_t>{0, 1, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Map(), aiMap);
  EXPECT_NE(m_sOrderOut.find("Genie Error ID: 0x80000019"), std::string::npos);
  CorSimOpenCounts tCounts{};
  CorSimGetOpenCounts(&tCounts);
  EXPECT_EQ(tCounts.ulDevices, 3u) << "the failed open released what it made";
  EXPECT_EQ(tCounts.ulBuffers, 3u);
  EXPECT_EQ(tCounts.ulTransfers, 3u);
}

TEST_F(OrderTest, LiveObjectWithoutItsTagIsStoppedAndForgotten) {
  SetUpCameras(2);
  auto ptLive = MakeHostObject(0, 640, 480, 5.0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, 11, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(tGenieAcq[0].Words().bPending, 1) << "no frame has landed in manual mode";
  ptLive->tObj.lObjMagic = 0;  // the host has given it up
  TableFromRecord();
  m_atOrder[1].bUse = 0;  // looked at only by a later call
  const std::vector<int32_t> aiMap = Map();
  CorSimClearCalls();
  Order();
  EXPECT_EQ(m_tGenie.bLive, 0);
  EXPECT_EQ(LoggedOps(), (std::vector<std::string>{"CorXferStop", "CorXferWait"}));
  EXPECT_EQ(LoggedCallsOf("CorXferWait")[0].aulArg[1], 1000u) << "bounded, not the abandoned object's timeout";
  EXPECT_EQ(tGenieAcq[0].Words().bPending, 0);
  EXPECT_EQ(tGenieAcq[0].Words().lRWState, 0) << "the live completion's read hold is dropped";
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, nullptr);
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  EXPECT_EQ(OpenFlags()[1], 1);
  EXPECT_EQ(Map(), aiMap);
}

TEST_F(OrderTest, PendingObjectWithoutItsTagGetsNoMoreFrames) {
  SetUpCameras(2);
  auto ptHost = MakeHostObject(1, 640, 480, 5.0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 5, &iStatus, &m_tGenie), 0);
  ptHost->tObj.lObjMagic = 0;
  TableFromRecord();
  Order();
  EXPECT_EQ(tGenieAcq[1].Words().bPending, 0);
  EXPECT_EQ(tGenieAcq[1].Words().lRWState, 0);
  EXPECT_EQ(tGenieAcq[1].Words().ptAcqObj, nullptr);
  // The frame still landing is ignored: the abandoned image stays as it was.
  EXPECT_EQ(CorSimLandFrame(1), 0u);
  EXPECT_EQ(ptHost->Pixel(0, 0), kUntouchedByte);
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  // And the camera can be used again.
  auto ptNext = MakeHostObject(1, 640, 480, 1.0);
  CorSimSetMode(CORSIM_MODE_TIMED);
  EXPECT_EQ(ztGenieAcquire(&ptNext->tObj, 1, 6, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
}

TEST_F(OrderTest, WriteLockTimeOutChangesNothing) {
  SetUpCameras(2);
  TableFromRecord();
  m_atOrder[1].bUse = 0;
  m_tGenie.lRWState = 1;
  Order();
  m_tGenie.lRWState = 0;
  EXPECT_EQ(m_sOrderOut, "  GET_WRITE_LOCK: Timeout\n_ztGenieOrder: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
  EXPECT_EQ(OpenFlags()[1], 1);
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(OrderTest, ReopensTheCamerasOfATornDownRecord) {
  SetUpCameras(2);
  TableFromRecord();
  TearDownGenie();
  m_bSetUp = true;
  Order();
  EXPECT_EQ(OpenFlags(), (std::vector<int32_t>{1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_NE(tGenieAcq[0].Words().hDoneEvent, nullptr);
  CorSimSetMode(CORSIM_MODE_TIMED);
  auto ptHost = MakeHostObject(1, 640, 480);
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
}

TEST_F(OrderTest, NullArgumentsChangeNothing) {
  SetUpCameras(1);
  EXPECT_EQ(_ztGenieOrder(nullptr, m_atOrder), 0);
  EXPECT_EQ(_ztGenieOrder(&m_tGenie, nullptr), 0);
  EXPECT_EQ(OpenFlags()[0], 1);
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(OrderTest, SlotOperationsRefuseBadIndexesAndWrongStates) {
  SetUpCameras(1);
  for (int32_t iSlot : {-1, 8}) {
    EXPECT_EQ(_CloseSlot(&m_tGenie, iSlot), -1);
    EXPECT_EQ(_OpenSlot(&m_tGenie, iSlot), -1);
  }
  EXPECT_EQ(_OpenSlot(&m_tGenie, 0), -1) << "already open";
  EXPECT_EQ(_CloseSlot(&m_tGenie, 1), -1) << "not open";
  EXPECT_EQ(CorSimCallCount(), 0u);
}

// A camera order on a torn-down record gives a slot a done event before its
// open fails; the next set-up must reuse that event, signalled as a new one
// would be, rather than store a new one over it and leak the old.
TEST_F(OrderTest, DoneEventOfAFailedOpenIsReusedByTheNextSetUp) {
  SetUpCameras(2);
  TableFromRecord();
  TearDownGenie();
  ASSERT_EQ(tGenieAcq[0].Words().hDoneEvent, nullptr);
  ASSERT_EQ(m_atOrder[0].bUse, 1);
  m_atOrder[1].bUse = 0;
  ASSERT_EQ(CorSimFailNth("CorAcqDeviceGetHandle", 1, 0), 0u);
  CaptureStdout([&] { _ztGenieOrder(&m_tGenie, m_atOrder); });
  const HANDLE hLeft = tGenieAcq[0].Words().hDoneEvent;
  ASSERT_NE(hLeft, nullptr) << "the open made an event before it failed";
  ASSERT_EQ(m_tGenie.atCamDev[0].bOpen, 0);
  ResetEvent(hLeft);
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(tGenieAcq[0].Words().hDoneEvent, hLeft);
  EXPECT_EQ(WaitForSingleObject(hLeft, 0), WAIT_OBJECT_0);
  EXPECT_NE(tGenieAcq[1].Words().hDoneEvent, nullptr);
}

// A set-up that fails part way has read some cameras' MAC texts without
// counting them in iNumCams; a wanted entry for such a camera opens its slot
// above iNumCams (the server handle is still the earlier set-up's), and
// teardown must release that slot like any other.
TEST_F(OrderTest, SlotOpenedAboveTheCameraCountIsReleasedByTeardown) {
  SetUpCameras(3);
  TearDownGenie();
  ASSERT_EQ(CorSimFailNth("CorManGetServerByName", 3, 0), 0u);
  CaptureStdout([&] { EXPECT_EQ(ztGenieSetup(0, nullptr, nullptr, &m_tGenie), -1); });
  ASSERT_EQ(m_tGenie.iNumCams, 0);
  ASSERT_NE(m_tGenie.atCamInfo[0].szMAC[0], '\0');
  TableFromRecord();
  m_atOrder[0].bUse = 1;
  m_atOrder[0].iSlot = 0;
  CaptureStdout([&] { _ztGenieOrder(&m_tGenie, m_atOrder); });
  ASSERT_EQ(m_tGenie.atCamDev[0].bOpen, 1);
  TearDownGenie();
  ExpectNothingOpen();
}

}  // namespace
