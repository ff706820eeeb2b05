/* The path every simulated operation takes: counted, possibly failed on
 * purpose, run with no exception escaping, and logged.
 *
 * Each exported operation describes its call in a tSimCallInfo and hands
 * its body to _SimRunOp.  The fault and log state has a lock of its own
 * that is never held while any other lock is taken.
 */
#ifndef FENNICK_SIM_FAULTS_H
#define FENNICK_SIM_FAULTS_H

#include <stdint.h>

#include <initializer_list>

#include "corapi.h"
#include "corsim.h"
#include "sim_state.h"

/* The operations, in the order of their names in sim_faults.cpp. */
enum eSimOp : uint32_t {
  kSimOpManOpen,
  kSimOpManGetServerCount,
  kSimOpManGetServerByIndex,
  kSimOpManGetServerByName,
  kSimOpManGetStatusTextEx,
  kSimOpAcqDeviceGetHandleReadOnly,
  kSimOpAcqDeviceGetHandle,
  kSimOpAcqDeviceRelease,
  kSimOpAcqDeviceLoadFeatures,
  kSimOpAcqDeviceGetFeatureValueByName,
  kSimOpAcqDeviceSetFeatureValueByName,
  kSimOpFeatureNew,
  kSimOpFeatureFree,
  kSimOpBufferNew,
  kSimOpBufferFree,
  kSimOpBufferRead,
  kSimOpBufferReadLine,
  kSimOpXferNew,
  kSimOpXferRegisterCallback,
  kSimOpXferSetPrm,
  kSimOpXferConnect,
  kSimOpXferDisconnect,
  kSimOpXferFree,
  kSimOpXferStop,
  kSimOpXferStart,
  kSimOpXferWait,
  kSimOpCount
};

/* What the log keeps of one call besides its status. */
struct tSimCallInfo {
  eSimOp eOp;
  uint32_t ulArgCount;
  uint32_t aulArg[CORSIM_CALL_MAX_ARGS];
  const char *szName;  // feature, file or server name, or null
  bool bHasValue;      // a 4-byte feature write: lValue is its value
  int32_t lValue;
  const CORHANDLE *phOut;  // where a successful call left the handle it created, or null
};

/* A call of eOp with these integer and handle arguments (at most
 * CORSIM_CALL_MAX_ARGS; more are not kept). */
tSimCallInfo _SimCall(eSimOp eOp, std::initializer_list<uint32_t> ilArgs);

/* Counts a call of eOp and answers the status of a failure to inject now,
 * or 0 to run the call. */
CORSTATUS _SimFaultDue(eSimOp eOp);

/* Appends the call to the log (when on and not full); never throws. */
void _SimLogCall(const tSimCallInfo &tInfo, CORSTATUS ulStatus, bool bInjected);

/* Clears faults, fault count, operation counts and the log, and switches
 * the log back on. */
void _SimResetFaultsAndLog();

/* Runs one operation's body unless a failure is injected, with no
 * exception escaping, and logs it. */
template <typename F>
CORSTATUS _SimRunOp(const tSimCallInfo &tInfo, F fnBody) {
  CORSTATUS ulStatus = 0;
  bool bInjected = false;
  try {
    ulStatus = _SimFaultDue(tInfo.eOp);
    bInjected = ulStatus != 0;
    if (!bInjected) ulStatus = fnBody();
  } catch (...) {
    ulStatus = kSimStatusException;
  }
  _SimLogCall(tInfo, ulStatus, bInjected);
  return ulStatus;
}

#endif /* FENNICK_SIM_FAULTS_H */
