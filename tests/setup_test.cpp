// Set-up of a context record against the simulated cameras: what the host's
// record holds afterwards, what was printed, the exact camera-library calls,
// and what every kind of failure leaves open for teardown to release.
#include <string.h>

#include "genie.h"
#include "genie_fixture.h"

namespace {

using SetupTest = GenieFixture;

const std::string kInjectedReport =
    "Genie Error ID: 0x80000019\n  Info: injected failure\n  Level: Error\n  Module: CorSim\n";

// A null record gets its own answer, 8, where the other refusals in these tests return -1. Both
// output pointers name the same variable, so a write through either one would replace the -7, and
// the call count shows that the camera library was not reached.
TEST_F(SetupTest, NullRecordAnswersEightAndPrintsNothing) {
  int32_t iWidth = -7;
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieSetup(0, &iWidth, &iWidth, nullptr), 8); });
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(iWidth, -7);
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(SetupTest, OrdersCamerasByMacTextAndKeepsEachSlotWhole) {
  // In server order: the greatest, the smallest and the middle text.  Bytes
  // compare unsigned: digits before capitals before small letters.
  UseCameras({{"00:11:22:33:44:aa", 800, 600}, {"00:11:22:33:44:99", 1024, 768}, {"00:11:22:33:44:AA", 320, 240}});
  m_tGenie.lReserved = 0x1234;
  m_tGenie.lError = -1;
  m_tGenie.lLiveParam = 77;
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_sSetupOut, "");
  EXPECT_EQ(m_tGenie.lMagic, GENIE_MAGIC);
  EXPECT_EQ(m_tGenie.iNumCams, 3);
  EXPECT_EQ(m_tGenie.lRWState, 0);
  EXPECT_EQ(m_iWidth, 320) << "the outputs report the camera read last";
  EXPECT_EQ(m_iHeight, 240);
  EXPECT_EQ(m_tGenie.lReserved, 0x1234);
  EXPECT_EQ(m_tGenie.lError, -1);
  EXPECT_EQ(m_tGenie.lLiveParam, 77);
  EXPECT_EQ(m_tGenie.pfnAcqDone, &DoneRecorder::OnDone);
  EXPECT_EQ(m_tGenie.bLive, 0);
  EXPECT_EQ(m_tGenie.ptLiveObj, nullptr);
  EXPECT_EQ(m_tGenie.iLiveCam, -1);

  struct {
    const char *szMAC;
    int32_t iWidth, iHeight, iSimCam;
  } atWant[] = {{"00-11-22-33-44-99", 1024, 768, 1}, {"00-11-22-33-44-AA", 320, 240, 2},
                {"00-11-22-33-44-aa", 800, 600, 0}};
  for (int32_t s = 0; s < 3; ++s) {
    SCOPED_TRACE(s);
    const tCamInfo &tInfo = m_tGenie.atCamInfo[s];
    EXPECT_STREQ(tInfo.szMAC, atWant[s].szMAC);
    EXPECT_EQ(tInfo.iSlot, s);
    EXPECT_EQ(tInfo.iWidth, atWant[s].iWidth);
    EXPECT_EQ(tInfo.iHeight, atWant[s].iHeight);
    EXPECT_EQ(tInfo.bUse, 1);
    EXPECT_EQ(m_tGenie.aiCamMap[s], s);
    const tCamDev &tDev = m_tGenie.atCamDev[s];
    EXPECT_EQ(tDev.bOpen, 1);
    EXPECT_EQ(tDev.dExposureSent, 16.384);
    EXPECT_EQ(tDev.dGainSent, 1.0);
    EXPECT_EQ(tDev.dBlackSent, 0.0);
    // The slot's server, device, transfer and buffer all belong to the camera
    // whose MAC text the slot holds.
    EXPECT_EQ(SimCameraOfSlot(s), atWant[s].iSimCam);
    uint32_t ulServer = 0;
    for (const CorSimCall &tCall : LoggedCallsOf("CorXferNew")) {
      if (tCall.hCreated == tDev.hXfer) ulServer = tCall.aulArg[0];
    }
    EXPECT_EQ(ulServer, m_tGenie.ahServer[s]);
    bool bBufferMatches = false;
    for (const CorSimCall &tCall : LoggedCallsOf("CorBufferNew")) {
      if (tCall.hCreated == tGenieAcq[s].Words().hBuffer) {
        bBufferMatches = tCall.aulArg[1] == static_cast<uint32_t>(atWant[s].iWidth) &&
                         tCall.aulArg[2] == static_cast<uint32_t>(atWant[s].iHeight);
      }
    }
    EXPECT_TRUE(bBufferMatches) << "the slot's buffer has its own camera's size";
    EXPECT_NE(tGenieAcq[s].Words().hDoneEvent, nullptr);
    EXPECT_EQ(tGenieAcq[s].Words().ptGenie, &m_tGenie);
    EXPECT_EQ(tGenieAcq[s].Words().lRWState, 0);
    EXPECT_EQ(tGenieAcq[s].Words().bPending, 0);
  }
  EXPECT_NE(tGenieAcq[0].Words().hDoneEvent, tGenieAcq[1].Words().hDoneEvent);
  for (int32_t s = 3; s < GENIE_MAX_CAMS; ++s) {
    SCOPED_TRACE(s);
    const tCamInfo &tInfo = m_tGenie.atCamInfo[s];
    EXPECT_EQ(tInfo.szMAC[0], '\0');
    EXPECT_EQ(tInfo.iSlot, -1);
    EXPECT_EQ(tInfo.iWidth, 640);
    EXPECT_EQ(tInfo.iHeight, 480);
    EXPECT_EQ(tInfo.bUse, 0);
    EXPECT_EQ(m_tGenie.aiCamMap[s], -1);
    EXPECT_EQ(m_tGenie.atCamDev[s].bOpen, 0);
    EXPECT_EQ(m_tGenie.atCamDev[s].dExposureSent, -1.0);
    EXPECT_NE(tGenieAcq[s].Words().hDoneEvent, nullptr) << "all eight slots get a done event";
  }
}

