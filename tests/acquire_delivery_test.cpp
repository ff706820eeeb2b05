// Frame delivery and completion: the copy of a landed frame into the host
// image (in one piece or row by row), descriptors that leave nothing to
// copy, failing reads, frames nobody asked for, and completion exactly once
// when the frame callback and a forced completion meet.  Frames that come
// after a forced completion have tests of their own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "slot_test_access.h"
#include "acq_fixture.h"
#include "acquire.h"
#include "atomic_field.h"
#include "genie.h"
#include "locks.h"

namespace {

using Lines = std::vector<std::string>;

class DeliveryTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpCameras(1);
  }

  // Starts a single frame on slot 0 for the object without waiting.
  void Start(HostObject *ptHost, int32_t lUserVal) {
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, lUserVal, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(iStatus, 0);
    ASSERT_EQ(Pending(0), 1);
  }

  // The state of a slot whose acquisition has been completed.
  void ExpectCompletedOnce(const HostObject &tHost, int32_t lUserVal) {
    const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
    ASSERT_EQ(atCalls.size(), 1u);
    EXPECT_EQ(atCalls[0].ptObj, &tHost.tObj);
    EXPECT_EQ(atCalls[0].lUserVal, lUserVal);
    EXPECT_EQ(Pending(0), 0);
    EXPECT_EQ(SlotLockWord(0), 0);
    EXPECT_EQ(DoneLockWord(0), 0);
  }
};

struct CopyCase {
  const char *szName;
  int32_t iRowLen, iRows, iPitch, iFirstRow;
  bool bOneRead;  // the rows lie back to back
};

class DeliveryCopyTest : public DeliveryTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(DeliveryCopyTest, CopiesTheRowsAndNothingElse) {
  const CopyCase &tCase = GetParam();
  auto ptHost = NewObject(0);
  ptHost->SetImage(tCase.iRowLen, tCase.iRows, tCase.iPitch, tCase.iFirstRow);
  Start(ptHost, 5);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(CorSimLandFrame(0), 0u);

  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, tCase.iRows));
  const std::vector<CorSimCall> atReads = CallsOf(ulMark, "CorBufferRead");
  const std::vector<CorSimCall> atLines = CallsOf(ulMark, "CorBufferReadLine");
  const CORHANDLE hBuffer = tGenieAcq[0].Words().hBuffer;
  if (tCase.bOneRead) {
    ASSERT_EQ(atReads.size(), 1u);
    EXPECT_EQ(atLines.size(), 0u);
    EXPECT_EQ(atReads[0].aulArg[0], hBuffer);
    EXPECT_EQ(atReads[0].aulArg[1], 0u) << "read from the start of the buffer";
    EXPECT_EQ(atReads[0].aulArg[2], 0u);
    EXPECT_EQ(atReads[0].aulArg[3], static_cast<uint32_t>(tCase.iRows * tCase.iRowLen));
  } else {
    EXPECT_EQ(atReads.size(), 0u);
    ASSERT_EQ(atLines.size(), static_cast<size_t>(tCase.iRows));
    for (uint32_t r = 0; r < atLines.size(); ++r) {
      const uint32_t *aulArg = atLines[r].aulArg;
      EXPECT_EQ(aulArg[0], hBuffer);
      EXPECT_EQ(aulArg[1], 0u);
      EXPECT_EQ(aulArg[2], r);
      EXPECT_EQ(aulArg[3], static_cast<uint32_t>(tCase.iRowLen - 1));
      EXPECT_EQ(aulArg[4], r);
      EXPECT_EQ(aulArg[5], static_cast<uint32_t>(tCase.iRowLen));
    }
  }
  ExpectCompletedOnce(*ptHost, 5);
  EXPECT_NE(DoneRecorder::Calls()[0].tThread, std::this_thread::get_id()) << "a landed frame completes on the camera's thread";
  EXPECT_TRUE(DoneEventSet(0));
  EXPECT_EQ(m_tGenie.lError, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DeliveryCopyTest,
                         testing::Values(CopyCase{"WholeFrameInOneRead", 640, 480, 640, 0, true},
                                         CopyCase{"BackToBackBelowFirstRow", 640, 100, 640, 7, true},
                                         CopyCase{"StridedBelowFirstRow", 640, 480, 1024, 10, false},
                                         CopyCase{"PartOfEachRow", 100, 50, 640, 3, false}),
                         [](const testing::TestParamInfo<CopyCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(DeliveryTest, ReadFailingPartWayKeepsTheRowsBeforeIt) {
  auto ptHost = NewObject(0);
  ptHost->SetImage(640, 480, 1024, 10);
  Start(ptHost, 5);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(CorSimFailNth("CorBufferReadLine", 101, CORSIM_STATUS_INJECTED), 0u);
  std::string sOut = CaptureStdout([&] { ASSERT_EQ(CorSimLandFrame(0), 0u); });

  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, 100)) << "rows 0..99 copied, the rest untouched";
  EXPECT_EQ(CallsOf(ulMark, "CorBufferReadLine").size(), 101u) << "the copy stops at the failed row";
  EXPECT_EQ(m_tGenie.lError, -1);
  EXPECT_EQ(sOut, "") << "a failed read is not printed";
  ExpectCompletedOnce(*ptHost, 5);
  EXPECT_TRUE(DoneEventSet(0));
}

