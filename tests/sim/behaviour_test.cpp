/* The behaviour switches: each one, set by a configuration text, changes
 * exactly the operation it names in the way corsim.h says, and a reset of
 * the simulator puts the switches of a test's own text back. */
#include <stdio.h>

#include <atomic>
#include <string>
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr uint32_t kulStoppedWaitMs = 300;
constexpr uint32_t kulNoSuchDevice = 99;
constexpr CORHANDLE kulMark = 0x5EED5EEDu;
constexpr CORSTATUS kulOtherTimeout = 0x80000063u;
constexpr double kdDeadlineShare = 0.8;

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point tStart) {
  return std::chrono::duration<double, std::milli>(Clock::now() - tStart).count();
}

class BehaviourTest : public SimTest {
 protected:
  /* Configures one camera with the switches of szText and opens it. */
  void Open(const std::string &sText, CORCALLBACK pfnCallback = RecordCallback, void *pContext = nullptr) {
    ASSERT_EQ(CorSimReset(), 0u);
    ASSERT_EQ(CorSimConfigure(("cameras = 1; " + sText).c_str()), 0u);
    OpenCamera(0, pfnCallback, pContext != nullptr ? pContext : &m_tRecorder, true, &m_tCam);
  }
  tCallbackRecorder m_tRecorder;
  tCamObjects m_tCam;
};

struct tStoppedCase {
  const char *szName;
  const char *szSetting;
  CORSTATUS ulStatus;  // what the wait after the stop returns
  bool bWholeTimeout;  // and whether it takes its whole time-out
};

class StoppedWaitTest : public BehaviourTest, public ::testing::WithParamInterface<tStoppedCase> {};

TEST_P(StoppedWaitTest, AfterAStopOfARunningTransferOnlyUntilItStartsAgain) {
  Open(std::string("mode = manual; ") + GetParam().szSetting);
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);
  const auto tStart = Clock::now();
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulStoppedWaitMs), GetParam().ulStatus);
  const double dMs = MsSince(tStart);
  if (GetParam().bWholeTimeout) {
    EXPECT_GE(dMs, kulStoppedWaitMs * kdDeadlineShare);
  } else {
    EXPECT_LT(dMs, kulStoppedWaitMs * kdDeadlineShare);
  }
  // A new start and its frame: the transfer ends as any other.
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulLongWaitMs), 0u);
  // A stop of a transfer that has ended is no stop of a running one.
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulStoppedWaitMs), 0u);
}

INSTANTIATE_TEST_SUITE_P(Switches, StoppedWaitTest,
                         ::testing::Values(tStoppedCase{"Prompt", "stopped_wait = prompt", 0, false},
                                           tStoppedCase{"AtOnce", "stopped_wait = timeout_at_once",
                                                        CORSIM_STATUS_TIMEOUT, false},
                                           tStoppedCase{"AtDeadline", "stopped_wait = timeout_at_deadline; "
                                                                      "timeout_status = 0x80000063",
                                                        kulOtherTimeout, true}),
                         [](const auto &tInfo) { return std::string(tInfo.param.szName); });

struct tSlow {
  std::atomic<bool> bInside{false};
  std::atomic<bool> bRelease{false};
};

/* Lets the slow callback go on every way out of the test, so that a failed
 * assertion does not leave it holding the reset that follows. */
struct tReleaseAtEnd {
  tSlow &tSlowCallback;
  ~tReleaseAtEnd() { tSlowCallback.bRelease = true; }
};

uint32_t COR_CALL SlowCallback(void *pContext, uint32_t, uint32_t) {
  auto *ptSlow = static_cast<tSlow *>(pContext);
  ptSlow->bInside = true;
  while (!ptSlow->bRelease) std::this_thread::yield();
  return 0;
}

TEST_F(BehaviourTest, AStopWaitAtOnceDoesNotWaitForACallbackStillRunning) {
  // Static: the callback may still be inside until the reset after the test.
  static tSlow tSlowCallback;
  tSlowCallback.bInside = false;
  tSlowCallback.bRelease = false;
  const tReleaseAtEnd tRelease{tSlowCallback};
  Open("mode = manual; stopped_wait = timeout_at_once", SlowCallback, &tSlowCallback);
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  ASSERT_EQ(CorSimLandFrameAsync(0), 0u);
  while (!tSlowCallback.bInside) std::this_thread::yield();
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulLongWaitMs), CORSIM_STATUS_TIMEOUT) << "while the callback is inside";
  tSlowCallback.bRelease = true;
}