TEST_F(SetupTest, MakesTheCallsOfOneCameraInOrder) {
  UseCameras({{"00:11:22:33:44:55", 800, 600}});
  ASSERT_EQ(SetUpGenie(), 0);
  // The order carries rules: the read-only handle is released before the device is opened for use,
  // the buffer exists before the transfer, and the callback is registered before the transfer is
  // connected. The feature object outlives the read-only handle and is freed last.
  const std::vector<std::string> asWant = {
      "CorManOpen", "CorManGetServerCount", "CorManGetServerByIndex", "CorManGetServerByIndex",
      "CorManGetServerByName", "CorAcqDeviceGetHandleReadOnly", "CorFeatureNew",
      "CorAcqDeviceGetFeatureValueByName", "CorAcqDeviceGetFeatureValueByName",
      "CorAcqDeviceGetFeatureValueByName", "CorAcqDeviceGetFeatureValueByName", "CorAcqDeviceRelease",
      "CorAcqDeviceGetHandle", "CorAcqDeviceLoadFeatures", "CorBufferNew", "CorXferNew",
      "CorXferRegisterCallback", "CorXferSetPrm", "CorXferConnect", "CorFeatureFree"};
  EXPECT_EQ(LoggedOps(), asWant);
  const std::vector<CorSimCall> atCalls = LoggedCalls();
  // This one is an assertion because the lines below index the log by position and would run past
  // its end if calls were missing.
  ASSERT_EQ(atCalls.size(), asWant.size());
  EXPECT_EQ(atCalls[2].aulArg[0], 0u) << "the system server first";
  EXPECT_EQ(atCalls[3].aulArg[0], 1u);
  EXPECT_STREQ(atCalls[7].szName, "Width");
  EXPECT_STREQ(atCalls[8].szName, "Height");
  EXPECT_STREQ(atCalls[9].szName, "SaperaBufferFormat");
  EXPECT_STREQ(atCalls[10].szName, "MACAddress");
  EXPECT_STREQ(atCalls[13].szName, "C:/Genie.ccf");
  EXPECT_EQ(atCalls[14].aulArg[0], m_tGenie.hSysServer) << "every frame buffer is made on the system server";
  EXPECT_EQ(atCalls[14].aulArg[3], CORSIM_FORMAT_MONO8);
  EXPECT_EQ(atCalls[14].aulArg[4], 32u);
  EXPECT_EQ(atCalls[16].aulArg[1], 0x800000u);
  EXPECT_EQ(atCalls[17].aulArg[1], 0xC0004u);
  EXPECT_EQ(atCalls[17].aulArg[2], 2u);
  EXPECT_EQ(m_tGenie.lBufFormat, static_cast<int32_t>(CORSIM_FORMAT_MONO8));
}

