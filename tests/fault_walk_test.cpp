// The fault walk: every camera-library call that set-up, teardown, the
// acquisition exports, frame delivery and the camera order make is failed,
// one at a time, and the outcome checked.
//
// Each scenario below is a fixed sequence of export calls against simulated
// cameras in manual mode, so that it makes the same calls in the same order
// every time.  A clean run lists its calls; each call is a call site, named
// by its operation and its occurrence among that operation's calls.  The
// walk then repeats the scenario once per call site with that one call
// failed (CorSimFailNth), with an ordinary status and, for CorXferWait, also
// with the camera library's time-out status.  For the failing step it checks
// what the library's answer must be: result, status word, the lines printed,
// lError, the live flag, the slots and the map, and what stays open.  For the
// whole run it checks the three promises: every acquisition that reached its
// start was completed exactly once (unless teardown or the camera order
// dropped it, which they do without a callback), every lock word is 0 after
// teardown, and teardown leaves nothing open but what a failed release call
// left behind.
//
// Calls that only error paths make (the status printer's text lookup, the
// releases after a failed open) are walked as a second failure on top of the
// first one that leads to them.
//
// The kernel's event calls are walked the same way, through the library's
// table of kernel calls: each call of a clean run is failed in turn as the
// kernel fails it (no event made, a set, reset or close refused, a wait
// that fails), and the same promises checked, with one more: every done
// event made is closed by teardown, but for a close the kernel refused.
#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "acq_fixture.h"
#include "acquire.h"
#include "atomic_field.h"
#include "completion_ledger.h"
#include "genie.h"
#include "kernel_faults.h"
#include "release_audit.h"

namespace {

constexpr double kdTimeout = 0.05;  // seconds: the waits that run out here are short
constexpr uint32_t kulCamWidth = 16;
constexpr uint32_t kulCamHeight = 4;
constexpr int32_t kiStridedRowLen = 12;
constexpr int32_t kiStridedPitch = 20;
constexpr int32_t kiStridedFirstRow = 1;
constexpr int32_t kiUnwritten = -7;              // what output words hold until the library writes them
constexpr uint32_t kulSettleMs = 1000;           // longest wait for a timed frame to land
constexpr DWORD kdwSettlePollMs = 1;
constexpr uint32_t kulMaxOccurrence = 1u << 16;  // bound on per-operation call counts in one scenario

enum eStepKind : uint8_t {
  kSetup,
  kTearDown,
  kAcquireWait,  // ztGenieAcquire with waiting; the simulator lands the frame by itself
  kAcquire,      // ztGenieAcquire without waiting
  kWaitAcquire,
  kStatus,
  kLiveStart,
  kLiveStop,
  kTrigger,
  kLand,         // the test lands a frame on a camera
  kOrder,
  kGiveUp,       // the host gives an object up: its tag is cleared
};
constexpr const char *kaszStepNames[] = {"ztGenieSetup",       "ztGenieTearDown",      "ztGenieAcquire(wait)",
                                         "ztGenieAcquire",     "ztGenieWaitAcquire",   "ztGenieAcquireStatus",
                                         "live start",         "live stop",            "ztGenieTriggerAsyncAcquire",
                                         "frame delivery",     "_ztGenieOrder",        "host gives up an object"};

// What an order step is there for; its calls are judged by it.
enum eOrderPurpose : uint8_t { kNoOrder, kOrderStopsAndWaits, kOrderCloses, kOrderOpens, kOrderDropsGivenUp };

struct tStep {
  eStepKind eKind;
  int32_t iArg;  // the object, or the camera to land on
  eOrderPurpose ePurpose = kNoOrder;
  std::vector<int32_t> aiWanted = {};  // order: bUse of each entry (every camera wanted when empty)
  std::vector<int32_t> aiSlots = {};   // order: iSlot of each entry (as set-up assigned them when empty)
  bool bStopsRunning = true;           // teardown: the transfers it stops still run
};

struct tObjSpec {
  int16_t nHostCam;
  int32_t bTrigger;
  double dExposure;
  double dGain;
  double dBlack;
  bool bStrided;
};

struct tScenario {
  const char *szName;
  std::vector<SimCamera> atCameras;
  std::vector<tObjSpec> atObjects;
  std::vector<tStep> atSteps;
};

// Objects: settings as set-up caches them, or changed so that they are
// programmed, and with the trigger on.
constexpr tObjSpec kPlain(int16_t nCam) { return {nCam, 0, 16.384, 1.0, 0.0, false}; }
constexpr tObjSpec kProgrammed(int16_t nCam) { return {nCam, 0, 2.0, 1.5, 3.0, true}; }
constexpr tObjSpec kTriggered(int16_t nCam) { return {nCam, 1, 1.0, 1.0, 0.0, false}; }
constexpr tObjSpec kLiveTriggered(int16_t nCam) { return {nCam, 1, 20.0, 1.0, 0.0, true}; }

std::vector<SimCamera> Cameras(const std::vector<std::string> &asMACs) {
  std::vector<SimCamera> atCameras;
  for (const std::string &sMAC : asMACs) atCameras.push_back(SimCamera{sMAC, kulCamWidth, kulCamHeight});
  return atCameras;
}

constexpr char kszSetupScenario[] = "set-up and teardown";
constexpr char kszFramesScenario[] = "single frames";
constexpr char kszLiveScenario[] = "trigger and live";
constexpr char kszOrderScenario[] = "camera order";

std::vector<tScenario> Scenarios() {
  return {
      {kszSetupScenario,
       Cameras({"00:11:22:33:44:cc", "00:11:22:33:44:aa", "00:11:22:33:44:bb"}),
       {},
       {{kSetup, 0}, {kTearDown, 0}}},
      {kszFramesScenario,
       Cameras({"00:11:22:33:44:01"}),
       {kPlain(0), kProgrammed(0)},
       {{kSetup, 0},
        {kAcquireWait, 0},
        {kAcquire, 1},
        {kStatus, 1},
        {kLand, 0},
        {kWaitAcquire, 1},
        {kAcquire, 0},  // left pending for teardown
        {kTearDown, 0}}},
      {kszLiveScenario,
       Cameras({"00:11:22:33:44:01", "00:11:22:33:44:02"}),
       {kTriggered(0), kLiveTriggered(0), kPlain(0), kPlain(1)},
       {{kSetup, 0},
        {kAcquire, 0},  // waits for its trigger
        {kTrigger, 0},
        {kWaitAcquire, 0},
        {kLiveStart, 1},  // switches the trigger off
        {kLand, 0},
        {kLand, 0},
        {kLiveStop, 1},
        {kLiveStart, 1},
        {kLand, 0},
        {kAcquire, 2},    // on the live camera: stops the live acquisition first
        {kLand, 0},
        {kLiveStart, 3},  // left running and pending for teardown
        {kTearDown, 0}}},
      {kszOrderScenario,
       Cameras({"00:11:22:33:44:01", "00:11:22:33:44:02", "00:11:22:33:44:03"}),
       {kPlain(0), kPlain(1), kPlain(2)},
       {{kSetup, 0},
        {kLiveStart, 0},
        {kLand, 0},
        {kAcquire, 1},  // pending: the order waits it out and completes it by force
        {kOrder, 0, kOrderStopsAndWaits},
        {kOrder, 0, kOrderCloses, {1, 0, 1}, {2, 1, 0}},  // closes slot 1, swaps host cameras 0 and 2
        {kOrder, 0, kOrderOpens},
        {kLiveStart, 2},
        {kGiveUp, 2},
        {kOrder, 0, kOrderDropsGivenUp},
        {kTearDown, 0, kNoOrder, {}, {}, false}}},  // the given-up live transfer was stopped by the order already
  };
}

struct tOutcome {
  int32_t iResult = 0;
  int32_t iStatus = kiUnwritten;
  int32_t iState = kiUnwritten;
  std::string sOut;
  int32_t lError = 0;
  int32_t bLive = 0;
  int32_t lMagic = 0;
  bool bOutputsWritten = false;
  CorSimOpenCounts tOpen = {};
  std::vector<int32_t> abOpen;
  std::vector<int32_t> aiMap;
  uint64_t ullCallbacks = 0;
  int32_t iRowsHeld = -1;  // a landed frame: leading rows of the object's image that hold it, the rest untouched
  uint32_t ulLogFrom = 0;
  uint32_t ulLogTo = 0;
  uint32_t ulKernelFrom = 0;  // the step's kernel calls in the kernel log
  uint32_t ulKernelTo = 0;
};

struct tRun {
  std::unique_ptr<tGenie> ptGenie;
  std::vector<std::unique_ptr<HostObject>> atHosts;
  std::vector<tOutcome> atOutcomes;
  uint64_t ullDropped = 0;  // pending acquisitions that teardown or the order dropped without a callback
  tLedgerTotals tTotals = {};
  int64_t llStarts = 0;
  CorSimOpenCounts tLeaks = {};
  tDisconnectAudit tAudit = {};
  int32_t aiLockWords[1 + 2 * GENIE_MAX_CAMS] = {};
  int32_t iEventsOpen = 0;       // done events made and not closed, after the run
  uint32_t ulRefusedCloses = 0;  // closes the walk made the kernel refuse
};

struct tFault {
  std::string sOp;
  uint32_t ulNth;  // occurrence among all calls of sOp since the run began
  CORSTATUS ulStatus;
};

// A kernel call to fail: the ulNth call of sOp since the run began.
struct tKernelFault {
  std::string sOp;
  uint32_t ulNth;
};

// One call of a clean run: a call site.
struct tSite {
  std::string sOp;
  std::string sName;  // feature name of a feature call
  uint32_t ulNth;     // occurrence among all calls of sOp in the run
  size_t ulStep;
  uint32_t ulInStep;  // occurrence among the calls of sOp in that step
  bool bOnWorker;     // made by a transfer's worker, from its frame callback, rather than by the host
};

int32_t PendingCount() {
  int32_t iPending = 0;
  for (const tGenieAcqEntry &tEntry : tGenieAcq) iPending += tEntry.Words().bPending != 0 ? 1 : 0;
  return iPending;
}

/* The sites that one kind of thread made, in the order it made them. */
std::vector<tSite> SitesOnThread(const std::vector<tSite> &atSites, bool bOnWorker) {
  std::vector<tSite> atMine;
  for (const tSite &tAt : atSites) {
    if (tAt.bOnWorker == bOnWorker) atMine.push_back(tAt);
  }
  return atMine;
}

/* The operations that both the host and a frame callback made.  The
 * simulator counts an operation's calls for a failure as they begin and
 * logs them as they return, so only an operation that one thread makes has
 * the same occurrence numbers in both. */
std::set<std::string> OpsOnBothThreads(const std::vector<tSite> &atSites) {
  std::set<std::string> asHost;
  std::set<std::string> asWorker;
  for (const tSite &tAt : atSites) (tAt.bOnWorker ? asWorker : asHost).insert(tAt.sOp);
  std::set<std::string> asBoth;
  for (const std::string &sOp : asWorker) {
    if (asHost.count(sOp) != 0) asBoth.insert(sOp);
  }
  return asBoth;
}

std::vector<CorSimCall> Calls(uint32_t ulFrom, uint32_t ulTo) {
  std::vector<CorSimCall> atCalls;
  for (uint32_t i = ulFrom; i < ulTo; ++i) {
    CorSimCall tCall;
    if (CorSimGetCall(i, &tCall) == 0) atCalls.push_back(tCall);
  }
  return atCalls;
}

/* Leading rows of the object's image that hold frame ulFrame of camera
 * iCam where its descriptor puts them, with every other byte untouched; -1
 * when the image has any other shape. */
int32_t RowsHeld(const HostObject &tHost, uint32_t iCam, uint32_t ulFrame) {
  for (int32_t iRows = tHost.tImage.iRows; iRows >= 0; --iRows) {
    if (ImageHoldsFrame(tHost, iCam, ulFrame, iRows)) return iRows;
  }
  return -1;
}

void PrintTo(const tScenario &tScen, std::ostream *pOut) { *pOut << tScen.szName; }

class FaultWalkTest : public GenieFixture, public testing::WithParamInterface<tScenario> {
 protected:
  void TearDown() override {
    KernelFaultsRemove();
    GenieFixture::TearDown();
  }

