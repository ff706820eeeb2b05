// Concurrency stress: eight host threads call every acquisition export and
// the camera order in random sequences over eight simulated cameras whose
// frames land on the simulator's own threads at random moments, while the
// simulator fails a small random share of camera-library calls.  At every
// quiet point (all host threads joined, the faults switched off, the live
// acquisition stopped and every pending frame waited out) it proves three
// promises:
//   - every acquisition that reached its start got exactly one host
//     callback, with its own object and user value;
//   - every lock word is 0;
//   - after each teardown nothing is open but what an injected failure of a
//     release call left behind (the library ignores those results).
//
// A set-up, phase or teardown that does not end within a minute is stuck: a
// watchdog then prints what each host thread is in, every lock and slot
// word, every thread's stack and the simulator's last calls, and ends the
// program, so that a rare hang reports itself instead of running into the
// test runner's time-out.
//
// The quick form runs in the normal suite.  The long form is the same test
// with more operations: FENNICK_STRESS_OPS=<operations per host thread>, and
// FENNICK_STRESS_SEED=<seed> repeats a run's random choices (the moments at
// which frames land still vary).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "atomic_field.h"
#include "completion_ledger.h"
#include "genie.h"
#include "genie_fixture.h"
#include "host_objects.h"
#include "random_load.h"
#include "release_audit.h"
#include "thread_stacks.h"

