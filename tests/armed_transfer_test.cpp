// Transfers that may still run when a slot is released.  A frame that a
// wait completed by force leaves its done event reset, the one trace that
// its transfer may still be armed (should the stop of the forced completion
// have been refused); teardown and the camera order's slot close stop such a
// transfer once more before they disconnect it, and make no extra call when
// nothing runs.  A transfer armed with nothing in the library's state to
// show it refuses the disconnect: the refusal is printed once and the
// release goes on.
#include <string>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "setup_internal.h"

namespace {

using Lines = std::vector<std::string>;

constexpr double kdShortTimeout = 0.05;  // seconds; the waits that run out here are short
constexpr int32_t kiStoppedWaitMs = static_cast<int32_t>(GENIE_STOPPED_XFER_WAIT_MS);

// How the test leaves the slot's transfer before it is released.
enum eLeftBy {
  kFrameLanded,        // the frame came: nothing runs
  kForcedByWait,       // the wait ran out: the forced completion stopped the transfer
  kForcedStopRefused,  // the same, but the camera library refused that stop: still armed
  kArmedWithoutTrace,  // re-armed after its frame came, as a late frame leaves it
};

enum eReleasedBy { kTeardown, kOrderClose };

struct ArmedCase {
  const char *szName;
  eLeftBy eLeft;
  eReleasedBy eRelease;
  Lines asCalls;       // the camera-library calls of the release
  bool bBusyReported;  // the camera library's refusal of the disconnect is printed
};

void PrintTo(const ArmedCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class ArmedTransferTest : public AcqFixture, public testing::WithParamInterface<ArmedCase> {};

TEST_P(ArmedTransferTest, IsStoppedBeforeItIsFreedAndOnlyThen) {
  const ArmedCase &tCase = GetParam();
  SetUpCameras(1);
  HostObject *ptHost = NewObject(0, kdShortTimeout);
  int32_t iStatus = -7;
  switch (tCase.eLeft) {
    case kFrameLanded:
      ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
      ASSERT_EQ(CorSimLandFrame(0), 0u);
      break;
    case kForcedByWait:
    case kForcedStopRefused:
      // Manual mode: the frame never lands, the wait runs out and completes
      // it by force.
      if (tCase.eLeft == kForcedStopRefused) {
        ASSERT_EQ(CorSimFailNth("CorXferStop", 1, 0), 0u);
      }
      CaptureStdout([&] { ztGenieAcquire(&ptHost->tObj, 1, 1, &iStatus, &m_tGenie); });
      ASSERT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
      break;
    case kArmedWithoutTrace:
      ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
      ASSERT_EQ(CorSimLandFrame(0), 0u);
      ASSERT_EQ(CorXferStart(m_tGenie.atCamDev[0].hXfer, 1), 0u);
      break;
  }
  ASSERT_EQ(Pending(0), 0) << "nothing is pending before the release";
  ASSERT_EQ(DoneRecorder::Count(), 1u);

  const uint32_t ulMark = CallMark();
  std::string sOut;
  if (tCase.eRelease == kTeardown) {
    sOut = TearDownGenie();
  } else {
    tCamInfo atOrder[GENIE_MAX_CAMS] = {};  // nothing wanted: slot 0 is closed
    sOut = CaptureStdout([&] { EXPECT_EQ(_ztGenieOrder(&m_tGenie, atOrder), 0); });
  }
  EXPECT_EQ(CallTrace(ulMark), tCase.asCalls);
  const std::string sBusy = tCase.bBusyReported ? StatusReport(CORSIM_STATUS_TRANSFER_BUSY) : "";
  EXPECT_EQ(sOut, sBusy + (tCase.eRelease == kTeardown ? "ztGenieTearDown complete\n" : ""));
  EXPECT_EQ(m_tGenie.atCamDev[0].bOpen, 0);
  ExpectNothingOpen();
  EXPECT_EQ(CorSimLandFrame(0), CORSIM_STATUS_NOT_READY) << "nothing runs any more";
}

const Lines kasRelease = {"CorXferDisconnect", "CorXferFree", "CorBufferFree", "CorAcqDeviceRelease"};
Lines StopThenRelease(int32_t iWaitMs) {
  Lines asCalls = {"CorXferStop", "CorXferWait(" + std::to_string(iWaitMs) + ")"};
  asCalls.insert(asCalls.end(), kasRelease.begin(), kasRelease.end());
  return asCalls;
}
// Printed once, not asked again: the transfer is freed all the same.
const Lines kasRefusedThenReleased = {"CorXferDisconnect !", "CorManGetStatusTextEx", "CorXferFree", "CorBufferFree",
                                      "CorAcqDeviceRelease"};

INSTANTIATE_TEST_SUITE_P(
    EachWay, ArmedTransferTest,
    testing::Values(ArmedCase{"TeardownAfterALandedFrame", kFrameLanded, kTeardown, kasRelease, false},
                    // The forced completion forgot the object, so no timeout of
                    // the host's is read for the wait.
                    ArmedCase{"TeardownAfterAForcedFrame", kForcedByWait, kTeardown, StopThenRelease(0), false},
                    ArmedCase{"TeardownAfterAForcedFrameWhoseStopWasRefused", kForcedStopRefused, kTeardown,
                              StopThenRelease(0), false},
                    ArmedCase{"TeardownOfATransferArmedWithoutTrace", kArmedWithoutTrace, kTeardown,
                              kasRefusedThenReleased, true},
                    ArmedCase{"OrderCloseAfterALandedFrame", kFrameLanded, kOrderClose, kasRelease, false},
                    ArmedCase{"OrderCloseAfterAForcedFrame", kForcedByWait, kOrderClose, StopThenRelease(kiStoppedWaitMs),
                              false},
                    ArmedCase{"OrderCloseAfterAForcedFrameWhoseStopWasRefused", kForcedStopRefused, kOrderClose,
                              StopThenRelease(kiStoppedWaitMs), false},
                    ArmedCase{"OrderCloseOfATransferArmedWithoutTrace", kArmedWithoutTrace, kOrderClose,
                              kasRefusedThenReleased, true}),
    [](const testing::TestParamInfo<ArmedCase> &tInfo) { return std::string(tInfo.param.szName); });

}  // namespace