  /* Runs a scenario from a reset simulator with the given failures armed. */
  tRun Run(const tScenario &tScen, const std::vector<tFault> &atFaults,
           const std::vector<tKernelFault> &atKernelFaults = {}) {
    EXPECT_EQ(CorSimReset(), 0u);
    KernelFaultsReset();
    for (const tKernelFault &tFail : atKernelFaults) KernelFaultsFailNth(tFail.sOp, tFail.ulNth);
    UseCameras(tScen.atCameras);
    LedgerReset();
    LedgerMarkHostThread();
    tRun tRunState;
    tRunState.ptGenie = std::make_unique<tGenie>();
    tGenie *ptGenie = tRunState.ptGenie.get();
    HostGenieInit(ptGenie, &LedgerOnDone);
    for (const tObjSpec &tSpec : tScen.atObjects) {
      auto ptHost = MakeHostObject(tSpec.nHostCam, static_cast<int32_t>(kulCamWidth),
                                   static_cast<int32_t>(kulCamHeight), kdTimeout);
      ptHost->tSettings.bTrigger = tSpec.bTrigger;
      ptHost->tSettings.dExposure = tSpec.dExposure;
      ptHost->tSettings.dGain = tSpec.dGain;
      ptHost->tSettings.dBlack = tSpec.dBlack;
      if (tSpec.bStrided) {
        ptHost->SetImage(kiStridedRowLen, static_cast<int32_t>(kulCamHeight), kiStridedPitch, kiStridedFirstRow);
      }
      tRunState.atHosts.push_back(std::move(ptHost));
    }
    for (const tFault &tFail : atFaults) EXPECT_EQ(CorSimFailNth(tFail.sOp.c_str(), tFail.ulNth, tFail.ulStatus), 0u);
    for (const tStep &tStepSpec : tScen.atSteps) tRunState.atOutcomes.push_back(RunStep(tStepSpec, &tRunState));

    tRunState.tTotals = LedgerTotals();
    tRunState.llStarts = StartsInLog(0, 0);
    tRunState.tLeaks = InjectedReleaseLeaks(0);
    tRunState.tAudit = AuditDisconnects(0);
    tRunState.aiLockWords[0] = AtomicLoad(&ptGenie->lRWState);
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      tRunState.aiLockWords[1 + 2 * s] = tGenieAcq[s].Words().lRWState;
      tRunState.aiLockWords[2 + 2 * s] = tGenieAcq[s].Words().lDoneLock;
    }
    tRunState.iEventsOpen = KernelEventsOpen();
    tRunState.ulRefusedCloses = KernelRefusedCloses();
    return tRunState;
  }