namespace {

constexpr int32_t kiHostThreads = 8;
constexpr uint32_t kulCameras = GENIE_MAX_CAMS;
constexpr int32_t kiQuickOpsPerThread = 150;
constexpr int32_t kiMinRounds = 2;        // set-up to teardown
constexpr int32_t kiPhasesPerRound = 3;   // quiet points per round
constexpr int32_t kiMaxOpsPerPhase = 400; // per host thread, so the simulator's log keeps every call
constexpr char kszOpsVariable[] = "FENNICK_STRESS_OPS";
constexpr char kszSeedVariable[] = "FENNICK_STRESS_SEED";
constexpr uint32_t kulDefaultSeed = 0x5EED2024u;

// The simulator: frames land by themselves, one-frame starts soon after the
// start, continuous ones at a steady interval, each with a random delay.
constexpr uint32_t kulOneFrameDelayUs = 300;
constexpr uint32_t kulFrameIntervalUs = 1500;
constexpr uint32_t kulJitterUs = 2000;
constexpr double kdFaultShare = 0.01;

// Camera c is kulBaseWidth + c * kulWidthStep wide and so on, so that no
// two slots have the same buffer size; every host image below fits all.
constexpr uint32_t kulBaseWidth = 24;
constexpr uint32_t kulWidthStep = 8;
constexpr uint32_t kulBaseHeight = 16;
constexpr uint32_t kulHeightStep = 2;

// Host camera numbers that map to no slot; objects for them are refused.
constexpr int16_t kanBadHostCams[] = {-1, GENIE_MAX_CAMS, INT16_MAX};

// Enough order calls to stop the live acquisition and wait out every slot,
// each of which may end the call early after a forced completion.
constexpr int32_t kiDrainTries = 4 * GENIE_MAX_CAMS;
// How long a quiet point gives the lock words to settle: a completion clears
// its pending flag before it drops its read hold and frees the completion
// lock, so a frame callback can still be taking those two steps when the
// last pending flag reads clear.  A word left held stays so far longer.
constexpr auto kSettleTime = std::chrono::seconds(1);
constexpr auto kSettlePoll = std::chrono::milliseconds(1);
// A phase takes seconds even under the thread sanitizer; one (or a set-up
// or teardown) that has not ended after this long is stuck, and the
// watchdog prints what every host thread is in and the words of every slot,
// then ends the program, so that a hang tells what held it before the test
// runner kills the process.
constexpr auto kPhaseWatchdog = std::chrono::seconds(60);
constexpr uint32_t kulWatchdogCalls = 48;  // the simulator's last calls it prints
constexpr unsigned kulStacksTimeoutS = 30;  // for the debugger that prints the threads' stacks

// The settings an object keeps for the whole run.  They never change once
// the threads run, because the library reads another thread's object when it
// stops that thread's live acquisition or waits out its frame.  Exposure,
// gain and black level lie inside their bounds, so nothing is written back.
struct tVariant {
  double dTimeout;
  int32_t bTrigger;
  double dExposure;
  double dGain;
  double dBlack;
  bool bStrided;
};
constexpr tVariant katVariants[] = {
    {0.03, 0, 16.384, 1.0, 0.0, false}, // a long time-out (ten frame delays) and the settings set-up caches
    {0.02, 1, 1.0, 1.5, 3.0, true},     // the trigger on: its frame waits for a software trigger
    {0.0, 0, 2.0, 0.5, -2.0, true},     // a time-out of 0 ms: every wait races the frame
    {0.005, 5, 0.5, 1.0, 0.0, false},   // another trigger value, written as it comes
};
constexpr int32_t kiContiguousRowLen = 24;
constexpr int32_t kiContiguousRows = 16;
constexpr int32_t kiStridedRowLen = 20;
constexpr int32_t kiStridedRows = 12;
constexpr int32_t kiStridedPitch = 32;
constexpr int32_t kiStridedFirstRow = 1;

enum eStressOp : uint32_t {
  kOpAcquireWait,
  kOpAcquireNoWait,
  kOpWaitAcquire,
  kOpStatus,
  kOpLiveStart,
  kOpLiveStop,
  kOpTrigger,
  kOpOrder,
  kOpCount
};
constexpr const char *kaszOpNames[kOpCount] = {"acquire+wait", "acquire", "wait", "status",
                                               "live start",   "live stop", "trigger", "order"};
constexpr uint32_t kaulOpWeights[kOpCount] = {26, 22, 12, 12, 2, 2, 18, 1};

// Order tables: most are valid (a random subset wanted, the slots a random
// permutation), some are spoiled in one of the ways the export refuses.
constexpr uint32_t kulWantedPercent = 85;
constexpr uint32_t kulSpoiledPercent = 20;
constexpr uint32_t kulUnwantedSlotOddPercent = 20;  // an unwanted entry's slot is -1 or beyond the slots
constexpr uint32_t kulPercent = 100;

// What a call's answer says about the host callback for its user value.
enum eCompletion : uint8_t { kMustComplete, kMustNotComplete, kMayComplete };

struct tExpectation {
  int32_t lUserVal;
  eCompletion eWant;
  eStressOp eOp;
  int32_t iResult;
  int32_t iStatus;
};

struct tHostThread {
  // What the thread is in, for the watchdog: the operation (kOpCount when
  // between calls) and the host camera of its object.
  std::atomic<uint32_t> ulNowOp{kOpCount};
  std::atomic<int32_t> lNowCam{0};
  std::vector<std::unique_ptr<HostObject>> atObjects;
  std::mt19937 tRng;
  std::vector<tExpectation> atExpect;
  std::vector<std::string> asViolations;
  uint64_t aullOps[kOpCount];
  double adSeconds[kOpCount];  // time spent in each kind of call, for the summary
};

uint32_t Below(std::mt19937 &tRng, uint32_t ulLimit) { return static_cast<uint32_t>(tRng() % ulLimit); }

eStressOp PickOp(std::mt19937 &tRng) { return static_cast<eStressOp>(PickWeighted(tRng, kaulOpWeights, kOpCount)); }

std::unique_ptr<HostObject> MakeObject(int16_t nHostCam, const tVariant &tVar) {
  auto ptHost = MakeHostObject(nHostCam, kiContiguousRowLen, kiContiguousRows, tVar.dTimeout);
  ptHost->tSettings.bTrigger = tVar.bTrigger;
  ptHost->tSettings.dExposure = tVar.dExposure;
  ptHost->tSettings.dGain = tVar.dGain;
  ptHost->tSettings.dBlack = tVar.dBlack;
  if (tVar.bStrided) ptHost->SetImage(kiStridedRowLen, kiStridedRows, kiStridedPitch, kiStridedFirstRow);
  return ptHost;
}

void MakeObjects(tHostThread *ptThread) {
  for (int16_t nCam = 0; nCam < GENIE_MAX_CAMS; ++nCam) {
    for (const tVariant &tVar : katVariants) ptThread->atObjects.push_back(MakeObject(nCam, tVar));
  }
  for (int16_t nCam : kanBadHostCams) ptThread->atObjects.push_back(MakeObject(nCam, katVariants[0]));
}

bool StatusIn(int32_t iStatus, std::initializer_list<int32_t> ilAllowed) {
  for (int32_t iAllowed : ilAllowed) {
    if (iStatus == iAllowed) return true;
  }
  return false;
}

const std::initializer_list<int32_t> kilAcquireStatuses = {GENIE_STATUS_OK, GENIE_STATUS_NOT_SET_UP,
                                                           GENIE_STATUS_TIMEOUT, GENIE_STATUS_NO_SLOT,
                                                           GENIE_STATUS_LIVE};

void Violation(tHostThread *ptThread, eStressOp eOp, const char *szWhat, int32_t iResult, int32_t iStatus) {
  char szLine[160];
  snprintf(szLine, sizeof(szLine), "%s: %s (result %d, status 0x%X)", kaszOpNames[eOp], szWhat, iResult,
           static_cast<unsigned>(iStatus));
  ptThread->asViolations.emplace_back(szLine);
}

/* A table for the camera order, built from the cameras the record found. */
void RandomOrderTable(std::mt19937 &tRng, const tGenie *ptGenie, tCamInfo *atOrder) {
  int32_t aiPerm[GENIE_MAX_CAMS];
  for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) aiPerm[k] = k;
  std::shuffle(aiPerm, aiPerm + GENIE_MAX_CAMS, tRng);
  for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
    tCamInfo &tEntry = atOrder[j];
    memcpy(tEntry.szMAC, ptGenie->atCamInfo[j].szMAC, sizeof(tEntry.szMAC));
    tEntry.bUse = Below(tRng, kulPercent) < kulWantedPercent ? 1 : 0;
    tEntry.iSlot = aiPerm[j];
    if (tEntry.bUse == 0 && Below(tRng, kulPercent) < kulUnwantedSlotOddPercent) {
      tEntry.iSlot = Below(tRng, 2) == 0 ? GENIE_EMPTY_SLOT : GENIE_MAX_CAMS + static_cast<int32_t>(Below(tRng, 8));
    }
  }
  if (Below(tRng, kulPercent) >= kulSpoiledPercent) return;
  const int32_t j = static_cast<int32_t>(Below(tRng, GENIE_MAX_CAMS));
  atOrder[j].bUse = 1;
  if (Below(tRng, 2) == 0) {
    atOrder[j].szMAC[2] = ':';  // the camera's own spelling, which the record does not keep
  } else {
    atOrder[j].iSlot = atOrder[(j + 1) % GENIE_MAX_CAMS].iSlot;  // a slot used twice, if both are wanted
    atOrder[(j + 1) % GENIE_MAX_CAMS].bUse = 1;
  }
}