TEST_F(BehaviourTest, TimeoutStatusIsWhatAWaitThatRunsOutReturns) {
  Open("mode = manual; timeout_status = 0x80000063");
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulShortWaitMs), kulOtherTimeout);
}

TEST_F(BehaviourTest, AFailedCallWritesItsOutputOnlyWhenTheSwitchSaysSo) {
  for (const bool bWritten : {false, true}) {
    SCOPED_TRACE(bWritten ? "written" : "untouched");
    Open(bWritten ? "failed_output = written" : "failed_output = untouched");
    const CORHANDLE hExpected = bWritten ? CORSIM_FAILED_OUTPUT_HANDLE : kulMark;
    CORHANDLE hDevice = kulMark;
    EXPECT_NE(CorAcqDeviceGetHandle(m_tCam.hServer, kulNoSuchDevice, &hDevice), 0u);
    EXPECT_EQ(hDevice, hExpected);
    // An injected failure is a failure like any other.
    ASSERT_EQ(CorSimFailNth("CorXferNew", 1, 0), 0u);
    CORHANDLE hXfer = kulMark;
    EXPECT_EQ(CorXferNew(m_tCam.hServer, m_tCam.hDevice, m_tCam.hBuffer, nullptr, &hXfer), CORSIM_STATUS_INJECTED);
    EXPECT_EQ(hXfer, hExpected);
    // A call that succeeds writes its handle either way.
    CORHANDLE hAgain = kulMark;
    ASSERT_EQ(CorAcqDeviceGetHandleReadOnly(m_tCam.hServer, kulDeviceIndex, &hAgain), 0u);
    EXPECT_NE(hAgain, kulMark);
    EXPECT_NE(hAgain, CORSIM_FAILED_OUTPUT_HANDLE);
  }
}

TEST_F(BehaviourTest, ADisconnectWhileRunningIsRefusedOrStopsTheTransfer) {
  Open("mode = manual; disconnect_running = refused");
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  EXPECT_EQ(CorXferDisconnect(m_tCam.hXfer), CORSIM_STATUS_TRANSFER_BUSY);
  EXPECT_EQ(CorSimLandFrame(0), 0u) << "a refused disconnect leaves the transfer running";
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);

  Open("mode = manual; disconnect_running = accepted");
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  EXPECT_EQ(CorXferDisconnect(m_tCam.hXfer), 0u);
  EXPECT_EQ(CorSimLandFrame(0), CORSIM_STATUS_NOT_READY) << "stopped by the disconnect";
  EXPECT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), CORSIM_STATUS_NOT_CONNECTED);
}

struct tCallerRecord {
  std::atomic<uint32_t> ulCalls{0};
  std::atomic<bool> bOnCaller{false};
  std::thread::id tCaller;
  CORHANDLE hXfer = 0;
  std::atomic<CORSTATUS> ulWaitInside{1};
};

uint32_t COR_CALL RecordCaller(void *pContext, uint32_t, uint32_t) {
  auto *ptRecord = static_cast<tCallerRecord *>(pContext);
  ptRecord->bOnCaller = std::this_thread::get_id() == ptRecord->tCaller;
  // A wait from inside its own callback must not wait for itself.
  ptRecord->ulWaitInside = CorXferWait(ptRecord->hXfer, kulLongWaitMs);
  ++ptRecord->ulCalls;
  return 0;
}

TEST_F(BehaviourTest, CallbackOnTheCallerLandsTheFirstFrameInsideTheStart) {
  tCallerRecord tRecord;
  tRecord.tCaller = std::this_thread::get_id();
  Open("mode = timed; callback_thread = caller", RecordCaller, &tRecord);
  tRecord.hXfer = m_tCam.hXfer;
  const auto tStart = Clock::now();
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(tRecord.ulCalls.load(), 1u) << "the frame landed before the start returned";
  EXPECT_TRUE(tRecord.bOnCaller.load());
  EXPECT_EQ(tRecord.ulWaitInside.load(), 0u);
  EXPECT_LT(MsSince(tStart), kulLongWaitMs * kdDeadlineShare);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulLongWaitMs), 0u);
  // With the trigger on the frame waits for its trigger, as ever.
  SetFeature(m_tCam.hDevice, "TriggerEnable", 1);
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(tRecord.ulCalls.load(), 1u);
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);
}

