// Frames that come after their acquisition was completed by force.  A host
// is told of such an acquisition and may free its object at once, so a late
// frame must find no object to copy into, and the transfer it was armed on
// must be stopped so that the camera's next acquisition starts at once.  The
// first object is really freed: under AddressSanitizer any use of it by a
// late frame is reported; in every build the camera library's log shows
// whether a late frame was read or the next start met a busy transfer.
// The live stop, which completes the live acquisition if no frame did,
// forgets the live object in the same way.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"

namespace {

using Lines = std::vector<std::string>;

constexpr double kdTimeout = 0.1;  // seconds, as the host's object gives it
constexpr int32_t kbTriggerOn = 1;
constexpr int32_t kiFirstUserVal = 8;
constexpr int32_t kiNextUserVal = 9;

// How the first acquisition's frame fails to come in time.
enum eForcedBy {
  kTransferWaitRanOut,  // the trigger never fired: the wait runs out and completes it by force
  kStartRefused,        // a transfer still armed refuses the start, which completes it at once
};

// How a frame would land after that completion.
enum eLateFrame {
  kTriggerFiredLate,       // the camera's trigger fires after all (frames land by hand)
  kNextSwitchesTriggerOff, // the next acquisition turns the trigger off (frames land by themselves)
};

struct LateFrameCase {
  const char *szName;
  eForcedBy eForced;
  eLateFrame eLate;
  Lines asForcedTail;  // the last calls of the forced acquisition: its stop
  Lines asNextCalls;   // the calls of the camera's next acquisition
};

void PrintTo(const LateFrameCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class LateFrameTest : public AcqFixture, public testing::WithParamInterface<LateFrameCase> {};

TEST_P(LateFrameTest, FindsNoObjectAndTheNextAcquisitionStartsAtOnce) {
  const LateFrameCase &tCase = GetParam();
  SetUpCameras(1);
  if (tCase.eLate == kNextSwitchesTriggerOff) {
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  }
  std::unique_ptr<HostObject> ptFirst = MakeHostObject(0, kCamWidth, kCamHeight, kdTimeout);
  ptFirst->tSettings.bTrigger = kbTriggerOn;
  // Made before the first one is freed, so it cannot take over its memory.
  HostObject *ptNext = NewObject(0, kdTimeout);
  ptNext->tSettings.bTrigger = tCase.eLate == kTriggerFiredLate ? kbTriggerOn : 0;
  const tAcqObject *ptFirstObj = &ptFirst->tObj;

  if (tCase.eForced == kStartRefused) {
    // A transfer armed behind the library's back, as a frame of an earlier
    // start could leave it.
    ASSERT_EQ(CorXferStart(m_tGenie.atCamDev[0].hXfer, 1), 0u);
  }
  int32_t iStatus = -7;
  int32_t iResult = 0;
  CaptureStdout([&] { iResult = ztGenieAcquire(&ptFirst->tObj, 1, kiFirstUserVal, &iStatus, &m_tGenie); });
  EXPECT_EQ(iResult, -1);
  const Lines asForced = CallTrace(0);
  ASSERT_GE(asForced.size(), tCase.asForcedTail.size());
  EXPECT_EQ(Lines(asForced.end() - static_cast<std::ptrdiff_t>(tCase.asForcedTail.size()), asForced.end()),
            tCase.asForcedTail);
  ASSERT_EQ(DoneRecorder::Count(), 1u);
  EXPECT_EQ(DoneRecorder::Calls()[0].ptObj, ptFirstObj);
  EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, kiFirstUserVal);
  EXPECT_EQ(DoneRecorder::Calls()[0].tThread, std::this_thread::get_id()) << "forced on the calling thread";
  EXPECT_EQ(Pending(0), 0);
  EXPECT_EQ(SlotLockWord(0), 0);
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, nullptr) << "the finished object is forgotten";

