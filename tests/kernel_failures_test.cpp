// Kernel calls that fail, as hosts meet them: a done-event wait that fails
// (the event was closed under it) while the frame has not come, a kernel
// that makes no event at set-up or at the camera order's slot open, and a
// performance counter that stops giving readings while a writer waits for a
// held lock.  The failures come from the library's table of kernel calls.
#include <stdio.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "kernel_calls.h"
#include "kernel_faults.h"
#include "locks.h"

namespace {

constexpr char kszDoneTimeout[] = "_ztGenieWaitAcquire2: Timeout waiting for acquisition to complete\n";
constexpr char kszStopTimeout[] = "Timeout after stopping live video\n";
constexpr double kdShortTimeout = 0.05;  // seconds
constexpr int32_t klUserVal = 21;
constexpr int32_t kiUnwritten = -7;

class KernelFailureTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    KernelFaultsReset();
  }
  void TearDown() override {
    AcqFixture::TearDown();
    EXPECT_EQ(KernelEventsOpen(), static_cast<int32_t>(KernelRefusedCloses())) << "done events left open";
    KernelFaultsRemove();
  }

  void ExpectHeardOnceOnThisThread(const HostObject &tHost) {
    const std::vector<DoneCall> atCalls = DoneRecorder::Calls();
    ASSERT_EQ(atCalls.size(), 1u);
    EXPECT_EQ(atCalls[0].ptObj, &tHost.tObj);
    EXPECT_EQ(atCalls[0].lUserVal, klUserVal);
    EXPECT_EQ(atCalls[0].tThread, std::this_thread::get_id());
  }
};

// The frame has not come and the done-event wait fails: that is no news
// that the frame landed, but a time-out, so the host hears of the
// acquisition once, from the waiting thread, and the status says it failed.
TEST_F(KernelFailureTest, FailedDoneEventWaitIsATimeOut) {
  SetUpCameras(1);
  const struct {
    const char *szWhat;
    bool bLive;
    const char *szLine;
  } katCases[] = {
      {"ztGenieWaitAcquire of a frame that never landed", false, kszDoneTimeout},
      {"live stop before any frame", true, kszStopTimeout},
  };
  for (const auto &tCase : katCases) {
    SCOPED_TRACE(tCase.szWhat);
    DoneRecorder::Clear();
    KernelFaultsReset();
    HostObject *ptHost = NewObject(0, kdShortTimeout);
    int32_t iStatus = kiUnwritten;
    ASSERT_EQ(tCase.bLive ? ztGenieLiveAcquire(&ptHost->tObj, 1, klUserVal, &iStatus, &m_tGenie)
                          : ztGenieAcquire(&ptHost->tObj, 0, klUserVal, &iStatus, &m_tGenie),
              0);
    // The transfer ends without its frame, so the transfer wait succeeds and
    // the event wait decides.
    if (!tCase.bLive) {
      ASSERT_EQ(CorXferStop(m_tGenie.atCamDev[0].hXfer), 0u);
    }
    KernelFaultsFailNth("WaitForSingleObject", 1);
    int32_t iResult = kiUnwritten;
    const std::string sOut = CaptureStdout([&] {
      iResult = tCase.bLive ? ztGenieLiveAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie)
                            : ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie);
    });
    EXPECT_EQ(iResult, 0);
    EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
    EXPECT_EQ(sOut, tCase.szLine);
    ExpectHeardOnceOnThisThread(*ptHost);
    EXPECT_EQ(Pending(0), 0);
    EXPECT_EQ(SlotLockWord(0), 0) << "the frame's read hold stayed";
    EXPECT_EQ(m_tGenie.bLive, 0);
  }
}

