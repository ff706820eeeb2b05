// Set-up on a record that is still set up, with no teardown between: what
// the record holds (devices, buffers, transfers and the simulator's thread
// behind each transfer) is released first, as teardown releases it, so
// that the second set-up leaves exactly one set of objects open, and a
// live transfer still running stops.
#include <string>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kulCameras = 3;
constexpr double kdTimeout = 0.5;
constexpr int32_t kiLiveSlot = 0;
constexpr int32_t kiPendingSlot = 1;
constexpr int32_t kiLiveUserVal = 4;
constexpr int32_t kiPendingUserVal = 5;
constexpr DWORD kdwLandingPeriodsMs = 20;  // many frame intervals of the timed live run below

struct SetupAgainCase {
  const char *szName;
  bool bRunning;  // a live run and a pending frame when set-up is called again
  Lines asFirstCalls;  // the first calls of the second set-up
};

void PrintTo(const SetupAgainCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

CorSimOpenCounts OpenCounts() {
  CorSimOpenCounts tCounts{};
  EXPECT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  return tCounts;
}

class SetupAgainTest : public AcqFixture, public testing::WithParamInterface<SetupAgainCase> {};

TEST_P(SetupAgainTest, ReleasesWhatTheRecordHoldsFirst) {
  const SetupAgainCase &tCase = GetParam();
  SetUpCameras(kulCameras);
  const tGenie tFirst = m_tGenie;
  HostObject *ptLive = NewObject(kiLiveSlot, kdTimeout);
  HostObject *ptPending = NewObject(kiPendingSlot, kdTimeout);
  if (tCase.bRunning) {
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
    ASSERT_EQ(CorSimSetTiming(0, 0, 0), 0u);  // live frames land as fast as they can
    ptPending->tSettings.bTrigger = 1;          // its frame waits for a trigger that never comes
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, kiLiveUserVal, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(ztGenieAcquire(&ptPending->tObj, 0, kiPendingUserVal, &iStatus, &m_tGenie), 0);
    while (AtomicLoad(&ptLive->tState.bLiveFrame) == 0) SwitchToThread();
    ASSERT_EQ(Pending(kiPendingSlot), 1);
  }
  CorSimClearCalls();

  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(m_sSetupOut, "") << "no line of teardown's";
  Lines asCalls;
  for (const std::string &sOp : LoggedOps()) {
    if (sOp != "CorBufferRead") asCalls.push_back(sOp);  // live frames still landing while the stop runs
  }
  ASSERT_GE(asCalls.size(), tCase.asFirstCalls.size());
  EXPECT_EQ(Lines(asCalls.begin(), asCalls.begin() + static_cast<std::ptrdiff_t>(tCase.asFirstCalls.size())),
            tCase.asFirstCalls);
  const CorSimOpenCounts tOpen = OpenCounts();
  EXPECT_EQ(tOpen.ulDevices, kulCameras);
  EXPECT_EQ(tOpen.ulBuffers, kulCameras);
  EXPECT_EQ(tOpen.ulTransfers, kulCameras) << "one transfer, and one simulator thread, per camera";
  EXPECT_EQ(tOpen.ulFeatures, 0u);
  EXPECT_EQ(LoggedCallsOf("CorXferFree").size(), kulCameras);
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceRelease").size(), 2 * kulCameras) << "the first devices and the read-only handles";
  for (int32_t s = 0; s < static_cast<int32_t>(kulCameras); ++s) {
    EXPECT_EQ(m_tGenie.atCamDev[s].bOpen, 1);
    EXPECT_NE(m_tGenie.atCamDev[s].hXfer, tFirst.atCamDev[s].hXfer) << "slot " << s << " has a new transfer";
  }

  EXPECT_EQ(m_tGenie.bLive, 0);
  EXPECT_EQ(Pending(kiPendingSlot), 0);
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) EXPECT_EQ(SlotLockWord(s), 0) << "slot " << s;
  const uint32_t ulLanded = CorSimFramesLanded(kiLiveSlot);
  Sleep(kdwLandingPeriodsMs);
  EXPECT_EQ(CorSimFramesLanded(kiLiveSlot), ulLanded) << "the live transfer was stopped";
  // The live run's first frame told the host; the dropped frame tells
  // nobody, as at teardown.
  ASSERT_EQ(DoneRecorder::Count(), tCase.bRunning ? 1u : 0u);
  if (tCase.bRunning) {
    EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, kiLiveUserVal);
  }

  // The record works as after any set-up.
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_MANUAL), 0u);
  HostObject *ptAfter = NewObject(kiPendingSlot, kdTimeout);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptAfter->tObj, 0, 6, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(kiPendingSlot), 0u);
  EXPECT_TRUE(ImageHoldsFrame(*ptAfter, kiPendingSlot, CorSimFramesLanded(kiPendingSlot) - 1, kCamHeight));
  EXPECT_EQ(DoneRecorder::Calls().back().lUserVal, 6);
}

const Lines kasReleases = {"CorXferDisconnect",   "CorXferDisconnect",   "CorXferDisconnect", "CorXferFree",
                           "CorXferFree",         "CorXferFree",         "CorBufferFree",     "CorBufferFree",
                           "CorBufferFree",       "CorAcqDeviceRelease", "CorAcqDeviceRelease",
                           "CorAcqDeviceRelease", "CorManOpen"};
Lines StopsThenReleases() {
  Lines asCalls = {"CorXferStop", "CorXferWait", "CorXferStop", "CorXferWait"};
  asCalls.insert(asCalls.end(), kasReleases.begin(), kasReleases.end());
  return asCalls;
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, SetupAgainTest,
    testing::Values(SetupAgainCase{"NothingRunning", false, kasReleases},
                    // The live transfer and the pending frame's are stopped first.
                    SetupAgainCase{"LiveRunAndPendingFrame", true, StopsThenReleases()}),
    [](const testing::TestParamInfo<SetupAgainCase> &tInfo) { return std::string(tInfo.param.szName); });

// A torn-down record holds nothing, whatever its memory says later (a host
// that reuses the memory for a new record without clearing it): set-up
// releases nothing before it starts.
TEST_F(SetupAgainTest, TornDownRecordReleasesNothingWhateverItsMemorySays) {
  SetUpCameras(1);
  TearDownGenie();
  for (tCamDev &tDev : m_tGenie.atCamDev) {
    tDev.bOpen = 1;
    tDev.hXfer = tDev.hAcqDevice = 0xBAD;
  }
  CorSimClearCalls();
  ASSERT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(LoggedOps().front(), "CorManOpen");
  EXPECT_EQ(LoggedCallsOf("CorXferDisconnect").size(), 0u);
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceRelease").size(), 1u) << "only the read-only handle";
}

}  // namespace