// With no cameras the outputs keep their -7 and the record does not get its magic number.
TEST_F(SetupTest, NoCamerasIsAFailureThatWritesNoOutputs) {
  UseCameras({});
  EXPECT_EQ(SetUpGenie(), -1);
  EXPECT_EQ(m_sSetupOut, "No Genie cameras connected\n");
  EXPECT_EQ(m_tGenie.iNumCams, 0);
  EXPECT_EQ(m_tGenie.lMagic, 0);
  EXPECT_EQ(m_iWidth, -7);
  EXPECT_EQ(m_iHeight, -7);
}

TEST_F(SetupTest, MoreThanEightCamerasUsesTheFirstEightServers) {
  UseDefaultCameras(10);
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_sSetupOut, "# of Genie cameras reduced from 10 to 8\n");
  EXPECT_EQ(m_tGenie.iNumCams, 8);
  // Index 0 is the system server, so eight cameras use indexes 1 to 8; asking for 9 or 10 would
  // mean the reduced count was not applied.
  for (const CorSimCall &tCall : LoggedCallsOf("CorManGetServerByIndex")) EXPECT_LE(tCall.aulArg[0], 8u);
  for (int32_t s = 0; s < 8; ++s) {
    EXPECT_EQ(SimCameraOfSlot(s), s);
    EXPECT_EQ(m_tGenie.aiCamMap[s], s);
  }
}

// The fourth field makes the second camera refuse to open. Set-up still succeeds, and the camera
// keeps slot 1 and its map entry, so the third camera stays in slot 2 instead of moving up.
TEST_F(SetupTest, ACameraThatCannotBeOpenedKeepsItsSlotClosed) {
  UseCameras({{"00:00:00:00:00:01"}, {"00:00:00:00:00:02", 640, 480, true}, {"00:00:00:00:00:03"}});
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_sSetupOut, "");
  EXPECT_EQ(m_tGenie.atCamDev[1].bOpen, 0);
  EXPECT_EQ(m_tGenie.atCamInfo[1].bUse, 0);
  EXPECT_EQ(m_tGenie.atCamInfo[1].iSlot, 1);
  EXPECT_EQ(m_tGenie.aiCamMap[1], 1);
  EXPECT_EQ(m_tGenie.atCamDev[2].bOpen, 1);

  // An acquisition on the closed slot is turned down with its own status, which replaces the -7.
  auto ptHost = MakeHostObject(1, 640, 480);
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 5, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
}

TEST_F(SetupTest, NullOutputsAreNotWrittenThrough) {
  UseDefaultCameras(2);
  int32_t iResult = 0;
  CaptureStdout([&] { iResult = ztGenieSetup(0, nullptr, nullptr, &m_tGenie); });
  // The test calls ztGenieSetup directly to pass null outputs, so it has to tell the fixture
  // itself that the record is set up.
  m_bSetUp = true;
  EXPECT_EQ(iResult, 0);
  EXPECT_EQ(m_tGenie.iNumCams, 2);
}