  // The host was told: it frees the object.
  ptFirst.reset();
  const uint32_t ulMark = CallMark();
  if (tCase.eLate == kTriggerFiredLate) {
    EXPECT_EQ(CorSimFireTrigger(0), CORSIM_STATUS_NOT_READY) << "no transfer is left armed to take the trigger";
  }
  std::string sOut = CaptureStdout([&] {
    iResult = ztGenieAcquire(&ptNext->tObj, tCase.eLate == kNextSwitchesTriggerOff ? 1 : 0, kiNextUserVal, &iStatus,
                             &m_tGenie);
  });
  EXPECT_EQ(iResult, 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(sOut, "") << "neither a busy transfer nor a time-out";
  EXPECT_EQ(CallTrace(ulMark), tCase.asNextCalls);
  if (tCase.eLate == kTriggerFiredLate) {
    EXPECT_EQ(CorSimFireTrigger(0), 0u);
    ASSERT_EQ(CorXferWait(m_tGenie.atCamDev[0].hXfer, 1000), 0u);
  }
  ASSERT_EQ(DoneRecorder::Count(), 2u);
  EXPECT_EQ(DoneRecorder::Calls()[1].ptObj, &ptNext->tObj);
  EXPECT_EQ(DoneRecorder::Calls()[1].lUserVal, kiNextUserVal);
  EXPECT_EQ(CorSimFramesLanded(0), 1u) << "no late frame landed before the next acquisition's own";
  EXPECT_TRUE(ImageHoldsFrame(*ptNext, 0, 0, kCamHeight));
  EXPECT_EQ(SlotLockWord(0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, LateFrameTest,
    testing::Values(
        LateFrameCase{"WaitRanOutThenTheTriggerFires", kTransferWaitRanOut, kTriggerFiredLate,
                      {"CorXferWait(100) !", "CorManGetStatusTextEx", "CorXferStop", "CorXferWait(1000)"},
                      {"CorXferWait(100)", "CorXferStart(1)"}},
        LateFrameCase{"WaitRanOutThenTheNextSwitchesTheTriggerOff", kTransferWaitRanOut, kNextSwitchesTriggerOff,
                      {"CorXferWait(100) !", "CorManGetStatusTextEx", "CorXferStop", "CorXferWait(1000)"},
                      {"CorXferWait(100)", "TriggerEnable=0", "CorXferStart(1)", "CorXferWait(100)"}},
        LateFrameCase{"StartRefusedThenTheTriggerFires", kStartRefused, kTriggerFiredLate,
                      {"CorXferStart(1) !", "CorManGetStatusTextEx", "CorXferStop", "CorXferWait(1000)"},
                      {"CorXferWait(100)", "CorXferStart(1)"}}),
    [](const testing::TestParamInfo<LateFrameCase> &tInfo) { return std::string(tInfo.param.szName); });

// The live stop ends the slot's acquisition: the slot forgets the live
// object, which the host may free once the stop has returned, so a frame
// that still lands (here from a start behind the library's back) is not
// copied into it.
class LiveStopTest : public AcqFixture {};

TEST_F(LiveStopTest, ForgetsTheLiveObject) {
  SetUpCameras(1);
  HostObject *ptLive = NewObject(0, kdTimeout);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 1, kiFirstUserVal, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  CaptureStdout([&] { ASSERT_EQ(ztGenieLiveAcquire(&ptLive->tObj, 0, 0, &iStatus, &m_tGenie), 0); });
  EXPECT_EQ(tGenieAcq[0].Words().ptAcqObj, nullptr);
  ASSERT_TRUE(ImageHoldsFrame(*ptLive, 0, 0, kCamHeight));

  ASSERT_EQ(CorXferStart(m_tGenie.atCamDev[0].hXfer, 1), 0u);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CallTrace(ulMark, true), Lines{}) << "nothing is read";
  EXPECT_TRUE(ImageHoldsFrame(*ptLive, 0, 0, kCamHeight)) << "the image keeps the live run's frame";
  EXPECT_EQ(DoneRecorder::Count(), 1u);
}

// A forced completion hands the object back only once no frame callback of
// the camera runs any more: a camera library whose wait for a stopped
// transfer returns while its callback still copies would otherwise let the
// host free an object that is being written.  The callback still running is
// played by its count on the slot.
TEST_F(LiveStopTest, ForcedCompletionWaitsForAFrameCallbackStillRunning) {
  constexpr DWORD kdwCallbackRunsMs = 300;  // outlasts the object's timeout
  SetUpCameras(1);
  HostObject *ptHost = NewObject(0, kdTimeout);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, kiFirstUserVal, &iStatus, &m_tGenie), 0);
  tGenieAcq[0].FrameCallbackIn();
  int32_t iWaitStatus = -7;
  std::thread tWaiter([&] {
    // No frame lands: the transfer wait runs out and completes by force.
    CaptureStdout([&] { ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iWaitStatus, &m_tGenie); });
  });
  Sleep(kdwCallbackRunsMs);
  EXPECT_EQ(DoneRecorder::Count(), 0u) << "the object was handed back while a frame callback ran";
  tGenieAcq[0].FrameCallbackOut();
  tWaiter.join();
  EXPECT_EQ(iWaitStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
}

}  // namespace