/* One random call on this thread, with its answer checked as far as the
 * answer alone tells. */
void OneOp(tHostThread *ptThread, tGenie *ptGenie) {
  std::mt19937 &tRng = ptThread->tRng;
  const eStressOp eOp = PickOp(tRng);
  HostObject *ptHost = ptThread->atObjects[Below(tRng, static_cast<uint32_t>(ptThread->atObjects.size()))].get();
  tAcqObject *ptObj = &ptHost->tObj;
  ++ptThread->aullOps[eOp];
  ptThread->lNowCam.store(ptHost->tSettings.nHostCam);
  ptThread->ulNowOp.store(eOp);
  const auto tStart = std::chrono::steady_clock::now();
  int32_t iStatus = -7;
  int32_t iResult = 0;
  switch (eOp) {
    case kOpAcquireWait:
    case kOpAcquireNoWait: {
      const int32_t lUserVal = LedgerNewUserValue(ptObj);
      iResult = ztGenieAcquire(ptObj, eOp == kOpAcquireWait ? 1 : 0, lUserVal, &iStatus, ptGenie);
      if (!StatusIn(iStatus, kilAcquireStatuses)) Violation(ptThread, eOp, "status outside its set", iResult, iStatus);
      // Refused before anything was started: no callback.  A result other
      // than -1 means the frame was started (0, or the preliminary wait's
      // status).  Any other -1 may have come before or after the start.
      eCompletion eWant = kMayComplete;
      if (iStatus == GENIE_STATUS_NO_SLOT || iStatus == GENIE_STATUS_NOT_SET_UP) {
        eWant = kMustNotComplete;
      } else if (iResult != -1) {
        eWant = kMustComplete;
      }
      ptThread->atExpect.push_back(tExpectation{lUserVal, eWant, eOp, iResult, iStatus});
      break;
    }
    case kOpWaitAcquire:
      iResult = ztGenieWaitAcquire(ptObj, 0, 0, &iStatus, ptGenie);
      if (!StatusIn(iStatus, kilAcquireStatuses) || (iResult != 0 && iResult != -1)) {
        Violation(ptThread, eOp, "answer outside its set", iResult, iStatus);
      }
      break;
    case kOpStatus: {
      int32_t iState = -7;
      iResult = ztGenieAcquireStatus(ptObj, &iState, &iStatus, ptGenie);
      const bool bGood = (iResult == 0 && iStatus == 0 &&
                          StatusIn(iState, {GENIE_STATE_IDLE, GENIE_STATE_LIVE, GENIE_STATE_PENDING})) ||
                         (iResult == -1 && iStatus == GENIE_STATUS_NO_SLOT_TRIGGER && iState == -7);
      if (!bGood) Violation(ptThread, eOp, "answer outside its set", iResult, iStatus);
      break;
    }
    case kOpLiveStart: {
      const int32_t lUserVal = LedgerNewUserValue(ptObj);
      iResult = ztGenieLiveAcquire(ptObj, 1, lUserVal, &iStatus, ptGenie);
      if (!StatusIn(iStatus, kilAcquireStatuses)) Violation(ptThread, eOp, "status outside its set", iResult, iStatus);
      // Every refusal sets a status; a start that marked its first frame
      // pending leaves the status 0, whatever its result.
      const eCompletion eWant = iStatus == GENIE_STATUS_OK ? kMustComplete : kMustNotComplete;
      ptThread->atExpect.push_back(tExpectation{lUserVal, eWant, eOp, iResult, iStatus});
      break;
    }
    case kOpLiveStop:
      iResult = ztGenieLiveAcquire(ptObj, 0, 0, &iStatus, ptGenie);
      if (!StatusIn(iStatus, kilAcquireStatuses)) Violation(ptThread, eOp, "status outside its set", iResult, iStatus);
      break;
    case kOpTrigger:
      iResult = ztGenieTriggerAsyncAcquire(ptObj, ptGenie, &iStatus);
      if (iResult != 0 ||
          !StatusIn(iStatus, {GENIE_STATUS_OK, GENIE_STATUS_NO_SLOT_TRIGGER, GENIE_STATUS_TRIGGER_REFUSED,
                             GENIE_STATUS_TRIGGER_NOT_ARMED})) {
        Violation(ptThread, eOp, "answer outside its set", iResult, iStatus);
      }
      break;
    case kOpOrder: {
      tCamInfo atOrder[GENIE_MAX_CAMS];
      RandomOrderTable(tRng, ptGenie, atOrder);
      iResult = _ztGenieOrder(ptGenie, atOrder);
      if (iResult != 0) Violation(ptThread, eOp, "non-zero result", iResult, 0);
      break;
    }
    case kOpCount:
      break;
  }
  ptThread->adSeconds[eOp] += std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
  ptThread->ulNowOp.store(kOpCount);
}