// Teardown goes on without the record's lock while a host thread waits for
// its frame's done event, and closes that event under it.  The event lives
// on until the wait returns: the thread wakes at its own time-out, reports
// it, and finds the frame already dropped by teardown, so the host is not
// called; nothing hangs and every hold is given back.
TEST_F(KernelFailureTest, TeardownWakesAThreadWaitingOnTheDoneEventBeforeItClosesIt) {
  constexpr double kdWaiterTimeout = 3.0;  // seconds: outlasts teardown, lock time-out included
  constexpr DWORD kdwWaiterSettleMs = 100;
  SetUpCameras(1);
  HostObject *ptHost = NewObject(0, kdWaiterTimeout);
  int32_t iStatus = kiUnwritten;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, klUserVal, &iStatus, &m_tGenie), 0);
  // The transfer ends without its frame, so the waiter passes the transfer
  // wait at once and blocks on the done event.
  ASSERT_EQ(CorXferStop(m_tGenie.atCamDev[0].hXfer), 0u);
  int32_t iWaitStatus = kiUnwritten;
  int32_t iWaitResult = kiUnwritten;
  std::atomic<bool> bWaiterBack{false};
  std::thread tWaiter([&] {
    iWaitResult = ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iWaitStatus, &m_tGenie);
    bWaiterBack = true;
  });
  Sleep(kdwWaiterSettleMs);
  const std::string sTearDown = TearDownGenie();
  // Teardown woke the waiter and waited for it to leave before it closed
  // the event: it had its lock, and the waiter was back first.
  EXPECT_TRUE(bWaiterBack.load()) << "the waiter was still inside when teardown returned";
  tWaiter.join();
  EXPECT_EQ(sTearDown, "ztGenieTearDown complete\n");
  EXPECT_EQ(iWaitResult, -1);
  EXPECT_EQ(iWaitStatus, GENIE_STATUS_TORN_DOWN);
  EXPECT_EQ(DoneRecorder::Count(), 0u) << "teardown dropped the frame; nobody may complete it after";
  EXPECT_EQ(m_tGenie.lRWState, 0);
  EXPECT_EQ(SlotLockWord(0), 0);
  EXPECT_EQ(KernelEventsOpen(), 0);
}

// No event at set-up: set-up fails before its first camera-library call,
// with one line naming the call; teardown closes the events made before,
// and the next set-up, with a kernel that makes events again, works.
TEST_F(KernelFailureTest, SetUpWithoutAnEventFailsAndOpensNothing) {
  UseDefaultCameras(2);
  for (uint32_t ulFailing : {1u, 5u, 8u}) {
    SCOPED_TRACE("event " + std::to_string(ulFailing) + " of eight not made");
    KernelFaultsReset();
    CorSimClearCalls();
    KernelFaultsFailNth("CreateEventA", ulFailing);
    int32_t iWidth = kiUnwritten;
    int32_t iHeight = kiUnwritten;
    int32_t iResult = 0;
    const std::string sOut = CaptureStdout([&] { iResult = ztGenieSetup(0, &iWidth, &iHeight, &m_tGenie); });
    EXPECT_EQ(iResult, -1);
    EXPECT_EQ(sOut, "ztGenieSetup: CreateEventA failed\n");
    EXPECT_EQ(m_tGenie.lMagic, 0);
    EXPECT_EQ(iWidth, kiUnwritten);
    EXPECT_EQ(CorSimCallCount(), 0u) << "set-up went on to the camera library";
    EXPECT_EQ(KernelEventsOpen(), static_cast<int32_t>(ulFailing) - 1);
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      EXPECT_EQ(tGenieAcq[s].Words().lRWState, 0) << "slot " << s << " was not reset";
      EXPECT_EQ(tGenieAcq[s].Words().hDoneEvent == nullptr, s + 1 >= static_cast<int32_t>(ulFailing)) << "slot " << s;
    }
    ExpectNothingOpen();
    EXPECT_EQ(TearDownGenie(), "ztGenieTearDown complete\n");
    EXPECT_EQ(KernelEventsOpen(), 0);
  }
  KernelFaultsReset();
  EXPECT_EQ(SetUpGenie(), 0);
  EXPECT_EQ(KernelEventsOpen(), GENIE_MAX_CAMS);
}

