// The ledger of host completions: user values, counts per user value, and
// the starts counted from the simulator's call log.
#include "completion_ledger.h"

#include <string.h>

#include <mutex>
#include <vector>

#include "corsim.h"
#include "log_text.h"

namespace {

// User values start well above the small numbers the other tests use, so
// a stray completion from elsewhere shows as unknown.
constexpr int32_t klFirstUserValue = 0x10000;
constexpr int32_t klTriggerSourceSoftware = CORSIM_TRIGGER_SOURCE_SOFTWARE;
constexpr char kszXferStart[] = "CorXferStart";
constexpr char kszSetFeature[] = "CorAcqDeviceSetFeatureValueByName";
constexpr char kszTriggerSource[] = "TriggerSource";

struct tLedgerSlot {
  tAcqObject *ptObj;
  uint32_t ulCalls;
};

// Guards s_atLedger and s_tTotals, which the callback changes from several threads.
std::mutex s_tLedgerMutex;
std::vector<tLedgerSlot> s_atLedger;
tLedgerTotals s_tTotals = {};
// Each thread has its own flag, so it needs no lock. LedgerReset does not clear it: a marked
// thread stays marked until it ends.
thread_local bool t_bHostThread = false;

}  // namespace

void LedgerReset(void) {
  std::lock_guard<std::mutex> tLock(s_tLedgerMutex);
  s_atLedger.clear();
  s_tTotals = tLedgerTotals{};
}

int32_t LedgerNewUserValue(tAcqObject *ptObj) {
  std::lock_guard<std::mutex> tLock(s_tLedgerMutex);
  s_atLedger.push_back(tLedgerSlot{ptObj, 0});
  ++s_tTotals.ullUserValues;
  // The value encodes the slot's index: the third value after a reset is 0x10000 + 2 = 0x10002. A
  // reset starts the numbering over, so a late completion from before it could be credited to a
  // new slot.
  return klFirstUserValue + static_cast<int32_t>(s_atLedger.size() - 1);
}

void FENNICK_CDECL LedgerOnDone(tAcqObject *ptObj, int32_t lUserVal) {
  std::lock_guard<std::mutex> tLock(s_tLedgerMutex);
  ++s_tTotals.ullCompletions;
  if (t_bHostThread) ++s_tTotals.ullForced;
  // Widened to 64 bits first, because a stray value near INT32_MIN would overflow a 32-bit
  // subtraction.
  const int64_t llIndex = static_cast<int64_t>(lUserVal) - klFirstUserValue;
  if (llIndex < 0 || llIndex >= static_cast<int64_t>(s_atLedger.size())) {
    ++s_tTotals.ullUnknown;
    return;
  }
  tLedgerSlot &tSlot = s_atLedger[static_cast<size_t>(llIndex)];
  // Every call after the first counts, so three calls for one value add two doubles. The object
  // check below is independent; one call can raise both counts.
  if (++tSlot.ulCalls > 1) ++s_tTotals.ullDoubles;
  if (tSlot.ptObj != ptObj) ++s_tTotals.ullWrongObject;
}

void LedgerMarkHostThread(void) { t_bHostThread = true; }

uint32_t LedgerCalls(int32_t lUserVal) {
  std::lock_guard<std::mutex> tLock(s_tLedgerMutex);
  const int64_t llIndex = static_cast<int64_t>(lUserVal) - klFirstUserValue;
  if (llIndex < 0 || llIndex >= static_cast<int64_t>(s_atLedger.size())) return 0;
  return s_atLedger[static_cast<size_t>(llIndex)].ulCalls;
}

tLedgerTotals LedgerTotals(void) {
  std::lock_guard<std::mutex> tLock(s_tLedgerMutex);
  return s_tTotals;
}

int64_t StartsInLog(uint32_t ulFrom, uint32_t ulXferStartOpCountAtFrom) {
  // Read once, before the walk. A start logged after this point is missed by the loop but seen by
  // the operation count at the end, which then gives -1, so the log should be quiet when this
  // runs.
  const uint32_t ulCount = CorSimCallCount();
  int64_t llStarts = 0;
  int64_t llRearms = 0;
  uint32_t ulLoggedStarts = 0;
  for (uint32_t i = ulFrom; i < ulCount; ++i) {
    CorSimCall tCall;
    if (CorSimGetCall(i, &tCall) != 0) return -1;
    if (LogTextIs(tCall.szOp, kszXferStart)) {
      ++llStarts;
      ++ulLoggedStarts;
    } else if (LogTextIs(tCall.szOp, kszSetFeature) && tCall.ulStatus == 0 && tCall.bHasValue != 0 &&
               tCall.lValue == klTriggerSourceSoftware && LogTextIs(tCall.szName, kszTriggerSource)) {
      ++llRearms;
    }
  }
  // A full log counts calls it no longer keeps.
  if (CorSimOpCount(kszXferStart) - ulXferStartOpCountAtFrom != ulLoggedStarts) return -1;
  // For example, four CorXferStart calls and one successful software-trigger write mean three
  // acquisitions.
  return llStarts - llRearms;
}