void RunHostThread(tHostThread *ptThread, tGenie *ptGenie, int32_t iOps) {
  LedgerMarkHostThread();
  for (int32_t i = 0; i < iOps; ++i) OneOp(ptThread, ptGenie);
}

bool AnyPending() {
  for (const tGenieAcqEntry &tEntry : tGenieAcq) {
    if (tEntry.Words().bPending != 0) return true;
  }
  return false;
}

/* The audit of every transfer freed since log index ulFrom; returns how
 * many disconnects the camera library refused, each printed once before
 * the release went on. */
uint32_t ExpectFreedTransfersDisconnected(uint32_t ulFrom) {
  const tDisconnectAudit tAudit = AuditDisconnects(ulFrom);
  EXPECT_EQ(tAudit.ulFreedConnected, 0u) << "connected transfers freed without a disconnect";
  EXPECT_EQ(tAudit.ulAskedAgain, 0u) << "refused disconnects asked for again";
  return tAudit.ulRefused;
}

/* Prints, to the error stream that no capture takes, what the program is
 * stuck in: every host thread's call, and the record's and every slot's
 * words. */
void PrintStuckState(const char *szWhere, const std::vector<tHostThread> &atThreads, const tGenie &tGenieRecord) {
  fprintf(stderr, "stress: watchdog: %s has not ended after %lld s\n", szWhere,
          static_cast<long long>(kPhaseWatchdog.count()));
  for (size_t t = 0; t < atThreads.size(); ++t) {
    const uint32_t ulOp = atThreads[t].ulNowOp.load();
    fprintf(stderr, "  host thread %zu: %s, host camera %d\n", t, ulOp < kOpCount ? kaszOpNames[ulOp] : "between calls",
            atThreads[t].lNowCam.load());
  }
  fprintf(stderr, "  record: lRWState %d bLive %d ptLiveObj %p\n", AtomicLoad(&tGenieRecord.lRWState),
          AtomicLoad(&tGenieRecord.bLive), static_cast<void *>(AtomicLoad(&tGenieRecord.ptLiveObj)));
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    const tSlotWords tWords = tGenieAcq[s].Words();
    fprintf(stderr,
            "  slot %d: lRWState %d lDoneLock %d bPending %d ptAcqObj %p lUserVal %d lTrigArm 0x%X bTrigEnabled %d "
            "bTornDown %d lCallbacksIn %d\n",
            s, tWords.lRWState, tWords.lDoneLock, tWords.bPending, static_cast<void *>(tWords.ptAcqObj),
            tWords.lUserVal, static_cast<unsigned>(tWords.lTrigArm), tWords.bTrigEnabled, tWords.bTornDown,
            tWords.lCallbacksIn);
  }
  fflush(stderr);
}