TEST_F(BehaviourTest, FeaturesReadAsTheCameraStartsAndMayBeMissingOrLimited) {
  Open("camera0.frame_rate = 12.5; feature.Gain = missing; feature.BlackLevel = -10..10");
  const struct {
    const char *szName;
    int32_t lValue;
  } atStart[] = {{"ExposureTime", 16384}, {"FrameRate", 12500}, {"TriggerEnable", 0}, {"TriggerSource", 0}};
  for (const auto &tStart : atStart) {
    int32_t lValue = -1;
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(m_tCam.hDevice, tStart.szName, &lValue, sizeof(lValue)), 0u);
    EXPECT_EQ(lValue, tStart.lValue) << tStart.szName;
  }
  int32_t lValue = 5;
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(m_tCam.hDevice, "Gain", &lValue, sizeof(lValue)),
            CORSIM_STATUS_UNKNOWN_FEATURE);
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(m_tCam.hDevice, "Gain", &lValue, sizeof(lValue)),
            CORSIM_STATUS_UNKNOWN_FEATURE);
  lValue = 11;
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(m_tCam.hDevice, "BlackLevel", &lValue, sizeof(lValue)),
            CORSIM_STATUS_OUT_OF_RANGE);
  lValue = -10;
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(m_tCam.hDevice, "BlackLevel", &lValue, sizeof(lValue)), 0u);
  lValue = 0;
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(m_tCam.hDevice, "BlackLevel", &lValue, sizeof(lValue)), 0u);
  EXPECT_EQ(lValue, -10) << "the write in range was kept, the one outside was not";
}

TEST_F(BehaviourTest, TheCameraFileSetsItsValuesAndATriggerItLeavesOnHoldsFrames) {
  Open("mode = timed; camera_file.TriggerEnable = 1; camera_file.Gain = 40");
  ASSERT_EQ(CorAcqDeviceLoadFeatures(m_tCam.hDevice, "C:/Genie.ccf"), 0u);
  int32_t lGain = 0;
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(m_tCam.hDevice, "Gain", &lGain, sizeof(lGain)), 0u);
  EXPECT_EQ(lGain, 40);
  int32_t lWritten = 0;
  EXPECT_EQ(CorSimGetFeature(0, "Gain", &lWritten), 0) << "the camera file is not a write of the host's";
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT) << "waiting for its trigger";
  ASSERT_EQ(CorXferStop(m_tCam.hXfer), 0u);
}

TEST_F(BehaviourTest, ATestsOwnSwitchesGoAtTheNextReset) {
  Open("mode = manual; timeout_status = 0x80000063");
  ASSERT_EQ(CorSimReset(), 0u);
  ASSERT_EQ(CorSimConfigure("cameras = 1; mode = manual"), 0u);
  OpenCamera(0, RecordCallback, &m_tRecorder, true, &m_tCam);
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
}

TEST_F(BehaviourTest, AProfileFileGivesItsSettingsAndTheProbesVerdictsAreTaken) {
  const std::string sPath = ::testing::TempDir() + "corsim_behaviour_profile.cfg";
  FILE *pFile = fopen(sPath.c_str(), "w");
  ASSERT_NE(pFile, nullptr);
  fputs("# written as corapi-probe writes one\nmode = manual\ncameras = 1\ntimeout_status = 0x80000063\n"
        "# timeout: differs: it returned 0x80000063; Fennick ...\nprobe.timeout = differs\n", pFile);
  fclose(pFile);
  ASSERT_EQ(CorSimReset(), 0u);
  ASSERT_EQ(CorSimConfigure(("profile = " + sPath).c_str()), 0u);
  OpenCamera(0, RecordCallback, &m_tRecorder, true, &m_tCam);
  ASSERT_EQ(CorXferStart(m_tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferWait(m_tCam.hXfer, kulShortWaitMs), kulOtherTimeout);
  ASSERT_EQ(CorSimReset(), 0u);

  // A profile that names another is refused, naming the line.
  pFile = fopen(sPath.c_str(), "w");
  ASSERT_NE(pFile, nullptr);
  fputs("cameras = 1\nprofile = other.cfg\n", pFile);
  fclose(pFile);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CorSimConfigure(("profile = " + sPath).c_str()), CORSIM_STATUS_INVALID_ARGUMENT);
  const std::string sErr = testing::internal::GetCapturedStderr();
  EXPECT_NE(sErr.find(sPath + " line 2: 'profile = other.cfg': a profile cannot name another profile"),
            std::string::npos)
      << sErr;
  remove(sPath.c_str());
}

}  // namespace
}  // namespace simtest