  tOutcome RunStep(const tStep &tStepSpec, tRun *ptRun) {
    tGenie *ptGenie = ptRun->ptGenie.get();
    HostObject *ptHost = nullptr;
    if (tStepSpec.eKind != kSetup && tStepSpec.eKind != kTearDown && tStepSpec.eKind != kLand &&
        tStepSpec.eKind != kOrder) {
      ptHost = ptRun->atHosts[static_cast<size_t>(tStepSpec.iArg)].get();
    }
    tOutcome tOut;
    tOut.ulLogFrom = CorSimCallCount();
    tOut.ulKernelFrom = KernelCallCount();
    const uint64_t ullCallbacksBefore = LedgerTotals().ullCompletions;
    const int32_t iPendingBefore = PendingCount();
    int32_t iWidth = kiUnwritten;
    int32_t iHeight = kiUnwritten;
    int32_t iLandCam = -1;
    const HostObject *ptLandHost = nullptr;  // the object of the landing slot's acquisition
    tOut.sOut = CaptureStdout([&] {
      switch (tStepSpec.eKind) {
        case kSetup:
          tOut.iResult = ztGenieSetup(0, &iWidth, &iHeight, ptGenie);
          break;
        case kTearDown:
          ptRun->ullDropped += static_cast<uint64_t>(iPendingBefore);
          tOut.iResult = ztGenieTearDown(ptGenie);
          break;
        case kAcquireWait: {
          CorSimSetMode(CORSIM_MODE_TIMED);
          tOut.iResult = ztGenieAcquire(&ptHost->tObj, 1, LedgerNewUserValue(&ptHost->tObj), &tOut.iStatus, ptGenie);
          // A frame the wait gave up on still lands in timed mode; it belongs
          // to this step, so the next one starts from a quiet camera.
          const int16_t nHostCam = ptHost->tSettings.nHostCam;
          const int32_t iSlot = ptGenie->aiCamMap[nHostCam];
          for (uint32_t ulMs = 0; iSlot >= 0 && tGenieAcq[iSlot].Words().bPending != 0 && ulMs < kulSettleMs;
               ++ulMs) {
            Sleep(kdwSettlePollMs);
          }
          CorSimSetMode(CORSIM_MODE_MANUAL);
          break;
        }
        case kAcquire:
          tOut.iResult = ztGenieAcquire(&ptHost->tObj, 0, LedgerNewUserValue(&ptHost->tObj), &tOut.iStatus, ptGenie);
          break;
        case kWaitAcquire:
          tOut.iResult = ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &tOut.iStatus, ptGenie);
          break;
        case kStatus:
          tOut.iResult = ztGenieAcquireStatus(&ptHost->tObj, &tOut.iState, &tOut.iStatus, ptGenie);
          break;
        case kLiveStart:
          tOut.iResult = ztGenieLiveAcquire(&ptHost->tObj, 1, LedgerNewUserValue(&ptHost->tObj), &tOut.iStatus,
                                            ptGenie);
          break;
        case kLiveStop:
          tOut.iResult = ztGenieLiveAcquire(&ptHost->tObj, 0, 0, &tOut.iStatus, ptGenie);
          break;
        case kTrigger:
          tOut.iResult = ztGenieTriggerAsyncAcquire(&ptHost->tObj, ptGenie, &tOut.iStatus);
          break;
        case kLand:
          iLandCam = tStepSpec.iArg;
          // The image starts untouched, so the rows this frame wrote show.
          // The object is noted now: a single frame's slot forgets it once
          // the frame has completed.
          for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
            if (CorSimXferCamera(ptGenie->atCamDev[s].hXfer) != iLandCam) continue;
            for (const auto &ptCandidate : ptRun->atHosts) {
              if (&ptCandidate->tObj == tGenieAcq[s].Words().ptAcqObj) {
                ptLandHost = ptCandidate.get();
                std::fill(ptCandidate->abPixels.begin(), ptCandidate->abPixels.end(), kUntouchedByte);
              }
            }
          }
          tOut.iResult = static_cast<int32_t>(CorSimLandFrame(static_cast<uint32_t>(iLandCam)));
          break;
        case kOrder: {
          tCamInfo atOrder[GENIE_MAX_CAMS];
          for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
            memcpy(atOrder[j].szMAC, ptGenie->atCamInfo[j].szMAC, sizeof(atOrder[j].szMAC));
            const size_t u = static_cast<size_t>(j);
            atOrder[j].bUse = u < tStepSpec.aiWanted.size() ? tStepSpec.aiWanted[u] : (ptGenie->atCamInfo[j].szMAC[0] != 0);
            atOrder[j].iSlot = u < tStepSpec.aiSlots.size() ? tStepSpec.aiSlots[u] : ptGenie->atCamInfo[j].iSlot;
            atOrder[j].iWidth = atOrder[j].iHeight = 0;
          }
          tOut.iResult = _ztGenieOrder(ptGenie, atOrder);
          break;
        }
        case kGiveUp:
          ptHost->tObj.lObjMagic = 0;
          break;
      }
    });
    tOut.ulLogTo = CorSimCallCount();
    tOut.ulKernelTo = KernelCallCount();
    tOut.ullCallbacks = LedgerTotals().ullCompletions - ullCallbacksBefore;
    if (tStepSpec.eKind == kOrder) {
      const int64_t llCleared = iPendingBefore - PendingCount();
      ptRun->ullDropped += static_cast<uint64_t>(llCleared - static_cast<int64_t>(tOut.ullCallbacks));
    }
    tOut.lError = ptGenie->lError;
    tOut.bLive = ptGenie->bLive;
    tOut.lMagic = ptGenie->lMagic;
    tOut.bOutputsWritten = iWidth != kiUnwritten;
    CorSimGetOpenCounts(&tOut.tOpen);
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      tOut.abOpen.push_back(ptGenie->atCamDev[s].bOpen);
      tOut.aiMap.push_back(ptGenie->aiCamMap[s]);
    }
    if (ptLandHost != nullptr) {
      // The frame went to the object the landing slot was acquiring for.
      tOut.iRowsHeld = RowsHeld(*ptLandHost, static_cast<uint32_t>(iLandCam),
                                 CorSimFramesLanded(static_cast<uint32_t>(iLandCam)) - 1u);
    }
    return tOut;
  }

  /* The call sites of a clean run. */
  static std::vector<tSite> Sites(const tRun &tClean) {
    std::vector<tSite> atSites;
    std::map<std::string, uint32_t> mapNth;
    for (size_t ulStep = 0; ulStep < tClean.atOutcomes.size(); ++ulStep) {
      std::map<std::string, uint32_t> mapInStep;
      const tOutcome &tOut = tClean.atOutcomes[ulStep];
      for (const CorSimCall &tCall : Calls(tOut.ulLogFrom, tOut.ulLogTo)) {
        const std::string sOp = tCall.szOp;
        atSites.push_back(tSite{sOp, tCall.szName, ++mapNth[sOp], ulStep, ++mapInStep[sOp], tCall.bOnWorker != 0});
      }
    }
    return atSites;
  }

  /* The step of a run in which its injected failure of sOp came, or -1. */
  static int64_t InjectedStep(const tRun &tRunState, const std::string &sOp) {
    for (size_t ulStep = 0; ulStep < tRunState.atOutcomes.size(); ++ulStep) {
      const tOutcome &tOut = tRunState.atOutcomes[ulStep];
      for (const CorSimCall &tCall : Calls(tOut.ulLogFrom, tOut.ulLogTo)) {
        if (tCall.bInjected != 0 && sOp == tCall.szOp) return static_cast<int64_t>(ulStep);
      }
    }
    return -1;
  }

  /* The promises that hold for every run, whatever failed. */
  static void ExpectPromisesKept(const tRun &tRunState) {
    const tLedgerTotals &tTotals = tRunState.tTotals;
    EXPECT_EQ(tTotals.ullDoubles, 0u) << "an acquisition completed twice";
    EXPECT_EQ(tTotals.ullWrongObject, 0u) << "a completion with another object";
    EXPECT_EQ(tTotals.ullUnknown, 0u);
    EXPECT_EQ(static_cast<int64_t>(tTotals.ullCompletions + tRunState.ullDropped), tRunState.llStarts)
        << "completions and dropped acquisitions against acquisitions started";
    for (int32_t lWord : tRunState.aiLockWords) EXPECT_EQ(lWord, 0) << "a lock word after teardown";
    const CorSimOpenCounts &tOpen = tRunState.atOutcomes.back().tOpen;
    EXPECT_EQ(tOpen.ulDevices, tRunState.tLeaks.ulDevices) << "devices open after teardown";
    EXPECT_EQ(tOpen.ulBuffers, tRunState.tLeaks.ulBuffers) << "buffers open after teardown";
    EXPECT_EQ(tOpen.ulTransfers, tRunState.tLeaks.ulTransfers) << "transfers open after teardown";
    EXPECT_EQ(tOpen.ulFeatures, tRunState.tLeaks.ulFeatures) << "feature objects open after teardown";
    EXPECT_EQ(tRunState.tAudit.ulFreedConnected, 0u) << "a connected transfer freed without a disconnect";
    EXPECT_EQ(tRunState.tAudit.ulAskedAgain, 0u) << "a refused disconnect asked for again";
    EXPECT_EQ(tRunState.iEventsOpen, static_cast<int32_t>(tRunState.ulRefusedCloses))
        << "done events open after teardown, against closes the kernel refused";
    const std::string &sLast = tRunState.atOutcomes.back().sOut;
    const std::string sComplete = "ztGenieTearDown complete\n";
    EXPECT_TRUE(sLast.size() >= sComplete.size() && sLast.compare(sLast.size() - sComplete.size(), sComplete.size(),
                                                                  sComplete) == 0)
        << sLast;
  }
};

// ---------------------------------------------------------------------------
// What the failing step must answer.

struct tExpect {
  std::optional<int32_t> iResult;
  std::optional<int32_t> iStatus;
  std::optional<std::string> sOut;
  std::optional<int32_t> lError;
  std::optional<int32_t> bLive;
  std::optional<int32_t> lMagic;
  std::optional<bool> bOutputsWritten;
  std::optional<CorSimOpenCounts> tOpen;
  std::optional<std::vector<int32_t>> abOpen;
  std::optional<std::vector<int32_t>> aiMap;
  std::optional<uint64_t> ullCallbacks;
  std::optional<int32_t> iRowsHeld;
};

/* An expected answer: result, status word and what is printed. */
tExpect Answer(std::optional<int32_t> iResult, std::optional<int32_t> iStatus, std::optional<std::string> sOut) {
  tExpect tWant;
  tWant.iResult = iResult;
  tWant.iStatus = iStatus;
  tWant.sOut = std::move(sOut);
  return tWant;
}

/* What set-up must answer and leave open. */
tExpect SetupAnswer(int32_t iResult, const std::string &sOut, int32_t lMagic, bool bOutputsWritten,
                     const CorSimOpenCounts &tOpen) {
  tExpect tWant = Answer(iResult, std::nullopt, sOut);
  tWant.lMagic = lMagic;
  tWant.bOutputsWritten = bOutputsWritten;
  tWant.tOpen = tOpen;
  return tWant;
}

struct tJudgeCtx {
  const tScenario &tScen;
  const tStep &tStepSpec;
  const tSite &tAt;
  CORSTATUS ulStatus;
  const tOutcome &tClean;   // the same step, clean
  const tOutcome &tBefore;  // the step before, in the failing run
  const std::vector<std::string> &asCleanOps;  // the clean step's operations, in order
};