/* Prints the simulator's last calls.  It needs the simulator's lock, which
 * a stuck thread may keep, so it comes last. */
void PrintLastCalls(void) {
  const uint32_t ulCalls = CorSimCallCount();
  for (uint32_t i = ulCalls > kulWatchdogCalls ? ulCalls - kulWatchdogCalls : 0; i < ulCalls; ++i) {
    CorSimCall tCall{};
    if (CorSimGetCall(i, &tCall) != 0) continue;
    fprintf(stderr, "  call %u: %s", i, tCall.szOp);
    for (uint32_t a = 0; a < tCall.ulArgCount && a < CORSIM_CALL_MAX_ARGS; ++a) fprintf(stderr, " %u", tCall.aulArg[a]);
    fprintf(stderr, " %s -> 0x%X%s%s\n", tCall.szName, static_cast<unsigned>(tCall.ulStatus),
            tCall.bInjected != 0 ? " (injected)" : "", tCall.bOnWorker != 0 ? " (worker)" : "");
  }
  fflush(stderr);
}

/* Ends the program with PrintStuckState's report, every thread's stack and
 * the simulator's last calls when the scope it guards has not ended within
 * kPhaseWatchdog. */
class tWatchdog {
 public:
  tWatchdog(const char *szWhere, const std::vector<tHostThread> &atThreads, const tGenie &tGenieRecord)
      : m_thWatch([this, szWhere, &atThreads, &tGenieRecord] {
          std::unique_lock<std::mutex> lk(m_mtx);
          if (m_cv.wait_for(lk, kPhaseWatchdog, [this] { return m_bEnded; })) return;
          PrintStuckState(szWhere, atThreads, tGenieRecord);
          PrintThreadStacks(kulStacksTimeoutS);
          PrintLastCalls();
          abort();
        }) {}
  ~tWatchdog() {
    {
      std::lock_guard<std::mutex> lk(m_mtx);
      m_bEnded = true;
    }
    m_cv.notify_all();
    m_thWatch.join();
  }
  tWatchdog(const tWatchdog &) = delete;
  tWatchdog &operator=(const tWatchdog &) = delete;

