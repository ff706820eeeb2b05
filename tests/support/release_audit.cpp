// Audits of the simulator's call log for how objects were released.
#include "release_audit.h"

#include "log_text.h"

#include <string.h>

#include <map>

namespace {

// Both audits replay the simulator's call log from a given index to its end and only count. The
// leak audit judges each entry by itself. The disconnect audit keeps one of these records per
// first call argument and moves it on in log order, so a transfer's connect must lie in the range
// for its free to be judged.
struct tXferSeen {
  bool bConnected;     // a CorXferConnect succeeded
  bool bDisconnected;  // and a disconnect came after the last start
  bool bRefused;       // the camera library refused a disconnect after the last start
};

bool IsOp(const CorSimCall &tCall, const char *szOp) { return LogTextIs(tCall.szOp, szOp); }

}  // namespace

CorSimOpenCounts InjectedReleaseLeaks(uint32_t ulFrom) {
  CorSimOpenCounts tLeaks = {};
  const uint32_t ulCount = CorSimCallCount();
  for (uint32_t i = ulFrom; i < ulCount; ++i) {
    CorSimCall tCall;
    if (CorSimGetCall(i, &tCall) != 0 || tCall.bInjected == 0) continue;
    if (IsOp(tCall, "CorAcqDeviceRelease")) ++tLeaks.ulDevices;
    if (IsOp(tCall, "CorBufferFree")) ++tLeaks.ulBuffers;
    if (IsOp(tCall, "CorXferFree")) ++tLeaks.ulTransfers;
    if (IsOp(tCall, "CorFeatureFree")) ++tLeaks.ulFeatures;
  }
  return tLeaks;
}

tDisconnectAudit AuditDisconnects(uint32_t ulFrom) {
  tDisconnectAudit tAudit = {};
  std::map<uint32_t, tXferSeen> mapSeen;
  const uint32_t ulCount = CorSimCallCount();
  for (uint32_t i = ulFrom; i < ulCount; ++i) {
    CorSimCall tCall;
    if (CorSimGetCall(i, &tCall) != 0) continue;
    // Any call makes an all-false record on first sight; without bConnected, a later free counts
    // nothing.
    tXferSeen &tSeen = mapSeen[tCall.aulArg[0]];
    if (IsOp(tCall, "CorXferConnect") && tCall.ulStatus == 0) tSeen = tXferSeen{true, false, false};
    if (IsOp(tCall, "CorXferStart") && tCall.ulStatus == 0) tSeen.bDisconnected = tSeen.bRefused = false;
    if (IsOp(tCall, "CorXferDisconnect")) {
      if (tSeen.bRefused) ++tAudit.ulAskedAgain;
      // An injected failure still counts as asked. Connect, own refusal, free gives ulRefused 1
      // and ulFreedRefused 1; a second, successful disconnect before the free gives ulAskedAgain 1
      // instead of ulFreedRefused.
      if (tCall.ulStatus == 0 || tCall.bInjected != 0) {
        tSeen.bDisconnected = true;
      } else {
        tSeen.bRefused = true;
        ++tAudit.ulRefused;
      }
    }
    if (IsOp(tCall, "CorXferFree") && tSeen.bConnected && !tSeen.bDisconnected) {
      if (tSeen.bRefused) {
        ++tAudit.ulFreedRefused;
      } else {
        ++tAudit.ulFreedConnected;
      }
    }
  }
  return tAudit;
}
