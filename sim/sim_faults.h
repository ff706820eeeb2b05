/* The path every simulated operation takes: counted, possibly failed on
 * purpose, run with no exception escaping, and logged.
 *
 * Each exported operation describes its call in a tSimCallInfo and hands
 * its body to SimRunOp.  The fault and log state has a lock of its own
 * that is never held while any other lock is taken.
 */
#ifndef FENNICK_SIM_FAULTS_H
#define FENNICK_SIM_FAULTS_H

#include <stdint.h>

#include <atomic>
#include <initializer_list>

#include "corapi.h"
#include "corsim.h"
#include "sim_ops.h"
#include "sim_state.h"
#include "sim_threads.h"

/* What the log keeps of one call besides its status. */
struct tSimCallInfo {
  eSimOp eOp;
  uint32_t ulArgCount;
  uint32_t aulArg[CORSIM_CALL_MAX_ARGS];
  const char *szName;  // feature, file or server name, or null
  bool bHasValue;      // a 4-byte feature write: lValue is its value
  int32_t lValue;
  CORHANDLE *phOut;  // where a successful call left the handle it created, or null
};

/* A call of eOp with these integer and handle arguments (at most
 * CORSIM_CALL_MAX_ARGS; more are not kept). */
inline tSimCallInfo SimCall(eSimOp eOp, std::initializer_list<uint32_t> ilArgs) {
  tSimCallInfo tInfo{};
  tInfo.eOp = eOp;
  for (const uint32_t ulArg : ilArgs) {
    if (tInfo.ulArgCount == CORSIM_CALL_MAX_ARGS) break;
    tInfo.aulArg[tInfo.ulArgCount++] = ulArg;
  }
  return tInfo;
}

/* Whether any failure is armed, written under the fault state's lock
 * whenever one is armed or spent, so that a call which finds it false has
 * nothing to inject; and whether the log is on.  Every call reads both
 * without a lock. */
extern std::atomic<bool> g_bSimFaultsArmed;
extern std::atomic<bool> g_bSimLogOn;

/* The status of a failure to inject now into a call of eOp, or 0, once a
 * failure is armed. */
CORSTATUS SimArmedFaultDue(eSimOp eOp);

/* Counts a call of eOp and answers the status of a failure to inject now,
 * or 0 to run the call. */
inline CORSTATUS SimFaultDue(eSimOp eOp) {
  SimCountOp(eOp);
  if (!g_bSimFaultsArmed.load(std::memory_order_acquire)) return 0;
  return SimArmedFaultDue(eOp);
}

/* Appends the call to the log when it is on and not full; never throws. */
void SimLogCallAlways(const tSimCallInfo &tInfo, CORSTATUS ulStatus, bool bInjected);

/* Clears faults, fault count, operation counts and the log, and switches
 * the log back on. */
void SimResetFaultsAndLog();

/* Runs one operation's body unless a failure is injected, with no
 * exception escaping, and logs it; fnInfo() describes the call for the log
 * and is called only while the log is on, so that a call on the data path
 * does not even build its description. */
template <typename FInfo, typename FBody>
CORSTATUS SimRunOpDescribed(eSimOp eOp, FInfo fnInfo, FBody fnBody) {
  CORSTATUS ulStatus = 0;
  bool bInjected = false;
  try {
    ulStatus = SimFaultDue(eOp);
    bInjected = ulStatus != 0;
    if (!bInjected) ulStatus = fnBody();
  } catch (...) {
    ulStatus = kSimStatusException;
  }
  if (g_bSimLogOn.load(std::memory_order_relaxed)) SimLogCallAlways(fnInfo(), ulStatus, bInjected);
  return ulStatus;
}

/* Writes CORSIM_FAILED_OUTPUT_HANDLE to the output handle of a failed call
 * when failed_output = written (sim_behaviour.h). */
void SimSpoilFailedOutput(CORHANDLE *phOut);

/* The same for a call described beforehand. */
template <typename F>
CORSTATUS SimRunOp(const tSimCallInfo &tInfo, F fnBody) {
  const CORSTATUS ulStatus = SimRunOpDescribed(tInfo.eOp, [&]() -> const tSimCallInfo & { return tInfo; }, fnBody);
  if (ulStatus != 0 && tInfo.phOut != nullptr) SimSpoilFailedOutput(tInfo.phOut);
  return ulStatus;
}

#endif /* FENNICK_SIM_FAULTS_H */