 private:
  std::mutex m_mtx;
  std::condition_variable m_cv;
  bool m_bEnded = false;
  std::thread m_thWatch;
};

class StressTest : public GenieFixture {
 protected:
  void UseStressCameras() {
    std::vector<SimCamera> atCameras(kulCameras);
    for (uint32_t c = 0; c < kulCameras; ++c) {
      atCameras[c].ulWidth = kulBaseWidth + c * kulWidthStep;
      atCameras[c].ulHeight = kulBaseHeight + c * kulHeightStep;
    }
    UseCameras(atCameras);
  }

  /* Stops the live acquisition and waits out every pending frame through
   * the camera order, with a table that changes nothing that is valid. */
  void Drain() {
    for (int32_t iTry = 0; iTry < kiDrainTries && (AtomicLoad(&m_tGenie.bLive) != 0 || AnyPending()); ++iTry) {
      tCamInfo atOrder[GENIE_MAX_CAMS];
      for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
        memcpy(atOrder[j].szMAC, m_tGenie.atCamInfo[j].szMAC, sizeof(atOrder[j].szMAC));
        atOrder[j].bUse = m_tGenie.atCamDev[j].bOpen;
        atOrder[j].iSlot = m_tGenie.aiCamMap[j];
      }
      _ztGenieOrder(&m_tGenie, atOrder);
    }
  }

  bool LockWordsFree() const {
    if (AtomicLoad(&m_tGenie.lRWState) != 0) return false;
    for (const tGenieAcqEntry &tEntry : tGenieAcq) {
      if (tEntry.Words().lRWState != 0 || tEntry.Words().lDoneLock != 0) return false;
    }
    return true;
  }

  void ExpectQuiet() {
    const auto tDeadline = std::chrono::steady_clock::now() + kSettleTime;
    while (!LockWordsFree() && std::chrono::steady_clock::now() < tDeadline) std::this_thread::sleep_for(kSettlePoll);
    EXPECT_EQ(AtomicLoad(&m_tGenie.bLive), 0);
    EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0) << "record lock word";
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      EXPECT_EQ(tGenieAcq[s].Words().bPending, 0) << "slot " << s;
      EXPECT_EQ(tGenieAcq[s].Words().lRWState, 0) << "per-camera lock word of slot " << s;
      EXPECT_EQ(tGenieAcq[s].Words().lDoneLock, 0) << "completion lock word of slot " << s;
    }
  }

  void ExpectAnswersKept(const std::vector<tHostThread> &atThreads) {
    for (const tHostThread &tThread : atThreads) {
      for (const std::string &sViolation : tThread.asViolations) ADD_FAILURE() << sViolation;
      for (const tExpectation &tWant : tThread.atExpect) {
        const uint32_t ulCalls = LedgerCalls(tWant.lUserVal);
        const bool bKept = tWant.eWant == kMustComplete      ? ulCalls == 1
                           : tWant.eWant == kMustNotComplete ? ulCalls == 0
                                                             : ulCalls <= 1;
        EXPECT_TRUE(bKept) << kaszOpNames[tWant.eOp] << " with user value " << tWant.lUserVal << " answered "
                           << tWant.iResult << " with status 0x" << std::hex << tWant.iStatus << std::dec
                           << " and has " << ulCalls << " callbacks";
      }
    }
  }
};

