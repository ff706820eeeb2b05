/* Fault injection, operation counts and the call log, with the controls
 * that set and read them. */
#include "sim_faults.h"


#include <string.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "sim_xfer.h"

namespace {

/* Indexed by eSimOp. */
#define FENNICK_SIM_OP_NAME(stem, bytes, parameters, arguments) "Cor" #stem,
constexpr const char *kaszOpNames[kSimOpCount] = {CORAPI_OPERATIONS(FENNICK_SIM_OP_NAME)};
#undef FENNICK_SIM_OP_NAME

// splitmix64: small, fast and good enough to pick which calls fail.
constexpr uint64_t kullSplitMixGamma = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kullSplitMixMul1 = 0xBF58476D1CE4E5B9ull;
constexpr uint64_t kullSplitMixMul2 = 0x94D049BB133111EBull;
constexpr int kiSplitMixShift1 = 30;
constexpr int kiSplitMixShift2 = 27;
constexpr int kiSplitMixShift3 = 31;
// The top 53 bits of a draw make a double in [0, 1).
constexpr int kiDoubleShift = 11;
constexpr double kdDoubleScale = 1.0 / 9007199254740992.0;  // 2^-53

// Entries of the call log whose memory a reset keeps.
constexpr size_t kulLogCapacityKept = 4096;

struct tSimOpFault {
  uint32_t ulNthLeft;  // calls until the n-th one; 0 = none pending
  CORSTATUS ulNthStatus;
  bool bAlways;
  CORSTATUS ulAlwaysStatus;
};

/* Guarded by mtx, except the atomics, which every call reads without the
 * lock: most calls have no failure to inject and no log to write, and
 * taking the lock for them made this lock the most contended one of the
 * simulator when several cameras run at once.  Calls are counted per
 * thread (sim_threads.h); a reset only moves the point counts start from. */
struct tSimFaultState {
  std::mutex mtx;
  tSimOpFault atFault[kSimOpCount];
  uint64_t aullOpCountBase[kSimOpCount]; /* calls made before the last reset */
  double dRandomShare;
  uint64_t ullRandom;
  CORSTATUS ulRandomStatus;
  uint32_t ulFaults;
  std::vector<CorSimCall> vLog;
};

tSimFaultState &Faults() {
  // Never destroyed, like the rest of the simulator's state.
  static tSimFaultState *ptFaults = new tSimFaultState();
  return *ptFaults;
}

uint64_t NextRandom(uint64_t *pullState) {
  uint64_t ullZ = (*pullState += kullSplitMixGamma);
  ullZ = (ullZ ^ (ullZ >> kiSplitMixShift1)) * kullSplitMixMul1;
  ullZ = (ullZ ^ (ullZ >> kiSplitMixShift2)) * kullSplitMixMul2;
  return ullZ ^ (ullZ >> kiSplitMixShift3);
}

int32_t OpByName(const char *szOp) {
  if (szOp == nullptr) return -1;
  for (uint32_t i = 0; i < kSimOpCount; ++i) {
    if (strcmp(kaszOpNames[i], szOp) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

CORSTATUS OrDefault(CORSTATUS ulStatus) { return ulStatus != 0 ? ulStatus : CORSIM_STATUS_INJECTED; }

/* Recomputes whether any failure is armed.  Caller holds the lock. */
void Rearm(tSimFaultState &tFaults) {
  bool bArmed = tFaults.dRandomShare > 0.0;
  for (uint32_t i = 0; i < kSimOpCount && !bArmed; ++i) {
    bArmed = tFaults.atFault[i].ulNthLeft != 0 || tFaults.atFault[i].bAlways;
  }
  g_bSimFaultsArmed.store(bArmed);
}

}  // namespace

std::atomic<bool> g_bSimFaultsArmed{false};
std::atomic<bool> g_bSimLogOn{true};

CORSTATUS SimArmedFaultDue(eSimOp eOp) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  tSimOpFault &tFault = tFaults.atFault[eOp];
  CORSTATUS ulStatus = 0;
  // The n-th call counts down even while another fault hits, so "the n-th
  // call from now on" keeps meaning the same call.
  if (tFault.ulNthLeft != 0 && --tFault.ulNthLeft == 0) {
    ulStatus = tFault.ulNthStatus;
    Rearm(tFaults);
  }
  if (ulStatus == 0 && tFault.bAlways) ulStatus = tFault.ulAlwaysStatus;
  // Status texts are left alone so that every injected failure can still be
  // reported by the code under test.
  if (ulStatus == 0 && tFaults.dRandomShare > 0.0 && eOp != kSimOpManGetStatusTextEx) {
    const double dDraw = static_cast<double>(NextRandom(&tFaults.ullRandom) >> kiDoubleShift) * kdDoubleScale;
    if (dDraw < tFaults.dRandomShare) ulStatus = tFaults.ulRandomStatus;
  }
  if (ulStatus != 0) ++tFaults.ulFaults;
  return ulStatus;
}

void SimLogCallAlways(const tSimCallInfo &tInfo, CORSTATUS ulStatus, bool bInjected) {
  tSimFaultState &tFaults = Faults();
  CorSimCall tCall{};
  SimCopyText(tCall.szOp, sizeof(tCall.szOp), kaszOpNames[tInfo.eOp]);
  tCall.ulStatus = ulStatus;
  tCall.bInjected = bInjected ? 1 : 0;
  tCall.ulArgCount = tInfo.ulArgCount;
  memcpy(tCall.aulArg, tInfo.aulArg, sizeof(tCall.aulArg));
  SimCopyText(tCall.szName, sizeof(tCall.szName), tInfo.szName != nullptr ? tInfo.szName : "");
  tCall.bHasValue = tInfo.bHasValue ? 1 : 0;
  tCall.lValue = tInfo.lValue;
  // The out pointer holds a handle only when the call succeeded for real.
  if (ulStatus == 0 && !bInjected && tInfo.phOut != nullptr) tCall.hCreated = *tInfo.phOut;
  tCall.bOnWorker = SimOnAnyWorker() ? 1 : 0;

  try {
    std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
    if (g_bSimLogOn.load() && tFaults.vLog.size() < CORSIM_CALL_LOG_LIMIT) tFaults.vLog.push_back(tCall);
  } catch (...) {
    // A log that cannot grow loses the call; the operation's result stands.
  }
}

void SimSpoilFailedOutput(CORHANDLE *phOut) {
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (tState.tBehaviour.bFailedOutputWritten) *phOut = CORSIM_FAILED_OUTPUT_HANDLE;
}

void SimResetFaultsAndLog() {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  for (uint32_t i = 0; i < kSimOpCount; ++i) {
    tFaults.atFault[i] = tSimOpFault{};
    tFaults.aullOpCountBase[i] = SimOpCallsEver(static_cast<eSimOp>(i));
  }
  tFaults.dRandomShare = 0.0;
  g_bSimFaultsArmed.store(false);
  tFaults.ulFaults = 0;
  g_bSimLogOn.store(true);
  tFaults.vLog.clear();
  // A log as long as most runs make keeps its memory for the next one, so
  // that a reset does not make every run grow it again; a longer one gives
  // its memory back.
  if (tFaults.vLog.capacity() > kulLogCapacityKept) {
    std::vector<CorSimCall>().swap(tFaults.vLog);
    tFaults.vLog.reserve(kulLogCapacityKept);
  }
}

extern "C" {

CORSTATUS CorSimFailNth(const char *szOp, uint32_t ulNth, CORSTATUS ulStatus) {
  const int32_t iOp = OpByName(szOp);
  if (iOp < 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  tFaults.atFault[iOp].ulNthLeft = ulNth;
  tFaults.atFault[iOp].ulNthStatus = OrDefault(ulStatus);
  Rearm(tFaults);
  return 0;
}

CORSTATUS CorSimFailAlways(const char *szOp, CORSTATUS ulStatus) {
  const int32_t iOp = OpByName(szOp);
  if (iOp < 0) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  tFaults.atFault[iOp].bAlways = true;
  tFaults.atFault[iOp].ulAlwaysStatus = OrDefault(ulStatus);
  g_bSimFaultsArmed.store(true);
  return 0;
}

CORSTATUS CorSimFailRandom(double dShare, uint32_t ulSeed, CORSTATUS ulStatus) {
  // NaN fails both comparisons and so is refused too.
  if (!(dShare >= 0.0 && dShare <= 1.0)) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  tFaults.dRandomShare = dShare;
  tFaults.ullRandom = ulSeed;
  tFaults.ulRandomStatus = OrDefault(ulStatus);
  Rearm(tFaults);
  return 0;
}

void CorSimClearFaults(void) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  for (uint32_t i = 0; i < kSimOpCount; ++i) tFaults.atFault[i] = tSimOpFault{};
  tFaults.dRandomShare = 0.0;
  g_bSimFaultsArmed.store(false);
}

uint32_t CorSimFaultCount(void) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  return tFaults.ulFaults;
}

uint32_t CorSimCallCount(void) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  return static_cast<uint32_t>(tFaults.vLog.size());
}

CORSTATUS CorSimGetCall(uint32_t ulIndex, CorSimCall *ptCall) {
  if (ptCall == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  if (ulIndex >= tFaults.vLog.size()) return CORSIM_STATUS_OUT_OF_RANGE;
  *ptCall = tFaults.vLog[ulIndex];
  return 0;
}

void CorSimClearCalls(void) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  tFaults.vLog.clear();
}

void CorSimSetCallLog(int32_t bOn) {
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  g_bSimLogOn.store(bOn != 0);
}

uint32_t CorSimOpCount(const char *szOp) {
  const int32_t iOp = OpByName(szOp);
  if (iOp < 0) return 0;
  tSimFaultState &tFaults = Faults();
  std::lock_guard<std::mutex> lkFaults(tFaults.mtx);
  const eSimOp eOp = static_cast<eSimOp>(iOp);
  return static_cast<uint32_t>(SimOpCallsEver(eOp) - tFaults.aullOpCountBase[eOp]);
}

}  // extern "C"