// Set-up of a record whose lock word is not free: refused after the write
// lock's second, with its two lines, the record and the camera library
// untouched.
void ExpectSetUpRefusedAsLocked(tGenie *ptGenie) {
  const tGenie tBefore = *ptGenie;
  int32_t iWidth = -7;
  const std::string sOut = CaptureStdout([&] { EXPECT_EQ(ztGenieSetup(0, &iWidth, &iWidth, ptGenie), -1); });
  EXPECT_EQ(sOut, "  GET_WRITE_LOCK: Timeout\nztGenieSetup: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
  EXPECT_EQ(memcmp(&tBefore, ptGenie, sizeof(tGenie)), 0);
  EXPECT_EQ(iWidth, -7);
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(SetupTest, WriteLockTimeOutLeavesTheRecordUnchanged) {
  UseDefaultCameras(1);
  m_tGenie.lRWState = 1;  // a reader that never leaves
  ExpectSetUpRefusedAsLocked(&m_tGenie);
}

// A record a debug heap handed over without zero-filling it: its lock word
// 0xCDCDCDCD looks held, so set-up gives up after its second and changes
// nothing; the same record zero-filled sets up.
TEST_F(SetupTest, RecordNotZeroFilledLooksLockedUntilZeroed) {
  constexpr uint8_t kucDebugHeapFill = 0xCD;
  UseDefaultCameras(1);
  memset(&m_tGenie, kucDebugHeapFill, sizeof(m_tGenie));
  m_tGenie.pfnAcqDone = &DoneRecorder::OnDone;
  ExpectSetUpRefusedAsLocked(&m_tGenie);

  HostGenieInit(&m_tGenie, &DoneRecorder::OnDone);
  EXPECT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_tGenie.lMagic, GENIE_MAGIC);
}

// One camera-library call of a three-camera set-up fails.  The record is
// refused, the status is printed once, and teardown releases everything
// that the failure left open.
struct SetupFault {
  const char *szOp;
  // Counts calls of szOp alone, from 1: 2 with CorBufferNew is the second buffer made, whatever
  // other calls came between.
  uint32_t ulNth;
  bool bOutputsWritten;  // the failure came after every device was opened
  int32_t iSlotsOpen;    // slots marked open for teardown
};

class SetupFaultTest : public GenieFixture, public testing::WithParamInterface<SetupFault> {};

TEST_P(SetupFaultTest, FailsPrintsOnceAndLeavesNothingAfterTeardown) {
  const SetupFault &tFault = GetParam();
  UseDefaultCameras(3);
  ASSERT_EQ(CorSimFailNth(tFault.szOp, tFault.ulNth, 0), 0u);
  EXPECT_EQ(SetUpGenie(), -1);
  EXPECT_EQ(m_sSetupOut, kInjectedReport);
  EXPECT_EQ(m_tGenie.lMagic, 0);
  EXPECT_EQ(m_tGenie.lRWState, 0);
  // 640 is the width of the default cameras, and -7 means the output was not written.
  EXPECT_EQ(m_iWidth, tFault.bOutputsWritten ? 640 : -7);
  int32_t iOpen = 0;
  for (const tCamDev &tDev : m_tGenie.atCamDev) iOpen += tDev.bOpen;
  EXPECT_EQ(iOpen, tFault.iSlotsOpen);
  // Only the objects of open slots may still be there: the fixture's
  // teardown must leave the simulator with nothing open.
  CorSimOpenCounts tCounts{};
  CorSimGetOpenCounts(&tCounts);
  EXPECT_EQ(tCounts.ulFeatures, 0u) << "set-up frees the feature objects of a failed run";
  // A slot counts as open only with its device, buffer and transfer all present. When the second
  // CorBufferNew fails, one slot is open and just one device may remain, so the device already
  // opened for the second slot must have been released by set-up itself.
  EXPECT_EQ(tCounts.ulDevices, static_cast<uint32_t>(tFault.iSlotsOpen));
  EXPECT_EQ(tCounts.ulBuffers, static_cast<uint32_t>(tFault.iSlotsOpen));
  EXPECT_EQ(tCounts.ulTransfers, static_cast<uint32_t>(tFault.iSlotsOpen));
}

// Three cameras with four feature reads each make twelve, so read 12 is the last of all. From
// CorXferRegisterCallback on, every row expects three open slots even when the first or second
// call fails, because all devices are opened before any transfer is connected.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfStep, SetupFaultTest,
    testing::Values(SetupFault{"CorManOpen", 1, false, 0}, SetupFault{"CorManGetServerCount", 1, false, 0},
                    SetupFault{"CorManGetServerByIndex", 1, false, 0},
                    SetupFault{"CorManGetServerByIndex", 3, false, 0},
                    SetupFault{"CorManGetServerByName", 2, false, 0},
                    SetupFault{"CorAcqDeviceGetHandleReadOnly", 2, false, 0},
                    SetupFault{"CorFeatureNew", 3, false, 0},
                    SetupFault{"CorAcqDeviceGetFeatureValueByName", 1, false, 0},
                    SetupFault{"CorAcqDeviceGetFeatureValueByName", 6, false, 0},
                    SetupFault{"CorAcqDeviceGetFeatureValueByName", 7, false, 0},
                    SetupFault{"CorAcqDeviceGetFeatureValueByName", 12, false, 0},
                    SetupFault{"CorBufferNew", 2, false, 1}, SetupFault{"CorXferNew", 3, false, 2},
                    SetupFault{"CorXferRegisterCallback", 2, true, 3}, SetupFault{"CorXferSetPrm", 1, true, 3},
                    SetupFault{"CorXferConnect", 2, true, 3}),
    [](const testing::TestParamInfo<SetupFault> &tInfo) {
      // The call number keeps names unique where an operation appears in several rows, and the
      // underscore is used because a test name may hold only letters, digits and underscores.
      return std::string(tInfo.param.szOp) + "_" + std::to_string(tInfo.param.ulNth);
    });