// No event at the camera order's slot open: the slot stays closed, with the
// same kind of line, nothing of it is opened and the map is left; a later
// order opens it.
TEST_F(KernelFailureTest, SlotOpenWithoutAnEventLeavesTheSlotClosed) {
  SetUpCameras(2);
  tCamInfo atOrder[GENIE_MAX_CAMS];
  memcpy(atOrder, m_tGenie.atCamInfo, sizeof(atOrder));
  atOrder[1].bUse = 0;
  CaptureStdout([&] { EXPECT_EQ(_ztGenieOrder(&m_tGenie, atOrder), 0); });
  ASSERT_EQ(m_tGenie.atCamDev[1].bOpen, 0);
  ASSERT_EQ(tGenieAcq[1].Words().hDoneEvent, nullptr);
  atOrder[1].bUse = 1;
  atOrder[1].iSlot = 0;  // host camera 1 would use slot 0 if the order went through
  atOrder[0].iSlot = 1;
  const std::vector<int32_t> aiMapBefore(m_tGenie.aiCamMap, m_tGenie.aiCamMap + GENIE_MAX_CAMS);
  CorSimOpenCounts tBefore{};
  ASSERT_EQ(CorSimGetOpenCounts(&tBefore), 0u);
  KernelFaultsReset();
  KernelFaultsFailNth("CreateEventA", 1);
  CorSimClearCalls();
  std::string sOut = CaptureStdout([&] { EXPECT_EQ(_ztGenieOrder(&m_tGenie, atOrder), 0); });
  EXPECT_EQ(sOut, "_ztGenieOrder: CreateEventA failed\n");
  EXPECT_EQ(m_tGenie.atCamDev[1].bOpen, 0);
  EXPECT_EQ(tGenieAcq[1].Words().hDoneEvent, nullptr);
  EXPECT_EQ(std::vector<int32_t>(m_tGenie.aiCamMap, m_tGenie.aiCamMap + GENIE_MAX_CAMS), aiMapBefore);
  EXPECT_EQ(CorSimCallCount(), 0u) << "the slot open went on to the camera library";
  CorSimOpenCounts tAfter{};
  ASSERT_EQ(CorSimGetOpenCounts(&tAfter), 0u);
  EXPECT_EQ(tAfter.ulDevices, tBefore.ulDevices);
  EXPECT_EQ(tAfter.ulTransfers, tBefore.ulTransfers);

  sOut = CaptureStdout([&] { EXPECT_EQ(_ztGenieOrder(&m_tGenie, atOrder), 0); });
  EXPECT_EQ(sOut, "");
  EXPECT_EQ(m_tGenie.atCamDev[1].bOpen, 1);
  EXPECT_NE(tGenieAcq[1].Words().hDoneEvent, nullptr);
  EXPECT_EQ(m_tGenie.aiCamMap[1], 0);
}

// Counter stand-ins: readings fail from the n-th call of the counter on.
std::atomic<int32_t> s_iCounterReadsLeft{0};

BOOL CounterThatStops(LARGE_INTEGER *pCount, tKernelSite) {
  if (s_iCounterReadsLeft.fetch_sub(1) <= 0) {
    pCount->QuadPart = 0;
    return FALSE;
  }
  return QueryPerformanceCounter(pCount);
}

// A writer waiting for a lock that stays held must still give up after its
// second when the performance counter stops giving readings, whether it
// stops at the time base's first reading or later.
TEST(KernelCounterFailure, WriteLockStillTimesOutWhenTheCounterFails) {
  constexpr double kdMinSeconds = 0.9;
  constexpr double kdMaxSeconds = 10.0;
  constexpr auto kPoll = std::chrono::milliseconds(10);
  for (int32_t iGoodReads : {0, 1, 50}) {
    SCOPED_TRACE(std::to_string(iGoodReads) + " readings before the counter fails");
    MicroClockResetForTest();
    s_iCounterReadsLeft = iGoodReads;
    g_tKernelCalls.pfnQueryPerformanceCounter.store(&CounterThatStops);
    int32_t lWord = 1;  // one read hold that nobody drops
    std::atomic<bool> bDone{false};
    int32_t iGot = -1;
    const auto tStart = std::chrono::steady_clock::now();
    std::thread tWriter([&] {
      iGot = GET_WRITE_LOCK(&lWord);
      bDone = true;
    });
    while (!bDone && std::chrono::steady_clock::now() - tStart < std::chrono::duration<double>(kdMaxSeconds)) {
      std::this_thread::sleep_for(kPoll);
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    // A writer that never gives up gets the lock now, so the thread ends.
    if (!bDone) AtomicStore(&lWord, 0);
    tWriter.join();
    EXPECT_EQ(iGot, 0) << "the writer did not time out";
    EXPECT_GE(dSeconds, kdMinSeconds);
    EXPECT_LT(dSeconds, kdMaxSeconds);
  }
  KernelCallsRestoreDefaults();
  MicroClockResetForTest();
}

}  // namespace