bool IsRead(const std::string &sOp) { return sOp == "CorBufferRead" || sOp == "CorBufferReadLine"; }
bool IsWait(const std::string &sOp) { return sOp == "CorXferWait"; }
bool IsTimeout(CORSTATUS ulStatus) { return ulStatus == CORSIM_STATUS_TIMEOUT; }
bool StepHas(const tJudgeCtx &tCtx, const char *szOp) {
  for (const std::string &sOp : tCtx.asCleanOps) {
    if (sOp == szOp) return true;
  }
  return false;
}

CorSimOpenCounts Counts(uint32_t ulDevices, uint32_t ulBuffers, uint32_t ulTransfers, uint32_t ulFeatures) {
  CorSimOpenCounts tCounts;
  tCounts.ulDevices = ulDevices;
  tCounts.ulBuffers = ulBuffers;
  tCounts.ulTransfers = ulTransfers;
  tCounts.ulFeatures = ulFeatures;
  return tCounts;
}

/* A failed frame read: lError marks it, the rows before the failing one are
 * in the image, and the acquisition is still completed. */
tExpect FailedRead(const tJudgeCtx &tCtx) {
  tExpect tWant;
  tWant.lError = GENIE_LERROR_FAILED;
  tWant.ullCallbacks = tCtx.tClean.ullCallbacks;
  if (tCtx.tStepSpec.eKind == kLand) {
    tWant.iRowsHeld = tCtx.tAt.sOp == "CorBufferRead" ? 0 : static_cast<int32_t>(tCtx.tAt.ulInStep) - 1;
  }
  return tWant;
}

tExpect JudgeSetup(const tJudgeCtx &tCtx, const std::string &sReport) {
  const std::string &sOp = tCtx.tAt.sOp;
  const uint32_t n = static_cast<uint32_t>(tCtx.tScen.atCameras.size());
  const uint32_t k = tCtx.tAt.ulInStep;
  tExpect tWant;
  static const std::set<std::string> kasReadingOps = {
      "CorManOpen",        "CorManGetServerCount", "CorManGetServerByIndex",           "CorManGetServerByName",
      "CorFeatureNew",     "CorAcqDeviceGetHandleReadOnly", "CorAcqDeviceGetFeatureValueByName"};
  if (kasReadingOps.count(sOp) != 0) {
    // Nothing was opened yet; what reading made is released again.
    tWant = SetupAnswer(-1, sReport, 0, false, Counts(0, 0, 0, 0));
  } else if (sOp == "CorAcqDeviceGetHandle") {
    tWant = SetupAnswer(0, "", GENIE_MAGIC, true, Counts(n - 1, n - 1, n - 1, 0));
  } else if (sOp == "CorAcqDeviceLoadFeatures") {
    tWant = SetupAnswer(0, "", GENIE_MAGIC, true, tCtx.tClean.tOpen);
  } else if (sOp == "CorBufferNew" || sOp == "CorXferNew") {
    // The cameras before stay open for teardown; this one's device goes.
    tWant = SetupAnswer(-1, sReport, 0, false, Counts(k - 1, k - 1, k - 1, 0));
  } else if (sOp == "CorXferRegisterCallback" || sOp == "CorXferSetPrm" || sOp == "CorXferConnect") {
    tWant = SetupAnswer(-1, sReport, 0, true, Counts(n, n, n, 0));
  } else if (sOp == "CorFeatureFree") {
    tWant = SetupAnswer(0, sReport, GENIE_MAGIC, true, Counts(n, n, n, 1));
  } else if (sOp == "CorAcqDeviceRelease") {
    tWant = SetupAnswer(0, "", GENIE_MAGIC, true, Counts(n + 1, n, n, 0));
  } else {
    ADD_FAILURE() << "no rule for " << sOp << " in set-up";
  }
  return tWant;
}

tExpect JudgeTearDown(const tJudgeCtx &tCtx, const std::string &sReport) {
  const std::string &sOp = tCtx.tAt.sOp;
  const std::string sComplete = "ztGenieTearDown complete\n";
  tExpect tWant;
  tWant.iResult = 0;
  if (sOp == "CorXferDisconnect") {
    tWant.sOut = sReport + sComplete;
  } else if (sOp == "CorXferStop" && tCtx.tStepSpec.bStopsRunning) {
    // Still running, the transfer refuses the disconnect; the refusal is
    // printed once and teardown frees it all the same.
    tWant.sOut = StatusReport(CORSIM_STATUS_TRANSFER_BUSY) + sComplete;
  } else {
    tWant.sOut = tCtx.tClean.sOut;
  }
  return tWant;
}

/* The live stop (of the live export, of ztGenieAcquire on the live camera,
 * of the camera order). */
tExpect JudgeLiveStop(const tJudgeCtx &tCtx, const std::string &sReport) {
  tExpect tWant;
  tWant.iResult = -1;
  tWant.sOut = sReport;
  if (tCtx.tAt.sOp == "CorXferStop") {
    tWant.iStatus = GENIE_STATUS_OK;
    tWant.bLive = 1;
  } else {
    tWant.iStatus = IsTimeout(tCtx.ulStatus) ? GENIE_STATUS_TIMEOUT : GENIE_STATUS_OK;
    tWant.bLive = 0;
  }
  tWant.ullCallbacks = tCtx.tClean.ullCallbacks;
  return tWant;
}

tExpect JudgeAcquire(const tJudgeCtx &tCtx, const std::string &sReport, bool bWait) {
  const std::string &sOp = tCtx.tAt.sOp;
  const tOutcome &tClean = tCtx.tClean;
  const bool bStopsLive = StepHas(tCtx, "CorXferStop");
  tExpect tWant;
  if (IsRead(sOp)) return FailedRead(tCtx);
  if (sOp == "CorXferStop" || (IsWait(sOp) && bStopsLive && tCtx.tAt.ulInStep == 2)) {
    tWant = JudgeLiveStop(tCtx, sReport);
    tWant.ullCallbacks = 0;  // no frame was started
    return tWant;
  }
  if (IsWait(sOp) && tCtx.tAt.ulInStep == 1) {
    // The preliminary wait: not printed; its status is the result of a call
    // that does not wait, unless a live stop's result took its place.
    tWant = Answer(bWait || bStopsLive ? tClean.iResult : static_cast<int32_t>(tCtx.ulStatus), tClean.iStatus,
                    tClean.sOut);
    tWant.ullCallbacks = tClean.ullCallbacks;
  } else if (IsWait(sOp)) {
    // The wait for the frame: printed; only the time-out status forces the
    // completion, otherwise the frame completes when it lands.
    tWant = Answer(-1, IsTimeout(tCtx.ulStatus) ? GENIE_STATUS_TIMEOUT : GENIE_STATUS_OK, sReport);
    tWant.ullCallbacks = 1;
  } else if (sOp == "CorAcqDeviceSetFeatureValueByName") {
    tWant = Answer(tClean.iResult, tClean.iStatus, tClean.sOut + sReport);
    tWant.lError = GENIE_LERROR_FAILED;
    tWant.ullCallbacks = tClean.ullCallbacks;
  } else if (sOp == "CorXferStart") {
    // No frame will come: completed by force at once.
    tWant = Answer(-1, tClean.iStatus, tClean.sOut + sReport);
    tWant.ullCallbacks = bWait ? 1 : tClean.ullCallbacks + 1;
  } else {
    ADD_FAILURE() << "no rule for " << sOp << " in " << kaszStepNames[tCtx.tStepSpec.eKind];
  }
  return tWant;
}

tExpect JudgeLiveStart(const tJudgeCtx &tCtx, const std::string &sReport) {
  const std::string &sOp = tCtx.tAt.sOp;
  tExpect tWant;
  if (IsWait(sOp)) {
    tWant = Answer(static_cast<int32_t>(tCtx.ulStatus), GENIE_STATUS_OK, tCtx.tClean.sOut);
  } else if (sOp == "CorAcqDeviceSetFeatureValueByName") {
    tWant = Answer(tCtx.tClean.iResult, GENIE_STATUS_OK, sReport);
    tWant.lError = GENIE_LERROR_FAILED;
  } else if (sOp == "CorXferStart") {
    // Recorded as running until a stop, pending and all.
    tWant = Answer(-1, GENIE_STATUS_OK, sReport);
  } else {
    ADD_FAILURE() << "no rule for " << sOp << " in a live start";
  }
  tWant.bLive = 1;
  return tWant;
}