TEST_F(StressTest, EveryStartedAcquisitionCompletesOnceAndNothingStaysHeldOrOpen) {
  const int32_t iOpsPerThread = static_cast<int32_t>(EnvNumber(kszOpsVariable, kiQuickOpsPerThread));
  const uint32_t ulSeed = EnvNumber(kszSeedVariable, kulDefaultSeed);
  int32_t iPhases = (iOpsPerThread + kiMaxOpsPerPhase - 1) / kiMaxOpsPerPhase;
  if (iPhases < kiMinRounds * kiPhasesPerRound) iPhases = kiMinRounds * kiPhasesPerRound;
  const int32_t iRounds = (iPhases + kiPhasesPerRound - 1) / kiPhasesPerRound;
  const int32_t iOpsPerPhase = (iOpsPerThread + iRounds * kiPhasesPerRound - 1) / (iRounds * kiPhasesPerRound);

  UseStressCameras();
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(kulOneFrameDelayUs, kulFrameIntervalUs, kulJitterUs), 0u);
  LedgerReset();
  LedgerMarkHostThread();
  m_tGenie.pfnAcqDone = &LedgerOnDone;

  std::vector<tHostThread> atThreads(kiHostThreads);
  for (int32_t t = 0; t < kiHostThreads; ++t) {
    atThreads[t].tRng.seed(ulSeed + static_cast<uint32_t>(t));
    memset(atThreads[t].aullOps, 0, sizeof(atThreads[t].aullOps));
    memset(atThreads[t].adSeconds, 0, sizeof(atThreads[t].adSeconds));
    MakeObjects(&atThreads[t]);
  }

  CorSimOpenCounts tLeaks = {};
  uint64_t ullStarts = 0;
  uint32_t ulFaults = 0;
  uint32_t ulLockTimeouts = 0;
  uint32_t ulRefusedDisconnects = 0;
  for (int32_t r = 0; r < iRounds; ++r) {
    int32_t iSetUp = -1;
    {
      const tWatchdog tWatch("a set-up", atThreads, m_tGenie);
      iSetUp = SetUpGenie();
    }
    ASSERT_EQ(iSetUp, 0) << m_sSetupOut;
    for (int32_t p = 0; p < kiPhasesPerRound; ++p) {
      SCOPED_TRACE("round " + std::to_string(r) + ", phase " + std::to_string(p));
      CorSimClearCalls();
      const uint32_t ulStartsOp = CorSimOpCount("CorXferStart");
      const uint64_t ullCompletionsBefore = LedgerTotals().ullCompletions;
      const uint32_t ulFaultsBefore = CorSimFaultCount();
      // Half the phases fail calls with the camera library's time-out, so
      // the waits also see it without having waited.
      const CORSTATUS ulFault = (p % 2 == 0) ? CORSIM_STATUS_INJECTED : CORSIM_STATUS_TIMEOUT;
      ASSERT_EQ(CorSimFailRandom(kdFaultShare, ulSeed * 31u + static_cast<uint32_t>(r * kiPhasesPerRound + p), ulFault),
                0u);
      const std::string sOut = CaptureStdout([&] {
        const tWatchdog tWatch("a phase", atThreads, m_tGenie);
        std::vector<std::thread> atRunning;
        for (tHostThread &tThread : atThreads) {
          tThread.atExpect.clear();
          atRunning.emplace_back(RunHostThread, &tThread, &m_tGenie, iOpsPerPhase);
        }
        for (std::thread &tRunning : atRunning) tRunning.join();
        CorSimClearFaults();
        Drain();
      });
      ulFaults += CorSimFaultCount() - ulFaultsBefore;
      for (size_t ulAt = sOut.find("GET_WRITE_LOCK: Timeout"); ulAt != std::string::npos;
           ulAt = sOut.find("GET_WRITE_LOCK: Timeout", ulAt + 1)) {
        ++ulLockTimeouts;
      }

      ExpectQuiet();
      const int64_t llStarts = StartsInLog(0, ulStartsOp);
      ASSERT_GE(llStarts, 0) << "the simulator's log overflowed; lower the operations per phase";
      ullStarts += static_cast<uint64_t>(llStarts);
      EXPECT_EQ(LedgerTotals().ullCompletions - ullCompletionsBefore, static_cast<uint64_t>(llStarts))
          << "completions against acquisitions started";
      ExpectAnswersKept(atThreads);
      const CorSimOpenCounts tPhaseLeaks = InjectedReleaseLeaks(0);
      tLeaks.ulDevices += tPhaseLeaks.ulDevices;
      tLeaks.ulBuffers += tPhaseLeaks.ulBuffers;
      tLeaks.ulTransfers += tPhaseLeaks.ulTransfers;
      tLeaks.ulFeatures += tPhaseLeaks.ulFeatures;
      ulRefusedDisconnects += ExpectFreedTransfersDisconnected(0);
    }
    const uint32_t ulTeardownMark = CorSimCallCount();
    std::string sTeardownOut;
    {
      const tWatchdog tWatch("a teardown", atThreads, m_tGenie);
      sTeardownOut = TearDownGenie();
    }
    EXPECT_NE(sTeardownOut.find("ztGenieTearDown complete\n"), std::string::npos);
    ulRefusedDisconnects += ExpectFreedTransfersDisconnected(ulTeardownMark);
    CorSimOpenCounts tOpen{};
    ASSERT_EQ(CorSimGetOpenCounts(&tOpen), 0u);
    EXPECT_EQ(tOpen.ulDevices, tLeaks.ulDevices) << "devices left open besides those whose release failed";
    EXPECT_EQ(tOpen.ulBuffers, tLeaks.ulBuffers) << "buffers left open besides those whose free failed";
    EXPECT_EQ(tOpen.ulTransfers, tLeaks.ulTransfers) << "transfers left open besides those whose free failed";
    EXPECT_EQ(tOpen.ulFeatures, tLeaks.ulFeatures);
    EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0);
  }

  const tLedgerTotals tTotals = LedgerTotals();
  EXPECT_EQ(tTotals.ullDoubles, 0u) << "acquisitions completed twice";
  EXPECT_EQ(tTotals.ullWrongObject, 0u) << "completions with another object";
  EXPECT_EQ(tTotals.ullUnknown, 0u) << "completions with a user value never given";
  uint64_t aullOps[kOpCount] = {};
  double adSeconds[kOpCount] = {};
  uint64_t ullOps = 0;
  for (const tHostThread &tThread : atThreads) {
    for (uint32_t e = 0; e < kOpCount; ++e) {
      aullOps[e] += tThread.aullOps[e];
      adSeconds[e] += tThread.adSeconds[e];
      ullOps += tThread.aullOps[e];
    }
  }
  printf("stress: %d host threads, %d rounds of %d phases, seed %u\n", kiHostThreads, iRounds, kiPhasesPerRound,
         ulSeed);
  printf("stress: %llu operations:", static_cast<unsigned long long>(ullOps));
  for (uint32_t e = 0; e < kOpCount; ++e) {
    printf(" %s %llu (%.1f s)", kaszOpNames[e], static_cast<unsigned long long>(aullOps[e]), adSeconds[e]);
  }
  printf("\n");
  printf("stress: %llu acquisitions started, %llu completions, %llu forced on host threads, %u injected faults, "
         "%u write-lock time-outs, %u refused disconnects, %u/%u/%u objects left by failed releases "
         "(device/buffer/transfer)\n",
         static_cast<unsigned long long>(ullStarts), static_cast<unsigned long long>(tTotals.ullCompletions),
         static_cast<unsigned long long>(tTotals.ullForced), ulFaults, ulLockTimeouts, ulRefusedDisconnects,
         tLeaks.ulDevices,
         tLeaks.ulBuffers, tLeaks.ulTransfers);
  fflush(stdout);
  // What failed releases left open goes now, so the fixture's own check
  // after the test sees a clean simulator.
  ASSERT_EQ(CorSimReset(), 0u);
}

}  // namespace
