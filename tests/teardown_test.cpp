// Teardown: the releases in their four passes, the record it leaves, a
// teardown without its lock, and the transfers it must stop first so that
// nothing lands in a buffer being freed.
#include <functional>

#include "atomic_field.h"
#include "genie.h"
#include "genie_fixture.h"
#include "locks.h"

namespace {

// Each test brings simulated cameras up through SetUpCameras, tears the record down, and then
// judges teardown by what it left behind: the simulator's call log, the printed text, the lock
// words and the slots. The log is emptied once set-up is done, and again wherever a test makes
// calls of its own before the teardown it examines, because the checks compare whole sequences or
// positions counted from the start of the log.
class TeardownTest : public GenieFixture {
 protected:
  // The ASSERT leaves only this helper when set-up fails; the calling test carries on, with the
  // failure recorded and the log not emptied.
  void SetUpCameras(uint32_t n) {
    UseDefaultCameras(n);
    ASSERT_EQ(SetUpGenie(), 0);
    CorSimClearCalls();
  }
};

TEST_F(TeardownTest, ReleasesEachKindOverAllSlotsBeforeTheNext) {
  SetUpCameras(2);
  // Copied beforehand because teardown works on the record in place; the camera map, camera info
  // and handle values are compared with this copy.
  const tGenie tBefore = m_tGenie;
  const std::string sOut = TearDownGenie();
  EXPECT_EQ(sOut, "ztGenieTearDown complete\n");
  // Two cameras are needed to tell the order apart: releasing slot by slot would put a CorXferFree
  // second, where a pass over all slots puts the other camera's disconnect.
  const std::vector<std::string> asWant = {"CorXferDisconnect", "CorXferDisconnect", "CorXferFree",
                                           "CorXferFree",       "CorBufferFree",     "CorBufferFree",
                                           "CorAcqDeviceRelease", "CorAcqDeviceRelease"};
  EXPECT_EQ(LoggedOps(), asWant);
  EXPECT_EQ(m_tGenie.lRWState, 0);
  EXPECT_EQ(m_tGenie.lMagic, GENIE_MAGIC) << "the mark of a successful set-up stays";
  EXPECT_EQ(memcmp(m_tGenie.aiCamMap, tBefore.aiCamMap, sizeof(tBefore.aiCamMap)), 0);
  EXPECT_EQ(memcmp(m_tGenie.atCamInfo, tBefore.atCamInfo, sizeof(tBefore.atCamInfo)), 0);
  // Runs over the whole table, so the slots that had no camera must also end closed and without an
  // event.
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    EXPECT_EQ(m_tGenie.atCamDev[s].bOpen, 0);
    EXPECT_EQ(m_tGenie.atCamDev[s].hXfer, tBefore.atCamDev[s].hXfer) << "handle values stay in place";
    EXPECT_EQ(tGenieAcq[s].Words().hDoneEvent, nullptr);
  }
}

TEST_F(TeardownTest, SecondTeardownMakesNoCall) {
  SetUpCameras(2);
  TearDownGenie();
  CorSimClearCalls();
  EXPECT_EQ(TearDownGenie(), "ztGenieTearDown complete\n");
  EXPECT_EQ(CorSimCallCount(), 0u);
}

TEST_F(TeardownTest, NullRecordDoesNothing) {
  // The result is 0 here as well, so only the absent "complete" line tells this call from a
  // teardown that ran.
  std::string sOut = CaptureStdout([] { EXPECT_EQ(ztGenieTearDown(nullptr), 0); });
  EXPECT_EQ(sOut, "");
}

TEST_F(TeardownTest, GoesOnWithoutTheLockAfterItsTimeOut) {
  SetUpCameras(1);
  // Written straight into the lock word with no thread behind it, so nothing counts it down and
  // both of teardown's waits run out.
  m_tGenie.lRWState = 1;  // a reader that never leaves
  const std::string sOut = TearDownGenie();
  // It waits for the reader to leave once more, after waking every waiter,
  // and says so when it does not.
  EXPECT_EQ(sOut,
            "  GET_WRITE_LOCK: Timeout\n"
            "ztGenieTearDown GET_WRITE_LOCK(&ptGenie->lRWState) failed\n"
            "ztGenieTearDown: calls still inside the record after 5000 ms; going on\n"
            "ztGenieTearDown complete\n");
  EXPECT_EQ(m_tGenie.lRWState, 1) << "a lock it did not take is not released";
  EXPECT_EQ(LoggedCallsOf("CorAcqDeviceRelease").size(), 1u);
  m_tGenie.lRWState = 0;
}

TEST_F(TeardownTest, FailedDisconnectIsPrintedAndTheRestStillReleased) {
  SetUpCameras(2);
  // Fails the first of the two disconnects; two CorXferFree calls afterwards show that neither the
  // refused transfer nor the slot after it was skipped.
  ASSERT_EQ(CorSimFailNth("CorXferDisconnect", 1, 0), 0u);
  const std::string sOut = TearDownGenie();
  EXPECT_EQ(sOut,
            "Genie Error ID: 0x80000019\n  Info: injected failure\n  Level: Error\n"
            "  Module: CorSim\nztGenieTearDown complete\n");
  EXPECT_EQ(LoggedCallsOf("CorXferFree").size(), 2u);
}