tExpect JudgeOrder(const tJudgeCtx &tCtx, const std::string &sReport) {
  const std::string &sOp = tCtx.tAt.sOp;
  const tOutcome &tClean = tCtx.tClean;
  const tOutcome &tBefore = tCtx.tBefore;
  tExpect tWant;
  tWant.iResult = 0;
  switch (tCtx.tStepSpec.ePurpose) {
    case kOrderStopsAndWaits:
      if ((sOp == "CorXferStop" || IsWait(sOp)) && tCtx.tAt.ulInStep == 1) {
        // The live stop failed: the call ends there, nothing else changes.
        tWant.sOut = sReport;
        tWant.bLive = sOp == "CorXferStop" ? 1 : 0;
        tWant.ullCallbacks = 0;
      } else if (IsWait(sOp) && tCtx.tAt.ulInStep == 2) {
        // Waiting out the pending frame.  Only the time-out status forces
        // it; after any other the frame stays pending.
        tWant.sOut = sReport;
        tWant.ullCallbacks = IsTimeout(tCtx.ulStatus) ? 1 : 0;
      } else {
        // The stop of the transfer whose frame was completed by force: a
        // refusal is not reported, and the completion goes on as clean.
        tWant.sOut = tClean.sOut;
        tWant.ullCallbacks = tClean.ullCallbacks;
      }
      tWant.aiMap = tBefore.aiMap;
      tWant.abOpen = tBefore.abOpen;
      break;
    case kOrderCloses:
      // A failed stop before the close changes nothing: the transfer of the
      // frame that was completed by force was stopped then.
      tWant.sOut = sOp == "CorXferDisconnect" ? sReport + tClean.sOut : tClean.sOut;
      tWant.aiMap = tClean.aiMap;
      tWant.abOpen = tClean.abOpen;
      break;
    case kOrderOpens:
      if (sOp == "CorAcqDeviceLoadFeatures") {
        tWant.sOut = tClean.sOut;
        tWant.abOpen = tClean.abOpen;
        tWant.aiMap = tClean.aiMap;
      } else {
        // The slot stays closed, nothing it made stays open, the map stays.
        tWant.sOut = sReport;
        tWant.abOpen = tBefore.abOpen;
        tWant.aiMap = tBefore.aiMap;
        tWant.tOpen = tBefore.tOpen;
      }
      break;
    case kOrderDropsGivenUp:
      tWant.sOut = tClean.sOut;
      tWant.bLive = 0;
      tWant.ullCallbacks = 0;
      break;
    case kNoOrder:
      ADD_FAILURE() << "an order step without a purpose";
      break;
  }
  return tWant;
}

const char kszEmptyReport[] = "Genie Error ID: \n  Info: \n  Level: \n  Module: \n";

/* The text with its first status report printed without texts. */
std::string FirstReportEmptied(std::string sOut) {
  const size_t ulAt = sOut.find("Genie Error ID: ");
  if (ulAt == std::string::npos) return sOut;
  size_t ulEnd = ulAt;
  for (int32_t iLine = 0; iLine < 4 && ulEnd != std::string::npos; ++iLine) ulEnd = sOut.find('\n', ulEnd) + 1;
  sOut.replace(ulAt, ulEnd - ulAt, kszEmptyReport);
  return sOut;
}

tExpect Judge(const tJudgeCtx &tCtx) {
  const std::string sReport = StatusReport(tCtx.ulStatus);
  const std::string &sOp = tCtx.tAt.sOp;
  if (sOp == "CorManGetStatusTextEx") {
    // The report is printed all the same, without texts; nothing else
    // changes.
    const tOutcome &tClean = tCtx.tClean;
    tExpect tWant = Answer(tClean.iResult, tClean.iStatus, FirstReportEmptied(tClean.sOut));
    tWant.lError = tClean.lError;
    tWant.bLive = tClean.bLive;
    tWant.aiMap = tClean.aiMap;
    tWant.abOpen = tClean.abOpen;
    tWant.ullCallbacks = tClean.ullCallbacks;
    return tWant;
  }
  switch (tCtx.tStepSpec.eKind) {
    case kSetup:
      return JudgeSetup(tCtx, sReport);
    case kTearDown:
      return JudgeTearDown(tCtx, sReport);
    case kAcquireWait:
      return JudgeAcquire(tCtx, sReport, true);
    case kAcquire:
      return JudgeAcquire(tCtx, sReport, false);
    case kWaitAcquire: {
      // Nothing is pending: the transfer wait's status is not looked at.
      tExpect tWant;
      tWant.iResult = 0;
      tWant.iStatus = GENIE_STATUS_OK;
      tWant.sOut = std::string("");
      return tWant;
    }
    case kLiveStart:
      return JudgeLiveStart(tCtx, sReport);
    case kLiveStop:
      return JudgeLiveStop(tCtx, sReport);
    case kTrigger: {
      if (IsRead(sOp)) return FailedRead(tCtx);
      // The sequence ends at the failing call; nothing is undone.
      tExpect tWant;
      tWant.iResult = 0;
      tWant.iStatus = GENIE_STATUS_OK;
      tWant.sOut = sReport;
      return tWant;
    }
    case kLand:
      return FailedRead(tCtx);
    case kOrder:
      return JudgeOrder(tCtx, sReport);
    case kStatus:
    case kGiveUp:
      break;
  }
  ADD_FAILURE() << "a " << kaszStepNames[tCtx.tStepSpec.eKind] << " step makes no camera-library call";
  return tExpect{};
}

/* A second failure on an error path changes the first one's answer only
 * by what it adds: an empty status report, or one more object left open. */
tExpect WithSecondFailure(tExpect tWant, const std::string &sSecondOp) {
  if (sSecondOp == "CorManGetStatusTextEx") {
    // The first report after the first failure is the one without texts.
    if (tWant.sOut) tWant.sOut = FirstReportEmptied(*tWant.sOut);
  } else if (tWant.tOpen) {
    if (sSecondOp == "CorAcqDeviceRelease") ++tWant.tOpen->ulDevices;
    if (sSecondOp == "CorBufferFree") ++tWant.tOpen->ulBuffers;
    if (sSecondOp == "CorXferFree") ++tWant.tOpen->ulTransfers;
    if (sSecondOp == "CorFeatureFree") ++tWant.tOpen->ulFeatures;
  }
  return tWant;
}

void ExpectOutcome(const tExpect &tWant, const tOutcome &tGot) {
  if (tWant.iResult) {
    EXPECT_EQ(tGot.iResult, *tWant.iResult) << "result";
  }
  if (tWant.iStatus) {
    EXPECT_EQ(tGot.iStatus, *tWant.iStatus) << "status word";
  }
  if (tWant.sOut) {
    EXPECT_EQ(tGot.sOut, *tWant.sOut) << "printed";
  }
  if (tWant.lError) {
    EXPECT_EQ(tGot.lError, *tWant.lError) << "lError";
  }
  if (tWant.bLive) {
    EXPECT_EQ(tGot.bLive, *tWant.bLive) << "bLive";
  }
  if (tWant.lMagic) {
    EXPECT_EQ(tGot.lMagic, *tWant.lMagic) << "lMagic";
  }
  if (tWant.bOutputsWritten) {
    EXPECT_EQ(tGot.bOutputsWritten, *tWant.bOutputsWritten) << "width and height written";
  }
  if (tWant.tOpen) {
    EXPECT_EQ(tGot.tOpen.ulDevices, tWant.tOpen->ulDevices) << "devices open after the step";
    EXPECT_EQ(tGot.tOpen.ulBuffers, tWant.tOpen->ulBuffers) << "buffers open after the step";
    EXPECT_EQ(tGot.tOpen.ulTransfers, tWant.tOpen->ulTransfers) << "transfers open after the step";
    EXPECT_EQ(tGot.tOpen.ulFeatures, tWant.tOpen->ulFeatures) << "feature objects open after the step";
  }
  if (tWant.abOpen) {
    EXPECT_EQ(tGot.abOpen, *tWant.abOpen) << "bOpen of the slots";
  }
  if (tWant.aiMap) {
    EXPECT_EQ(tGot.aiMap, *tWant.aiMap) << "camera map";
  }
  if (tWant.ullCallbacks) {
    EXPECT_EQ(tGot.ullCallbacks, *tWant.ullCallbacks) << "host callbacks in the step";
  }
  if (tWant.iRowsHeld) {
    EXPECT_EQ(tGot.iRowsHeld, *tWant.iRowsHeld) << "rows of the frame in the host image";
  }
}

// Operations whose calls after a failure are error paths worth failing too:
// the status printer's text lookup and the releases of what was made.
const std::set<std::string> kasErrorPathOps = {"CorManGetStatusTextEx", "CorAcqDeviceRelease", "CorBufferFree",
                                               "CorXferFree", "CorFeatureFree"};
// Failures that make a step give up and release what it made so far.
const std::set<std::string> kasGivingUpOps = {
    "CorManOpen",   "CorManGetServerCount", "CorManGetServerByIndex", "CorManGetServerByName",
    "CorFeatureNew", "CorAcqDeviceGetHandleReadOnly", "CorAcqDeviceGetFeatureValueByName", "CorBufferNew",
    "CorXferNew",   "CorXferRegisterCallback", "CorXferSetPrm",    "CorXferConnect"};

