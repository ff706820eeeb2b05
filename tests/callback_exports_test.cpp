// Every export called from inside the host's completion function, on each
// thread it runs on: the camera library's thread (a frame landed while a
// host thread waits for it), a host thread whose wait completes the frame by
// force, and a host thread whose live stop does (holding the record's write
// lock).  The status query and the software trigger work; acquiring,
// waiting and live runs are refused at once with GENIE_STATUS_IN_CALLBACK;
// set-up, teardown and the camera order print one line and do nothing.
// Nothing stalls on a lock, the outer call reports what became of its own
// frame, and nothing stays held or open.  And while a writer waits for the
// record behind a host thread that waits for its frame, neither the
// callback's exports nor the software trigger that fires that frame are
// kept out by the writer's mark.
#include <ctype.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "locks.h"

namespace {

enum eContext : int32_t { kCameraThread, kHostWait, kHostLiveStop, kContextCount };
constexpr const char *kaszContexts[kContextCount] = {"camera thread", "host wait", "host live stop"};

constexpr uint32_t kulCameras = 2;
// Frames land by themselves soon after a start; live frames would come only
// after a minute, so a live stop always completes the live run by force.
constexpr uint32_t kulOneFrameDelayUs = 2000;
constexpr uint32_t kulFrameIntervalUs = 60000000;
constexpr uint32_t kulJitterUs = 0;
constexpr double kdOuterTimeoutS = 0.05;
constexpr double kdTimeoutS = 1.0;
constexpr int32_t klOuterUserVal = 77;
constexpr int32_t klOtherUserVal = 88;
constexpr int32_t kiUnwritten = -7;
constexpr int32_t kiSettlePolls = 1000;  // of a millisecond each, for a finishing completion to drop its holds

// What the export called from inside the callback answered.
struct tAnswer {
  int32_t iResult = kiUnwritten;
  int32_t iStatus = kiUnwritten;  // status or error word
  int32_t iState = kiUnwritten;   // state word of the status query
};

// The objects an export inside the callback is called with.
struct tObjects {
  tGenie *ptGenie;
  tAcqObject *ptOuter;      // camera 0: the object whose completion is running
  tAcqObject *ptOther;      // camera 1, trigger off
  tAcqObject *ptTriggered;  // camera 1: its frame waits for a software trigger
};

struct tInsideCase {
  const char *szName;
  std::function<tAnswer(const tObjects &)> fnCall;
  tAnswer atWant[kContextCount];
  const char *szLine;  // the one line printed, or empty
  bool bFiresTrigger;  // the triggered frame of camera 1 completes through the call
};

constexpr char kszNoLine[] = "";

const tInsideCase katCases[] = {
    {"acquire",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieAcquire(t.ptOther, 1, klOtherUserVal, &a.iStatus, t.ptGenie);
       return a;
     },
     {{-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     false},
    {"wait",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieWaitAcquire(t.ptOuter, 0, 0, &a.iStatus, t.ptGenie);
       return a;
     },
     {{-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     false},
    {"live start",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieLiveAcquire(t.ptOther, 1, klOtherUserVal, &a.iStatus, t.ptGenie);
       return a;
     },
     {{-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     false},
    {"live stop",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieLiveAcquire(t.ptOuter, 0, 0, &a.iStatus, t.ptGenie);
       return a;
     },
     {{-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}, {-1, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     false},
    // The slot being completed still counts as pending until the callback
    // has returned.
    {"status of the completing camera",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieAcquireStatus(t.ptOuter, &a.iState, &a.iStatus, t.ptGenie);
       return a;
     },
     {{0, 0, GENIE_STATE_PENDING}, {0, 0, GENIE_STATE_PENDING}, {0, 0, GENIE_STATE_PENDING}},
     kszNoLine,
     false},
    {"status of another camera",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieAcquireStatus(t.ptOther, &a.iState, &a.iStatus, t.ptGenie);
       return a;
     },
     {{0, 0, GENIE_STATE_PENDING}, {0, 0, GENIE_STATE_PENDING}, {0, 0, GENIE_STATE_PENDING}},
     kszNoLine,
     false},
    // The completing frame waits for no trigger any more.  Inside the live
    // stop the record is write-held (by this very thread), and the trigger
    // does not wait for that writer.
    {"trigger of the completing camera",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieTriggerAsyncAcquire(t.ptOuter, t.ptGenie, &a.iStatus);
       return a;
     },
     {{0, GENIE_STATUS_TRIGGER_REFUSED}, {0, GENIE_STATUS_TRIGGER_REFUSED}, {0, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     false},
    // It fires the other camera's frame, except inside the live stop, for
    // the same reason.
    {"trigger of another camera",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieTriggerAsyncAcquire(t.ptTriggered, t.ptGenie, &a.iStatus);
       return a;
     },
     {{0, 0}, {0, 0}, {0, GENIE_STATUS_IN_CALLBACK}},
     kszNoLine,
     true},
    {"set-up",
     [](const tObjects &t) {
       tAnswer a;
       int32_t iWidth = kiUnwritten;
       int32_t iHeight = kiUnwritten;
       a.iResult = ztGenieSetup(0, &iWidth, &iHeight, t.ptGenie);
       a.iStatus = iWidth == kiUnwritten && iHeight == kiUnwritten ? 0 : 1;
       return a;
     },
     {{-1, 0}, {-1, 0}, {-1, 0}},
     "ztGenieSetup: refused, called from inside the completion callback\n",
     false},
    {"teardown",
     [](const tObjects &t) {
       tAnswer a;
       a.iResult = ztGenieTearDown(t.ptGenie);
       return a;
     },
     {{0}, {0}, {0}},
     "ztGenieTearDown: refused, called from inside the completion callback\n",
     false},
    {"camera order",
     [](const tObjects &t) {
       tAnswer a;
       tCamInfo atOrder[GENIE_MAX_CAMS];
       memcpy(atOrder, t.ptGenie->atCamInfo, sizeof(atOrder));
       atOrder[0].bUse = 0;  // would close the completing camera's slot
       a.iResult = _ztGenieOrder(t.ptGenie, atOrder);
       return a;
     },
     {{0}, {0}, {0}},
     "_ztGenieOrder: refused, called from inside the completion callback\n",
     false},
};

// The completion function's side of the test: for the outer object's
// completion it calls the export under test once and keeps the answer.
struct tInsideRun {
  const tInsideCase *ptCase = nullptr;
  tObjects tObjs{};
  std::atomic<int32_t> iOuterCalls{0};
  std::atomic<int32_t> iOtherCalls{0};
  tAnswer tInside;
  std::thread::id tThread;
};
tInsideRun *s_ptRun = nullptr;

void FENNICK_CDECL CallInside(tAcqObject *ptObj, int32_t lUserVal) {
  tInsideRun *ptRun = s_ptRun;
  if (ptObj != ptRun->tObjs.ptOuter || lUserVal != klOuterUserVal) {
    ++ptRun->iOtherCalls;
    return;
  }
  if (ptRun->iOuterCalls++ != 0) return;
  ptRun->tThread = std::this_thread::get_id();
  ptRun->tInside = ptRun->ptCase->fnCall(ptRun->tObjs);
}

std::string CaseName(const testing::TestParamInfo<std::tuple<int32_t, int32_t>> &tInfo) {
  std::string sName = std::string(katCases[std::get<0>(tInfo.param)].szName) + "_from_" +
                      kaszContexts[std::get<1>(tInfo.param)];
  for (char &c : sName) {
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return sName;
}

class CallbackExportsTest : public AcqFixture, public testing::WithParamInterface<std::tuple<int32_t, int32_t>> {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpTimedCameras(kulCameras, kulOneFrameDelayUs, kulFrameIntervalUs, kulJitterUs);
    m_tRun.ptCase = &katCases[std::get<0>(GetParam())];
    m_tRun.tObjs.ptGenie = &m_tGenie;
    m_ptOuter = NewObject(0, kdOuterTimeoutS);
    m_tRun.tObjs.ptOuter = &m_ptOuter->tObj;
    m_tRun.tObjs.ptOther = &NewObject(1, kdTimeoutS)->tObj;
    HostObject *ptTriggered = NewObject(1, kdOuterTimeoutS);
    ptTriggered->tSettings.bTrigger = 1;
    m_tRun.tObjs.ptTriggered = &ptTriggered->tObj;
    s_ptRun = &m_tRun;
    m_tGenie.pfnAcqDone = &CallInside;
  }

  void TearDown() override {
    AcqFixture::TearDown();
    s_ptRun = nullptr;
  }

  // Runs the outer call of the context; returns its result and status.
  tAnswer RunOuter(eContext eWhere) {
    tAnswer tOuter;
    switch (eWhere) {
      case kCameraThread:
        tOuter.iResult = ztGenieAcquire(&m_ptOuter->tObj, 1, klOuterUserVal, &tOuter.iStatus, &m_tGenie);
        break;
      case kHostWait:
        // Its frame waits for a trigger nobody fires: the wait completes it.
        m_ptOuter->tSettings.bTrigger = 1;
        tOuter.iResult = ztGenieAcquire(&m_ptOuter->tObj, 1, klOuterUserVal, &tOuter.iStatus, &m_tGenie);
        break;
      case kHostLiveStop: {
        int32_t iStatus = kiUnwritten;
        EXPECT_EQ(ztGenieLiveAcquire(&m_ptOuter->tObj, 1, klOuterUserVal, &iStatus, &m_tGenie), 0);
        tOuter.iResult = ztGenieLiveAcquire(&m_ptOuter->tObj, 0, 0, &tOuter.iStatus, &m_tGenie);
        break;
      }
      case kContextCount:
        break;
    }
    return tOuter;
  }

  bool LockWordsFree() const {
    if (AtomicLoad(&m_tGenie.lRWState) != 0) return false;
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      if (SlotLockWord(s) != 0 || DoneLockWord(s) != 0) return false;
    }
    return true;
  }

  tInsideRun m_tRun;
  HostObject *m_ptOuter = nullptr;
};

TEST_P(CallbackExportsTest, AnswersAtOnceAndTheOuterCallKeepsItsOwnOutcome) {
  const tInsideCase &tCase = katCases[std::get<0>(GetParam())];
  const eContext eWhere = static_cast<eContext>(std::get<1>(GetParam()));
  const tAnswer &tWant = tCase.atWant[eWhere];

  // Camera 1 has a frame waiting for a software trigger.
  int32_t iStatus = kiUnwritten;
  ASSERT_EQ(ztGenieAcquire(m_tRun.tObjs.ptTriggered, 0, klOtherUserVal, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(Pending(1), 1);

  tAnswer tOuter;
  const std::string sOut = CaptureStdout([&] { tOuter = RunOuter(eWhere); });

  ASSERT_EQ(m_tRun.iOuterCalls.load(), 1) << "the outer acquisition completes once";
  const bool bOnHostThread = m_tRun.tThread == std::this_thread::get_id();
  EXPECT_EQ(bOnHostThread, eWhere != kCameraThread) << "the callback ran on the thread the context names";
  EXPECT_EQ(m_tRun.tInside.iResult, tWant.iResult);
  EXPECT_EQ(m_tRun.tInside.iStatus, tWant.iStatus);
  EXPECT_EQ(m_tRun.tInside.iState, tWant.iState);

  // No lock was waited out: neither a time-out line nor a completion that
  // gave up on its lock.
  EXPECT_EQ(sOut.find("GET_WRITE_LOCK"), std::string::npos) << sOut;
  EXPECT_EQ(sOut.find("_AcqFinished failed"), std::string::npos) << sOut;
  if (tCase.szLine[0] != '\0') {
    const size_t ulAt = sOut.find(tCase.szLine);
    EXPECT_NE(ulAt, std::string::npos) << sOut;
    EXPECT_EQ(sOut.find(tCase.szLine, ulAt + 1), std::string::npos) << "printed once: " << sOut;
  }

  // The outer call tells what became of its own frame.
  switch (eWhere) {
    case kCameraThread:
      EXPECT_EQ(tOuter.iResult, 0);
      EXPECT_EQ(tOuter.iStatus, 0) << "its frame arrived";
      break;
    case kHostWait:
      EXPECT_EQ(tOuter.iResult, -1);
      EXPECT_EQ(tOuter.iStatus, GENIE_STATUS_TIMEOUT);
      break;
    case kHostLiveStop:
      EXPECT_EQ(tOuter.iResult, 0);
      EXPECT_EQ(tOuter.iStatus, GENIE_STATUS_TIMEOUT) << "no live frame came before the stop";
      EXPECT_EQ(AtomicLoad(&m_tGenie.bLive), 0);
      break;
    case kContextCount:
      break;
  }

  // The other camera's triggered frame completed only where the trigger
  // fired it; it is still pending otherwise.
  const bool bFired = tCase.bFiresTrigger && tWant.iStatus == 0;
  EXPECT_EQ(m_tRun.iOtherCalls.load(), bFired ? 1 : 0);
  EXPECT_EQ(Pending(1), bFired ? 0 : 1);
  // Nothing of the refused set-up, teardown or order happened.
  EXPECT_EQ(AtomicLoad(&m_tGenie.lMagic), GENIE_MAGIC);
  for (int32_t s = 0; s < static_cast<int32_t>(kulCameras); ++s) EXPECT_EQ(m_tGenie.atCamDev[s].bOpen, 1);

  for (int32_t i = 0; i < kiSettlePolls && Pending(0) != 0; ++i) Sleep(1);
  EXPECT_EQ(Pending(0), 0);
  // An unfired frame of camera 1 still holds its slot; a wait completes it.
  if (!bFired) {
    int32_t iWaitStatus = kiUnwritten;
    CaptureStdout([&] { ztGenieWaitAcquire(m_tRun.tObjs.ptTriggered, 0, 0, &iWaitStatus, &m_tGenie); });
    EXPECT_EQ(iWaitStatus, GENIE_STATUS_TIMEOUT);
    EXPECT_EQ(m_tRun.iOtherCalls.load(), 1);
  }
  for (int32_t i = 0; i < kiSettlePolls && !LockWordsFree(); ++i) Sleep(1);
  EXPECT_TRUE(LockWordsFree());
}

INSTANTIATE_TEST_SUITE_P(EveryExport, CallbackExportsTest,
                         testing::Combine(testing::Range(0, static_cast<int32_t>(std::size(katCases))),
                                          testing::Range(0, static_cast<int32_t>(kContextCount))),
                         CaseName);

// A writer that waits for the record while a host thread waits, under its
// read hold, for a frame: the frame's callback queries and triggers, and
// neither is kept out by the writer's mark, since the writer waits for the
// host thread, which waits for the callback.
struct tMarkedRun {
  tGenie *ptGenie = nullptr;
  tAcqObject *ptOther = nullptr;
  tAnswer tStatus;
  tAnswer tTrigger;
  int32_t lWordInCallback = 0;
};
tMarkedRun *s_ptMarked = nullptr;

void FENNICK_CDECL QueryUnderTheMark(tAcqObject *ptObj, int32_t lUserVal) {
  (void)lUserVal;
  tMarkedRun *ptRun = s_ptMarked;
  ptRun->lWordInCallback = AtomicLoad(&ptRun->ptGenie->lRWState);
  ptRun->tStatus.iResult = ztGenieAcquireStatus(ptObj, &ptRun->tStatus.iState, &ptRun->tStatus.iStatus, ptRun->ptGenie);
  ptRun->tTrigger.iResult = ztGenieTriggerAsyncAcquire(ptRun->ptOther, ptRun->ptGenie, &ptRun->tTrigger.iStatus);
}

class WaitingWriterTest : public AcqFixture {
 protected:
  // A host thread acquires with waiting on camera 0 with ptWaited; once it
  // waits, a live start on camera 1 waits for the record; then fnRelease
  // brings the waited frame.  Returns what was printed meanwhile.
  std::string RunUnderWaitingWriter(HostObject *ptWaited, const std::function<void()> &fnRelease) {
    HostObject *ptLive = NewObject(1, kdOuterTimeoutS);
    return CaptureStdout([&] {
      std::thread tWaiter([&] {
        m_tWaited.iResult = ztGenieAcquire(&ptWaited->tObj, 1, klOuterUserVal, &m_tWaited.iStatus, &m_tGenie);
      });
      for (int32_t i = 0; i < kiSettlePolls && Pending(0) == 0; ++i) Sleep(1);
      std::thread tWriter([&] {
        m_tLiveStart.iResult = ztGenieLiveAcquire(&ptLive->tObj, 1, klOtherUserVal, &m_tLiveStart.iStatus, &m_tGenie);
      });
      // The writer's mark on the one read hold, the waiter's.
      for (int32_t i = 0; i < kiSettlePolls && AtomicLoad(&m_tGenie.lRWState) != GENIE_WAIT_MARK + 1; ++i) Sleep(1);
      EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), GENIE_WAIT_MARK + 1);
      fnRelease();
      tWaiter.join();
      tWriter.join();
    });
  }

  // The waited frame arrived and the writer got in once the waiter left,
  // with no lock waited out.
  void ExpectBothGotThrough(const std::string &sOut) {
    EXPECT_EQ(m_tWaited.iResult, 0);
    EXPECT_EQ(m_tWaited.iStatus, 0);
    EXPECT_EQ(m_tLiveStart.iResult, 0);
    EXPECT_EQ(m_tLiveStart.iStatus, 0);
    EXPECT_EQ(sOut.find("GET_WRITE_LOCK"), std::string::npos) << sOut;
  }

  tAnswer m_tWaited;
  tAnswer m_tLiveStart;
};

TEST_F(WaitingWriterTest, ExportsFromTheCallbackPassTheMarkOfAWriterWaitingForTheFramesWaiter) {
  SetUpCameras(kulCameras);
  tMarkedRun tRun;
  tRun.ptGenie = &m_tGenie;
  tRun.ptOther = &NewObject(1, kdOuterTimeoutS)->tObj;
  s_ptMarked = &tRun;
  m_tGenie.pfnAcqDone = &QueryUnderTheMark;
  const std::string sOut = RunUnderWaitingWriter(NewObject(0, kdTimeoutS), [] { EXPECT_EQ(CorSimLandFrameAsync(0), 0u); });
  s_ptMarked = nullptr;

  EXPECT_EQ(tRun.lWordInCallback, GENIE_WAIT_MARK + 1) << "the callback ran while the writer waited";
  EXPECT_EQ(tRun.tStatus.iResult, 0);
  EXPECT_EQ(tRun.tStatus.iState, GENIE_STATE_PENDING);
  EXPECT_EQ(tRun.tTrigger.iResult, 0);
  EXPECT_EQ(tRun.tTrigger.iStatus, GENIE_STATUS_TRIGGER_REFUSED) << "camera 1 has no frame waiting";
  ExpectBothGotThrough(sOut);
}

// The software trigger that fires the waiter's frame, from another host
// thread, is not kept out by the mark either.
TEST_F(WaitingWriterTest, TriggerThatFiresTheWaitersFramePassesTheMark) {
  SetUpCameras(kulCameras);
  HostObject *ptWaited = NewObject(0, kdTimeoutS);
  ptWaited->tSettings.bTrigger = 1;
  tAnswer tTrigger;
  const std::string sOut = RunUnderWaitingWriter(ptWaited, [&] {
    // The frame is pending before its start has started its transfer and
    // armed it; a trigger that came in between would be refused as not
    // armed, which is not what this test is about.
    for (int32_t i = 0; i < kiSettlePolls && (tGenieAcq[0].Words().lTrigArm & GENIE_TRIG_STATE_MASK) != GENIE_TRIG_ARMED;
         ++i) {
      Sleep(1);
    }
    std::thread tTriggerer(
        [&] { tTrigger.iResult = ztGenieTriggerAsyncAcquire(&ptWaited->tObj, &m_tGenie, &tTrigger.iStatus); });
    tTriggerer.join();
  });
  EXPECT_EQ(tTrigger.iResult, 0);
  EXPECT_EQ(tTrigger.iStatus, 0);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
  ExpectBothGotThrough(sOut);
}

}  // namespace

// The case the status call's mark is for, with the writer on another
// thread: the camera order holds the record's write lock while it waits for
// camera 0's frame, and that frame's callback asks for a status.  Inside
// the callback the call must not wait for the order (which waits for the
// callback), so it answers at once with the state as it stands; a plain
// host thread's status call meanwhile waits for the order, and so answers
// only after the frame was completed.
struct tOrderRun {
  tGenie *ptGenie = nullptr;
  int32_t lWordInCallback = 0;
  tAnswer tInside;
};
tOrderRun *s_ptOrderRun = nullptr;

void FENNICK_CDECL QueryWhileTheOrderWaits(tAcqObject *ptObj, int32_t lUserVal) {
  (void)lUserVal;
  tOrderRun *ptRun = s_ptOrderRun;
  ptRun->lWordInCallback = AtomicLoad(&ptRun->ptGenie->lRWState);
  ptRun->tInside.iResult =
      ztGenieAcquireStatus(ptObj, &ptRun->tInside.iState, &ptRun->tInside.iStatus, ptRun->ptGenie);
}

TEST_F(AcqFixture, StatusFromTheCallbackAnswersWhileTheOrderHoldsTheRecordForItsFrame) {
  constexpr int32_t kiHostStartMs = 20;  // for the host thread's status call to meet the held record
  SetUpCameras(kulCameras);
  HostObject *ptWaited = NewObject(0, kdTimeoutS);
  tOrderRun tRun;
  tRun.ptGenie = &m_tGenie;
  s_ptOrderRun = &tRun;
  m_tGenie.pfnAcqDone = &QueryWhileTheOrderWaits;
  int32_t iStatus = kiUnwritten;
  ASSERT_EQ(ztGenieAcquire(&ptWaited->tObj, 0, klOuterUserVal, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(Pending(0), 1);

  tAnswer tHost;
  std::atomic<bool> bHostAsking{false};
  const std::string sOut = CaptureStdout([&] {
    tCamInfo atOrder[GENIE_MAX_CAMS];
    memcpy(atOrder, m_tGenie.atCamInfo, sizeof(atOrder));
    std::thread tOrderer([&] { _ztGenieOrder(&m_tGenie, atOrder); });
    for (int32_t i = 0; i < kiSettlePolls && AtomicLoad(&m_tGenie.lRWState) != GENIE_WRITE_MARK; ++i) Sleep(1);
    EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), GENIE_WRITE_MARK) << "the order holds the record and waits";
    std::thread tAsker([&] {
      bHostAsking = true;
      tHost.iResult = ztGenieAcquireStatus(&ptWaited->tObj, &tHost.iState, &tHost.iStatus, &m_tGenie);
    });
    while (!bHostAsking) Sleep(1);
    Sleep(kiHostStartMs);
    EXPECT_EQ(CorSimLandFrameAsync(0), 0u);
    tOrderer.join();
    tAsker.join();
  });
  s_ptOrderRun = nullptr;

  EXPECT_LT(tRun.lWordInCallback, GENIE_WRITE_HELD_BELOW) << "the callback ran while the order held the record";
  EXPECT_EQ(tRun.tInside.iResult, 0);
  EXPECT_EQ(tRun.tInside.iStatus, 0);
  EXPECT_EQ(tRun.tInside.iState, GENIE_STATE_PENDING) << "read as it stands, during the completion";
  EXPECT_EQ(tHost.iResult, 0);
  EXPECT_EQ(tHost.iStatus, 0);
  EXPECT_EQ(tHost.iState, GENIE_STATE_IDLE) << "the host thread waited for the order, which waited for the frame";
  EXPECT_EQ(sOut, "") << "nothing timed out";
  EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0);
  EXPECT_EQ(SlotLockWord(0), 0);
}