TEST_F(DeliveryTest, FailedWholeFrameReadMarksTheRecord) {
  auto ptHost = NewObject(0);
  Start(ptHost, 5);
  ASSERT_EQ(CorSimFailNth("CorBufferRead", 1, CORSIM_STATUS_INJECTED), 0u);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(m_tGenie.lError, -1);
  ExpectCompletedOnce(*ptHost, 5);
  EXPECT_TRUE(DoneEventSet(0));
}

struct NothingToCopyCase {
  const char *szName;
  void (*pfnSpoil)(HostObject *ptHost);
  int32_t lErrorAfter;
};

class DeliveryNothingToCopyTest : public DeliveryTest, public testing::WithParamInterface<NothingToCopyCase> {};

// A descriptor without memory or that asks for nothing leaves lError alone;
// a negative row length is a failed copy.  Neither reads.
TEST_P(DeliveryNothingToCopyTest, ReadsNothingAndStillCompletes) {
  auto ptHost = NewObject(0);
  Start(ptHost, 5);
  GetParam().pfnSpoil(ptHost);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CallsOf(ulMark, "CorBufferRead").size() + CallsOf(ulMark, "CorBufferReadLine").size(), 0u);
  EXPECT_TRUE(ImageUntouched(*ptHost));
  EXPECT_EQ(m_tGenie.lError, GetParam().lErrorAfter);
  ExpectCompletedOnce(*ptHost, 5);
  EXPECT_TRUE(DoneEventSet(0));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, DeliveryNothingToCopyTest,
    testing::Values(NothingToCopyCase{"NoDescriptor", [](HostObject *p) { p->tObj.ptImage = nullptr; }, 0},
                    NothingToCopyCase{"NoImageMemory", [](HostObject *p) { p->tImage.pPixels = nullptr; }, 0},
                    NothingToCopyCase{"ZeroRows", [](HostObject *p) { p->tImage.iRows = 0; }, 0},
                    NothingToCopyCase{"NegativeRows", [](HostObject *p) { p->tImage.iRows = -3; }, 0},
                    NothingToCopyCase{"ZeroRowLength", [](HostObject *p) { p->tImage.iRowLen = 0; }, 0},
                    NothingToCopyCase{"NegativeRowLengthStrided",
                                      [](HostObject *p) { p->tImage.iRowLen = -640; }, -1},
                    // A frame whose byte count does not fit 32 bits cannot be
                    // read in one call: a failed copy, not an overflow.
                    NothingToCopyCase{"FrameTooLargeForOneRead",
                                      [](HostObject *p) {
                                        p->tImage.iRows = 70000;
                                        p->tImage.iRowLen = 70000;
                                        p->tImage.iPitch = 70000;
                                      },
                                      -1}),
    [](const testing::TestParamInfo<NothingToCopyCase> &tInfo) { return std::string(tInfo.param.szName); });

TEST_F(DeliveryTest, FrameBeforeAnyAcquisitionIsIgnored) {
  // A transfer started behind the library's back lands a frame on a slot
  // that has no acquisition object.
  ResetEvent(tGenieAcq[0].Words().hDoneEvent);
  ASSERT_EQ(CorXferStart(m_tGenie.atCamDev[0].hXfer, 1), 0u);
  const uint32_t ulMark = CallMark();
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CallTrace(ulMark, true), Lines{}) << "nothing is read";
  EXPECT_FALSE(DoneEventSet(0));
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  EXPECT_EQ(SlotLockWord(0), 0);
}