// The library's camera-library call sites, by the operation (export or
// internal step) that makes them and the camera-library operation, with the
// feature for feature calls, and the scenario that must reach each one.
// The walk names every one that its scenario did not fail.
const std::map<std::string, const char *> kmapKnownSites = {
    {"ztGenieSetup/CorManOpen", kszSetupScenario},
    {"ztGenieSetup/CorManGetServerCount", kszSetupScenario},
    {"ztGenieSetup/CorManGetServerByIndex", kszSetupScenario},
    {"ztGenieSetup/CorManGetServerByName", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetHandleReadOnly", kszSetupScenario},
    {"ztGenieSetup/CorFeatureNew", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetFeatureValueByName/Width", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetFeatureValueByName/Height", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetFeatureValueByName/SaperaBufferFormat", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetFeatureValueByName/MACAddress", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceRelease", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceGetHandle", kszSetupScenario},
    {"ztGenieSetup/CorAcqDeviceLoadFeatures", kszSetupScenario},
    {"ztGenieSetup/CorBufferNew", kszSetupScenario},
    {"ztGenieSetup/CorBufferFree", kszSetupScenario},
    {"ztGenieSetup/CorXferNew", kszSetupScenario},
    {"ztGenieSetup/CorXferRegisterCallback", kszSetupScenario},
    {"ztGenieSetup/CorXferSetPrm", kszSetupScenario},
    {"ztGenieSetup/CorXferConnect", kszSetupScenario},
    {"ztGenieSetup/CorFeatureFree", kszSetupScenario},
    {"ztGenieTearDown/CorXferDisconnect", kszSetupScenario},
    {"ztGenieTearDown/CorXferFree", kszSetupScenario},
    {"ztGenieTearDown/CorBufferFree", kszSetupScenario},
    {"ztGenieTearDown/CorAcqDeviceRelease", kszSetupScenario},
    {"status printer/CorManGetStatusTextEx", kszSetupScenario},
    {"ztGenieTearDown/CorXferStop", kszFramesScenario},
    {"ztGenieTearDown/CorXferWait", kszFramesScenario},
    {"ztGenieAcquire/CorXferWait", kszFramesScenario},
    {"ztGenieAcquire/CorXferStart", kszFramesScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/Gain", kszFramesScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/BlackLevel", kszFramesScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/FrameRate", kszFramesScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/ExposureTime", kszFramesScenario},
    {"ztGenieWaitAcquire/CorXferWait", kszFramesScenario},
    {"frame delivery/CorBufferRead", kszFramesScenario},
    {"frame delivery/CorBufferReadLine", kszFramesScenario},
    {"ztGenieAcquire/CorXferStop", kszLiveScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/TriggerEnable", kszLiveScenario},
    {"ztGenieAcquire/CorAcqDeviceSetFeatureValueByName/TriggerSource", kszLiveScenario},
    {"live start/CorXferWait", kszLiveScenario},
    {"live start/CorXferStart", kszLiveScenario},
    {"live start/CorAcqDeviceSetFeatureValueByName/FrameRate", kszLiveScenario},
    {"live start/CorAcqDeviceSetFeatureValueByName/ExposureTime", kszLiveScenario},
    {"live start/CorAcqDeviceSetFeatureValueByName/TriggerEnable", kszLiveScenario},
    {"live start/CorAcqDeviceSetFeatureValueByName/TriggerSource", kszLiveScenario},
    {"live stop/CorXferStop", kszLiveScenario},
    {"live stop/CorXferWait", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorXferStop", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorXferWait", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorXferStart", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorAcqDeviceSetFeatureValueByName/TriggerSource", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorAcqDeviceSetFeatureValueByName/TriggerSoftware", kszLiveScenario},
    {"ztGenieTriggerAsyncAcquire/CorAcqDeviceSetFeatureValueByName/TriggerEnable", kszLiveScenario},
    {"_ztGenieOrder/CorXferStop", kszOrderScenario},
    {"_ztGenieOrder/CorXferWait", kszOrderScenario},
    {"_ztGenieOrder/CorXferDisconnect", kszOrderScenario},
    {"_ztGenieOrder/CorXferFree", kszOrderScenario},
    {"_ztGenieOrder/CorBufferFree", kszOrderScenario},
    {"_ztGenieOrder/CorAcqDeviceRelease", kszOrderScenario},
    {"_ztGenieOrder/CorAcqDeviceGetHandle", kszOrderScenario},
    {"_ztGenieOrder/CorAcqDeviceLoadFeatures", kszOrderScenario},
    {"_ztGenieOrder/CorBufferNew", kszOrderScenario},
    {"_ztGenieOrder/CorXferNew", kszOrderScenario},
    {"_ztGenieOrder/CorXferRegisterCallback", kszOrderScenario},
    {"_ztGenieOrder/CorXferSetPrm", kszOrderScenario},
    {"_ztGenieOrder/CorXferConnect", kszOrderScenario},
};

// What a walk covered of the call sites a list assigns to its scenario.
struct tCoverage {
  size_t ulOwn = 0;                     // sites the list assigns to the scenario
  std::vector<std::string> asUnreached; // of those, the ones the walk did not fail
  std::vector<std::string> asUnlisted;  // sites the walk failed that the list does not name
};

tCoverage Coverage(const std::map<std::string, const char *> &mapKnown, const tScenario &tScen,
                    const std::set<std::string> &asCovered) {
  tCoverage tCover;
  for (const auto &[sKnown, szHome] : mapKnown) {
    if (strcmp(szHome, tScen.szName) != 0) continue;
    ++tCover.ulOwn;
    if (asCovered.count(sKnown) == 0) tCover.asUnreached.push_back(sKnown);
  }
  for (const std::string &sSeen : asCovered) {
    if (mapKnown.count(sSeen) == 0) tCover.asUnlisted.push_back(sSeen);
  }
  return tCover;
}

void PrintUnreached(const tScenario &tScen, const tCoverage &tCover) {
  for (const std::string &sSite : tCover.asUnreached) {
    printf("fault walk, %s: not reached: %s\n", tScen.szName, sSite.c_str());
  }
  fflush(stdout);
}

std::string SiteLabel(eStepKind eKind, const std::string &sOp, const std::string &sName) {
  if (sOp == "CorManGetStatusTextEx") return "status printer/" + sOp;
  if (IsRead(sOp)) return "frame delivery/" + sOp;
  const char *szStep = eKind == kAcquireWait ? "ztGenieAcquire" : kaszStepNames[eKind];
  std::string sLabel = std::string(szStep) + "/" + sOp;
  if (sOp == "CorAcqDeviceSetFeatureValueByName" || sOp == "CorAcqDeviceGetFeatureValueByName") sLabel += "/" + sName;
  return sLabel;
}

TEST_P(FaultWalkTest, EveryCameraLibraryCallFailedOneByOne) {
  uint32_t ulSites = 0;
  uint32_t ulRuns = 0;
  uint32_t ulErrorPathSites = 0;
  uint32_t ulTimeoutRuns = 0;
  std::set<std::string> asTextLookupAfter;  // first-failure sites after which the text lookup failed too
  std::set<std::string> asCovered;
  const tScenario &tScen = GetParam();
  {
    const tRun tClean = Run(tScen, {});
    ExpectPromisesKept(tClean);
    // Each step's operations, read now: the simulator's log is the last
    // run's, and every failing run below replaces it.
    std::vector<std::vector<std::string>> aasCleanOps;
    for (const tOutcome &tStepOut : tClean.atOutcomes) {
      aasCleanOps.emplace_back();
      for (const CorSimCall &tCall : Calls(tStepOut.ulLogFrom, tStepOut.ulLogTo)) {
        aasCleanOps.back().emplace_back(tCall.szOp);
      }
    }
    const std::vector<tSite> atSites = Sites(tClean);
    ASSERT_TRUE(OpsOnBothThreads(atSites).empty())
        << "operations made both by the host and from a frame callback, whose calls cannot be named by occurrence: "
        << ::testing::PrintToString(OpsOnBothThreads(atSites));
    // The walk depends on a scenario making the same calls every time.  The
    // log keeps calls in the order they returned, so a frame callback's
    // reads and a host call that returns meanwhile (the software trigger's
    // write, which lets the frame land before it returns) can come in
    // either order; each thread's calls are compared in its own order, and
    // in full.
    const tRun tAgain = Run(tScen, {});
    const std::vector<tSite> atAgain = Sites(tAgain);
    ASSERT_EQ(atSites.size(), atAgain.size()) << "the scenario is not repeatable";
    for (const bool bOnWorker : {false, true}) {
      const char *szThread = bOnWorker ? "frame-callback" : "host";
      const std::vector<tSite> atMine = SitesOnThread(atSites, bOnWorker);
      const std::vector<tSite> atMineAgain = SitesOnThread(atAgain, bOnWorker);
      ASSERT_EQ(atMine.size(), atMineAgain.size()) << "the scenario's " << szThread << " calls are not repeatable";
      for (size_t i = 0; i < atMine.size(); ++i) {
        const std::string sWhich = std::string(szThread) + " call " + std::to_string(i) + " of the scenario";
        ASSERT_EQ(atMine[i].sOp, atMineAgain[i].sOp) << sWhich << " differs between runs";
        ASSERT_EQ(atMine[i].sName, atMineAgain[i].sName) << sWhich << " differs between runs";
        ASSERT_EQ(atMine[i].ulNth, atMineAgain[i].ulNth) << sWhich << " differs between runs";
        ASSERT_EQ(atMine[i].ulStep, atMineAgain[i].ulStep) << sWhich << " moved to another step";
      }
    }

    for (const tSite &tAt : atSites) {
      ASSERT_LT(tAt.ulNth, kulMaxOccurrence);
      std::vector<CORSTATUS> aulStatuses = {CORSIM_STATUS_INJECTED};
      if (IsWait(tAt.sOp)) aulStatuses.push_back(CORSIM_STATUS_TIMEOUT);
      ++ulSites;
      const tStep &tStepSpec = tScen.atSteps[tAt.ulStep];
      const std::vector<std::string> &asCleanOps = aasCleanOps[tAt.ulStep];
      const tOutcome &tCleanStep = tClean.atOutcomes[tAt.ulStep];
      for (CORSTATUS ulStatus : aulStatuses) {
        SCOPED_TRACE(std::string(kaszStepNames[tStepSpec.eKind]) + " (step " + std::to_string(tAt.ulStep) + "): " +
                     tAt.sOp + (tAt.sName.empty() ? "" : " " + tAt.sName) + " #" + std::to_string(tAt.ulInStep) +
                     " in the step, #" + std::to_string(tAt.ulNth) + " in the run, failed with " +
                     (IsTimeout(ulStatus) ? "the time-out status" : "an ordinary status"));
        const tFault tFirst{tAt.sOp, tAt.ulNth, ulStatus};
        const tRun tFail = Run(tScen, {tFirst});
        ++ulRuns;
        if (IsTimeout(ulStatus)) ++ulTimeoutRuns;
        ASSERT_EQ(InjectedStep(tFail, tAt.sOp), static_cast<int64_t>(tAt.ulStep)) << "the failure came elsewhere";
        asCovered.insert(SiteLabel(tStepSpec.eKind, tAt.sOp, tAt.sName));
        const tOutcome &tBefore = tFail.atOutcomes[tAt.ulStep == 0 ? 0 : tAt.ulStep - 1];
        const tJudgeCtx tCtx{tScen, tStepSpec, tAt, ulStatus, tCleanStep, tBefore, asCleanOps};
        const tExpect tWant = Judge(tCtx);
        ExpectOutcome(tWant, tFail.atOutcomes[tAt.ulStep]);
        ExpectPromisesKept(tFail);

        // The error paths that this failure leads into, failed in turn.
        if (ulStatus != CORSIM_STATUS_INJECTED) continue;
        const tOutcome &tFailStep = tFail.atOutcomes[tAt.ulStep];
        std::map<std::string, uint32_t> mapNth;
        for (const CorSimCall &tCall : Calls(0, tFailStep.ulLogFrom)) ++mapNth[tCall.szOp];
        bool bAfterFirst = false;
        // The status printer is one routine: its text lookup is failed once
        // after each kind of reported failure, not after every occurrence.
        const std::string sFirstLabel = SiteLabel(tStepSpec.eKind, tAt.sOp, tAt.sName);
        bool bTextLookupWalked = asTextLookupAfter.count(sFirstLabel) != 0;
        for (const CorSimCall &tCall : Calls(tFailStep.ulLogFrom, tFailStep.ulLogTo)) {
          const std::string sOp = tCall.szOp;
          const uint32_t ulNth = ++mapNth[sOp];
          if (tCall.bInjected != 0) {
            bAfterFirst = true;
            continue;
          }
          if (!bAfterFirst || kasErrorPathOps.count(sOp) == 0) continue;
          const bool bTextLookup = sOp == "CorManGetStatusTextEx";
          if (bTextLookup ? bTextLookupWalked : kasGivingUpOps.count(tAt.sOp) == 0) continue;
          if (bTextLookup) {
            bTextLookupWalked = true;
            asTextLookupAfter.insert(sFirstLabel);
          }
          SCOPED_TRACE("then " + sOp + " #" + std::to_string(ulNth) + " in the run failed as well");
          const tRun tSecond = Run(tScen, {tFirst, tFault{sOp, ulNth, CORSIM_STATUS_INJECTED}});
          ++ulRuns;
          ++ulErrorPathSites;
          asCovered.insert(SiteLabel(tStepSpec.eKind, sOp, ""));
          ExpectOutcome(WithSecondFailure(tWant, sOp), tSecond.atOutcomes[tAt.ulStep]);
          ExpectPromisesKept(tSecond);
        }
      }
    }
  }
  const tCoverage tCover = Coverage(kmapKnownSites, tScen, asCovered);
  printf("fault walk, %s: %u calls failed one by one (%u runs with the time-out status besides), %u error-path "
         "calls failed after them; %zu of the %zu library call sites this scenario answers for covered, %zu "
         "reached in all\n",
         tScen.szName, ulSites, ulTimeoutRuns, ulErrorPathSites, tCover.ulOwn - tCover.asUnreached.size(),
         tCover.ulOwn, asCovered.size());
  const std::vector<std::string> &asUnlisted = tCover.asUnlisted;
  PrintUnreached(tScen, tCover);
  EXPECT_TRUE(tCover.asUnreached.empty()) << "call sites the walk did not reach";
  // What failed releases left open goes, so the fixture's own check after
  // the test sees a clean simulator.
  ASSERT_EQ(CorSimReset(), 0u);
  EXPECT_TRUE(asUnlisted.empty()) << "calls the walk met that the list of call sites does not name: "
                                  << ::testing::PrintToString(asUnlisted);
}

// ---------------------------------------------------------------------------
// The kernel's event calls, failed one by one.

// One kernel call of a clean run.
struct tKernelSite {
  tKernelCallRecord tCall;
  uint32_t ulNth;  // occurrence among all calls of its operation in the run
  size_t ulStep;
};

std::vector<tKernelSite> KernelSites(const tRun &tClean) {
  std::vector<tKernelSite> atSites;
  std::map<std::string, uint32_t> mapNth;
  for (size_t ulStep = 0; ulStep < tClean.atOutcomes.size(); ++ulStep) {
    const tOutcome &tOut = tClean.atOutcomes[ulStep];
    for (const tKernelCallRecord &tCall : KernelCalls(tOut.ulKernelFrom, tOut.ulKernelTo)) {
      atSites.push_back(tKernelSite{tCall, ++mapNth[tCall.sOp], ulStep});
    }
  }
  return atSites;
}

/* The step of a run in which its injected kernel failure came, or -1. */
int64_t KernelInjectedStep(const tRun &tRunState) {
  for (size_t ulStep = 0; ulStep < tRunState.atOutcomes.size(); ++ulStep) {
    const tOutcome &tOut = tRunState.atOutcomes[ulStep];
    for (const tKernelCallRecord &tCall : KernelCalls(tOut.ulKernelFrom, tOut.ulKernelTo)) {
      if (tCall.bInjected) return static_cast<int64_t>(ulStep);
    }
  }
  return -1;
}

/* "ztGenieAcquire/WaitForSingleObject in StopRecordedLive": the step that made the
 * call, the call, and the library function it was made in. */
std::string KernelSiteLabel(eStepKind eKind, const tKernelCallRecord &tCall) {
  const char *szStep = eKind == kAcquireWait ? "ztGenieAcquire" : kaszStepNames[eKind];
  return std::string(szStep) + "/" + tCall.sOp + " in " + tCall.sFunction;
}

const char kszDoneTimeoutLine[] = "_ztGenieWaitAcquire2: Timeout waiting for acquisition to complete\n";
const char kszStopTimeoutLine[] = "Timeout after stopping live video\n";

/* The step's answer of the clean run: what a failure the library rightly
 * shrugs off must leave as it was. */
tExpect AsClean(const tOutcome &tClean) {
  tExpect tWant = Answer(tClean.iResult, tClean.iStatus, tClean.sOut);
  tWant.bLive = tClean.bLive;
  tWant.lMagic = tClean.lMagic;
  tWant.abOpen = tClean.abOpen;
  tWant.aiMap = tClean.aiMap;
  tWant.tOpen = tClean.tOpen;
  tWant.ullCallbacks = tClean.ullCallbacks;
  return tWant;
}

/* What the failing step must answer when a kernel call failed in it. */
tExpect JudgeKernel(const tStep &tStepSpec, const tKernelCallRecord &tCall, const tOutcome &tClean,
                     const tOutcome &tBefore) {
  const std::string &sOp = tCall.sOp;
  tExpect tWant = AsClean(tClean);
  if (sOp == "CreateEventA" && tStepSpec.eKind == kSetup) {
    // As at a failed camera-library step: before the first of them, so
    // nothing was opened and the record stays unmarked.
    return SetupAnswer(-1, "ztGenieSetup: CreateEventA failed\n", 0, false, Counts(0, 0, 0, 0));
  }
  if (sOp == "CreateEventA" && tStepSpec.eKind == kOrder) {
    // The slot stays closed and the order call ends, the map unchanged.
    tWant = Answer(0, std::nullopt, "_ztGenieOrder: CreateEventA failed\n");
    tWant.abOpen = tBefore.abOpen;
    tWant.aiMap = tBefore.aiMap;
    tWant.tOpen = tBefore.tOpen;
    return tWant;
  }
  const bool bFrameWait = sOp == "WaitForSingleObject" && tCall.sFunction == "_ztGenieWaitAcquire2";
  const bool bUnsetForWaiter = sOp == "SetEvent" && tStepSpec.eKind == kAcquireWait;
  if (bFrameWait || bUnsetForWaiter) {
    // The frame came and the host heard of it, but the wait cannot tell:
    // a time-out, whose forced completion finds nothing left to complete.
    tWant.iStatus = GENIE_STATUS_TIMEOUT;
    tWant.sOut = tClean.sOut + kszDoneTimeoutLine;
    return tWant;
  }
  if (sOp == "WaitForSingleObject" && tCall.sFunction == "StopRecordedLive") {
    // The live stop's event wait: a time-out, the stop otherwise done.
    if (tStepSpec.eKind != kOrder) tWant.iStatus = GENIE_STATUS_TIMEOUT;
    tWant.sOut = kszStopTimeoutLine + tClean.sOut;
    return tWant;
  }
  // Refused sets, resets and closes, and a failed look at whether a frame
  // is outstanding (taken for one that is, so its transfer is stopped
  // first), change nothing the host sees.
  return tWant;
}

// The library's kernel call sites that the walk fails, by step, call and
// function, and the scenario that must reach each one.
const std::map<std::string, const char *> kmapKnownKernelSites = {
    {"ztGenieSetup/CreateEventA in NewDoneEvent", kszSetupScenario},
    {"ztGenieTearDown/WaitForSingleObject in FrameOutstanding", kszSetupScenario},
    {"ztGenieTearDown/CloseHandle in CloseDoneEvent", kszSetupScenario},
    {"ztGenieTearDown/SetEvent in WakeWaiters", kszSetupScenario},
    {"ztGenieAcquire/ResetEvent in MarkFramePending", kszFramesScenario},
    {"ztGenieAcquire/WaitForSingleObject in _ztGenieWaitAcquire2", kszFramesScenario},
    {"ztGenieAcquire/SetEvent in DeliverFrame", kszFramesScenario},
    {"frame delivery/SetEvent in DeliverFrame", kszFramesScenario},
    {"ztGenieTriggerAsyncAcquire/SetEvent in DeliverFrame", kszLiveScenario},
    {"live start/ResetEvent in MarkFramePending", kszLiveScenario},
    {"live stop/WaitForSingleObject in StopRecordedLive", kszLiveScenario},
    {"ztGenieAcquire/WaitForSingleObject in StopRecordedLive", kszLiveScenario},
    {"_ztGenieOrder/WaitForSingleObject in StopRecordedLive", kszOrderScenario},
    {"_ztGenieOrder/WaitForSingleObject in FrameOutstanding", kszOrderScenario},
    {"_ztGenieOrder/CloseHandle in CloseDoneEvent", kszOrderScenario},
    {"_ztGenieOrder/CreateEventA in NewDoneEvent", kszOrderScenario},
};

TEST_P(FaultWalkTest, EveryKernelCallFailedOneByOne) {
  const tScenario &tScen = GetParam();
  const tRun tClean = Run(tScen, {});
  ExpectPromisesKept(tClean);
  const tRun tAgain = Run(tScen, {});
  const std::vector<tKernelSite> atSites = KernelSites(tClean);
  const std::vector<tKernelSite> atAgain = KernelSites(tAgain);
  ASSERT_EQ(atSites.size(), atAgain.size()) << "the scenario's kernel calls are not repeatable";
  for (size_t i = 0; i < atSites.size(); ++i) {
    ASSERT_EQ(atSites[i].tCall.sOp, atAgain[i].tCall.sOp) << "kernel call " << i << " differs between runs";
    ASSERT_EQ(atSites[i].ulStep, atAgain[i].ulStep) << "kernel call " << i << " moved to another step";
  }

  std::set<std::string> asCovered;
  std::set<std::string> asCodeSites;  // function:line of every call failed
  for (const tKernelSite &tAt : atSites) {
    const tStep &tStepSpec = tScen.atSteps[tAt.ulStep];
    SCOPED_TRACE(std::string(kaszStepNames[tStepSpec.eKind]) + " (step " + std::to_string(tAt.ulStep) + "): " +
                 tAt.tCall.sOp + " in " + tAt.tCall.sFunction + ":" + std::to_string(tAt.tCall.ulLine) + ", #" +
                 std::to_string(tAt.ulNth) + " in the run, failed");
    const tRun tFail = Run(tScen, {}, {tKernelFault{tAt.tCall.sOp, tAt.ulNth}});
    ASSERT_EQ(KernelInjectedStep(tFail), static_cast<int64_t>(tAt.ulStep)) << "the failure came elsewhere";
    asCovered.insert(KernelSiteLabel(tStepSpec.eKind, tAt.tCall));
    asCodeSites.insert(tAt.tCall.sFunction + ":" + std::to_string(tAt.tCall.ulLine));
    const tOutcome &tBefore = tFail.atOutcomes[tAt.ulStep == 0 ? 0 : tAt.ulStep - 1];
    ExpectOutcome(JudgeKernel(tStepSpec, tAt.tCall, tClean.atOutcomes[tAt.ulStep], tBefore),
                   tFail.atOutcomes[tAt.ulStep]);
    ExpectPromisesKept(tFail);
  }

  const tCoverage tCover = Coverage(kmapKnownKernelSites, tScen, asCovered);
  printf("fault walk, %s: %zu kernel calls failed one by one, at %zu kernel call sites in the code; %zu of the %zu "
         "step and call-site pairs this scenario answers for covered, %zu reached in all\n",
         tScen.szName, atSites.size(), asCodeSites.size(), tCover.ulOwn - tCover.asUnreached.size(), tCover.ulOwn,
         asCovered.size());
  for (const std::string &sSite : asCovered) printf("fault walk, %s: kernel call failed: %s\n", tScen.szName, sSite.c_str());
  PrintUnreached(tScen, tCover);
  EXPECT_TRUE(tCover.asUnreached.empty()) << "kernel call sites the walk did not reach";
  EXPECT_TRUE(tCover.asUnlisted.empty()) << "kernel calls the walk met that the list of call sites does not name: "
                                         << ::testing::PrintToString(tCover.asUnlisted);
  ASSERT_EQ(CorSimReset(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, FaultWalkTest, testing::ValuesIn(Scenarios()), [](const testing::TestParamInfo<tScenario> &tInfo) {
      // "set-up and teardown" becomes SetUpAndTeardown.
      std::string sName;
      bool bWordStart = true;
      for (const char *pc = tInfo.param.szName; *pc != '\0'; ++pc) {
        const unsigned char ucChar = static_cast<unsigned char>(*pc);
        if (!isalnum(ucChar)) {
          bWordStart = true;
          continue;
        }
        sName += bWordStart ? static_cast<char>(toupper(ucChar)) : *pc;
        bWordStart = false;
      }
      return sName;
    });

// Every call site of the library is some scenario's to reach.
TEST(FaultWalkSites, EveryCallSiteBelongsToAScenario) {
  std::set<std::string> asScenarios;
  for (const tScenario &tScen : Scenarios()) asScenarios.insert(tScen.szName);
  for (const auto &[sSite, szHome] : kmapKnownSites) {
    EXPECT_EQ(asScenarios.count(szHome), 1u) << sSite << " belongs to no scenario";
  }
  for (const auto &[sSite, szHome] : kmapKnownKernelSites) {
    EXPECT_EQ(asScenarios.count(szHome), 1u) << sSite << " belongs to no scenario";
  }
}

}  // namespace