// After teardown every export that names a camera finds no open slot and
// says so as it always has, not that a teardown runs: the slots are closed.
TEST_F(TeardownTest, EveryExportOnATornDownRecordFindsNoOpenSlot) {
  SetUpCameras(1);
  TearDownGenie();
  auto ptHost = MakeHostObject(0, 640, 480);
  ptHost->tSettings.bTrigger = 1;
  tAcqObject *ptObj = &ptHost->tObj;
  struct Case {
    const char *szExport;
    std::function<int32_t(int32_t *)> fnCall;
    int32_t iResult, iStatus;
  };
  // The lambdas bring the exports' differing argument orders to one signature. The software
  // trigger returns 0 even here, so its failure shows only in the status.
  const Case atCases[] = {
      {"ztGenieAcquire", [&](int32_t *p) { return ztGenieAcquire(ptObj, 1, 0, p, &m_tGenie); }, -1,
       GENIE_STATUS_NO_SLOT},
      {"ztGenieWaitAcquire", [&](int32_t *p) { return ztGenieWaitAcquire(ptObj, 0, 0, p, &m_tGenie); }, -1,
       GENIE_STATUS_NO_SLOT},
      {"live start", [&](int32_t *p) { return ztGenieLiveAcquire(ptObj, 1, 0, p, &m_tGenie); }, -1,
       GENIE_STATUS_NO_SLOT},
      {"ztGenieTriggerAsyncAcquire", [&](int32_t *p) { return ztGenieTriggerAsyncAcquire(ptObj, &m_tGenie, p); }, 0,
       GENIE_STATUS_NO_SLOT_TRIGGER},
  };
  for (const Case &tCase : atCases) {
    SCOPED_TRACE(tCase.szExport);
    // Preset for each case, so an export that leaves its status unwritten shows -7 and not the
    // previous case's answer.
    int32_t iStatus = -7;
    EXPECT_EQ(tCase.fnCall(&iStatus), tCase.iResult);
    EXPECT_EQ(iStatus, tCase.iStatus);
  }
}

TEST_F(TeardownTest, AcquisitionOnATornDownRecordFindsNoOpenSlot) {
  SetUpCameras(1);
  TearDownGenie();
  auto ptHost = MakeHostObject(0, 640, 480);
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT);
}

TEST_F(TeardownTest, PendingFrameIsStoppedAndItsHoldDroppedWithoutCallingTheHost) {
  SetUpCameras(2);
  auto ptHost = MakeHostObject(1, 640, 480, 0.25);
  int32_t iStatus = -7;
  // Starts without waiting, so the call returns with the frame pending and the slot's read hold
  // still taken; the two checks below make sure of that state before teardown meets it.
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 9, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(tGenieAcq[1].Words().bPending, 1);
  ASSERT_EQ(tGenieAcq[1].Words().lRWState, 1);
  CorSimClearCalls();
  TearDownGenie();
  const std::vector<std::string> asOps = LoggedOps();
  ASSERT_GE(asOps.size(), 3u);
  EXPECT_EQ(asOps[0], "CorXferStop");
  EXPECT_EQ(asOps[1], "CorXferWait");
  // The object's time-out of 0.25 s reaches the camera library in milliseconds: 0.25 * 1000 = 250.
  EXPECT_EQ(LoggedCallsOf("CorXferWait")[0].aulArg[1], 250u) << "the pending object's timeout";
  EXPECT_EQ(asOps[2], "CorXferDisconnect");
  EXPECT_EQ(tGenieAcq[1].Words().bPending, 0);
  EXPECT_EQ(tGenieAcq[1].Words().lRWState, 0) << "the dropped frame's read hold goes with it";
  EXPECT_EQ(tGenieAcq[1].Words().ptAcqObj, nullptr);
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  EXPECT_EQ(CorSimLandFrame(static_cast<uint32_t>(1)), CORSIM_STATUS_NOT_READY) << "nothing runs any more";
}

TEST_F(TeardownTest, RunningLiveTransferIsStoppedBeforeItIsReleased) {
  SetUpCameras(1);
  CorSimSetMode(CORSIM_MODE_TIMED);
  CorSimSetTiming(0, 0, 0);  // frames land as fast as they can
  auto ptHost = MakeHostObject(0, 640, 480, 0.5);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie), 0);
  while (AtomicLoad(&ptHost->tState.bLiveFrame) == 0) SwitchToThread();
  // Emptied only after the first live frame has reached the host, so the transfer is known to be
  // running and the calls that started it are gone from the log.
  CorSimClearCalls();
  TearDownGenie();
  // Frames still landing while the transfer stops read the buffer; the
  // calls of teardown itself are the others.
  std::vector<std::string> asOps;
  for (const std::string &sOp : LoggedOps()) {
    if (sOp != "CorBufferRead") asOps.push_back(sOp);
  }
  ASSERT_GE(asOps.size(), 3u);
  EXPECT_EQ(asOps[0], "CorXferStop");
  EXPECT_EQ(asOps[1], "CorXferWait");
  EXPECT_EQ(LoggedCallsOf("CorXferDisconnect")[0].ulStatus, 0u) << "the transfer was not running any more";
  // Sampled after teardown has returned. With all delays at 0, a transfer still running would land
  // more frames during the 20 ms sleep and the two counts would differ.
  const uint32_t ulLanded = CorSimFramesLanded(0);
  Sleep(20);
  EXPECT_EQ(CorSimFramesLanded(0), ulLanded) << "no frame lands after teardown";
  EXPECT_EQ(DoneRecorder::Count(), 1u) << "the first live frame's completion, and no other";
}

}  // namespace