TEST_F(DeliveryTest, NoHostFunctionStillCompletes) {
  m_tGenie.pfnAcqDone = nullptr;
  auto ptHost = NewObject(0);
  Start(ptHost, 5);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, kCamHeight));
  EXPECT_EQ(Pending(0), 0);
  EXPECT_EQ(SlotLockWord(0), 0);
  EXPECT_TRUE(DoneEventSet(0));
}

// A host completion function that stays inside until the test lets it go,
// so the frame callback holds the completion lock meanwhile.
class Gate {
 public:
  static void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal) {
    DoneRecorder::OnDone(ptObj, lUserVal);
    std::unique_lock<std::mutex> tLock(s_tMutex);
    s_bEntered = true;
    s_tCond.notify_all();
    s_tCond.wait(tLock, [] { return s_bOpen; });
  }
  static void Reset() {
    std::lock_guard<std::mutex> tLock(s_tMutex);
    s_bEntered = false;
    s_bOpen = false;
  }
  static void WaitEntered() {
    std::unique_lock<std::mutex> tLock(s_tMutex);
    s_tCond.wait(tLock, [] { return s_bEntered; });
  }
  static void Open() {
    std::lock_guard<std::mutex> tLock(s_tMutex);
    s_bOpen = true;
    s_tCond.notify_all();
  }

 private:
  static std::mutex s_tMutex;
  static std::condition_variable s_tCond;
  static bool s_bEntered;
  static bool s_bOpen;
};
std::mutex Gate::s_tMutex;
std::condition_variable Gate::s_tCond;
bool Gate::s_bEntered = false;
bool Gate::s_bOpen = false;

// True once a CorXferWait logged since ulFrom ran out of time.
bool TransferWaitTimedOut(uint32_t ulFrom) {
  for (const CorSimCall &tCall : CallsOf(ulFrom, "CorXferWait")) {
    if (tCall.ulStatus == CORSIM_STATUS_TIMEOUT) return true;
  }
  return false;
}

TEST_F(DeliveryTest, FrameCallbackAndTimedOutWaitCompleteOnce) {
  Gate::Reset();
  m_tGenie.pfnAcqDone = &Gate::OnDone;
  auto ptHost = NewObject(0, 0.1);
  Start(ptHost, 5);

  // The frame lands and its callback stays inside the host function, so the
  // transfer does not end and the wait below runs out of time.
  ASSERT_EQ(CorSimLandFrameAsync(0), 0u);
  Gate::WaitEntered();
  const uint32_t ulMark = CallMark();
  int32_t iResult = 0;
  int32_t iStatus = -7;
  std::string sOut;
  std::thread tWaiter([&] {
    sOut = CaptureStdout([&] { iResult = ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie); });
  });
  // The waiter now forces the completion and meets the completion lock,
  // which it may wait up to a second for; the host function returns well
  // within that.
  while (!TransferWaitTimedOut(ulMark)) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Gate::Open();
  tWaiter.join();

  EXPECT_EQ(iResult, -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_TIMEOUT)) << "the forced completion found nothing left to do";
  ASSERT_EQ(CorXferWait(m_tGenie.atCamDev[0].hXfer, 1000), 0u);
  ExpectCompletedOnce(*ptHost, 5);
  EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, 0, kCamHeight));
}

TEST_F(DeliveryTest, CompletionLockHeldTooLongLeavesTheCompletionToItsHolder) {
  auto ptHost = NewObject(0, 0.05);
  Start(ptHost, 5);
  // Another completer of this slot holds the completion lock for longer than
  // a second.
  ASSERT_EQ(GET_WRITE_LOCK(tSlotTestAccess::DoneLockWord(tGenieAcq[0])), 1);
  int32_t iStatus = -7;
  std::string sOut =
      CaptureStdout([&] { EXPECT_EQ(ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie), -1); });
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(sOut, StatusReport(CORSIM_STATUS_TIMEOUT) + LockTimeoutLines("_AcqFinished failed\n"));
  EXPECT_EQ(DoneRecorder::Count(), 0u) << "no host call without the lock";
  EXPECT_EQ(Pending(0), 1);
  EXPECT_EQ(SlotLockWord(0), 1) << "the pending frame's hold is not dropped";

  RELEASE_WRITE_LOCK(tSlotTestAccess::DoneLockWord(tGenieAcq[0]));
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  ExpectCompletedOnce(*ptHost, 5);
}

}  // namespace