TEST_F(SetupTest, FailedFeatureFreeIsPrintedButSetUpSucceeds) {
  UseDefaultCameras(2);
  ASSERT_EQ(CorSimFailNth("CorFeatureFree", 1, 0), 0u);
  EXPECT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_sSetupOut, kInjectedReport);
  EXPECT_EQ(m_tGenie.lMagic, GENIE_MAGIC);
  EXPECT_EQ(LoggedCallsOf("CorFeatureFree").size(), 2u) << "the other camera's feature object is still freed";
  // The simulator did nothing for the failed free; release it for the
  // fixture's check of open objects.
  CorFeatureFree(LoggedCallsOf("CorFeatureNew")[0].hCreated);
}

// Slots are connected one after another: the failure at the second leaves two callbacks
// registered, not three, so the third slot has a transfer that was never connected.
TEST_F(SetupTest, FailureWhileConnectingTheSecondSlotLeavesTheFirstConnected) {
  UseDefaultCameras(3);
  ASSERT_EQ(CorSimFailNth("CorXferConnect", 2, 0), 0u);
  EXPECT_EQ(SetUpGenie(), -1);
  EXPECT_EQ(LoggedCallsOf("CorXferConnect").size(), 2u);
  EXPECT_EQ(LoggedCallsOf("CorXferRegisterCallback").size(), 2u);
  // Emptying the log here makes the counts below those of teardown alone.
  CorSimClearCalls();
  const std::string sOut = TearDownGenie();
  EXPECT_EQ(LoggedCallsOf("CorXferFree").size(), 3u) << "connected or not, every open slot is released";
  EXPECT_EQ(LoggedCallsOf("CorBufferFree").size(), 3u);
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceRelease").size(), 3u);
  EXPECT_NE(sOut.find("ztGenieTearDown complete\n"), std::string::npos);
}

// The same record is used twice without being cleared by the test, so teardown must leave it, its
// lock included, in a state that set-up accepts.
TEST_F(SetupTest, SecondSetUpAfterTeardownStartsAfresh) {
  UseDefaultCameras(2);
  ASSERT_EQ(SetUpGenie(), 0);
  TearDownGenie();
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_tGenie.atCamDev[0].bOpen, 1);
  EXPECT_EQ(m_tGenie.atCamDev[1].bOpen, 1);
}

}  // namespace
