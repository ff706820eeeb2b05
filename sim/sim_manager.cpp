/* The camera library's manager operations: servers and status texts. */
#include <stdio.h>
#include <string.h>

#include "corapi.h"
#include "corsim.h"
#include "sim_faults.h"
#include "sim_state.h"

namespace {

// What each of the simulator's own statuses means, in the words a person
// reading a log would search for; any other status keeps the general text.
struct tStatusInfo {
  CORSTATUS ulStatus;
  const char *szInfo;
};
constexpr tStatusInfo katStatusInfo[] = {
    {CORSIM_STATUS_INVALID_HANDLE, "invalid handle"},
    {CORSIM_STATUS_INVALID_ARGUMENT, "invalid argument"},
    {CORSIM_STATUS_OUT_OF_RANGE, "out of range"},
    {CORSIM_STATUS_UNKNOWN_FEATURE, "no such feature"},
    {CORSIM_STATUS_WRONG_SIZE, "wrong size"},
    {CORSIM_STATUS_DEVICE_OPEN, "device busy"},
    {CORSIM_STATUS_NOT_CONNECTED, "not connected"},
    {CORSIM_STATUS_TRANSFER_BUSY, "busy"},
    {CORSIM_STATUS_NOT_READY, "not ready"},
    {CORSIM_STATUS_INJECTED, "injected failure"},
    {CORSIM_STATUS_RESOURCES, "out of resources"},
    {CORSIM_STATUS_TIMEOUT, "time-out"},
};
constexpr char kszDefaultInfo[] = "simulated camera-library status";
constexpr char kszDefaultLevel[] = "Error";
constexpr char kszDefaultModule[] = "CorSim";
constexpr char kszIdFormat[] = "0x%08X";
// sizeof counts the terminating zero, so this is 11: "0x", eight digits and the end. A status of
// 0x1F is padded to "0x0000001F" and fills it exactly.
constexpr size_t kulIdTextSize = sizeof("0x12345678");

const char *DefaultInfo(CORSTATUS ulStatus) {
  for (const tStatusInfo &tInfo : katStatusInfo) {
    if (tInfo.ulStatus == ulStatus) return tInfo.szInfo;
  }
  return kszDefaultInfo;
}

// The caller holds the state lock and passes an index no greater than the number of cameras. A
// camera's name points into the shared state, so it must be used before the lock is released.
const char *ServerName(const tSimState &tState, uint32_t ulIndex) {
  return ulIndex == 0 ? CORSIM_SYSTEM_SERVER_NAME : tState.vCameras[ulIndex - 1u].tConfig.szServerName;
}

CORSTATUS GetServerByIndex(int32_t iIndex, char *szName, CORHANDLE *phServer) {
  if (szName == nullptr || phServer == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // An index equal to the number of cameras is valid because the system server takes 0: with two
  // cameras, 0 to 2 pass while -1 and 3 are refused.
  if (iIndex < 0 || static_cast<uint32_t>(iIndex) > tState.vCameras.size()) return CORSIM_STATUS_OUT_OF_RANGE;
  const uint32_t ulIndex = static_cast<uint32_t>(iIndex);
  // No size is passed in, so the caller's buffer must hold COR_SERVER_NAME_SIZE bytes.
  SimCopyText(szName, COR_SERVER_NAME_SIZE, ServerName(tState, ulIndex));
  *phServer = SimServerHandle(ulIndex);
  return 0;
}

CORSTATUS GetServerByName(const char *szName, CORHANDLE *phServer) {
  if (szName == nullptr || phServer == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
  tSimState &tState = SimState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // The bound is inclusive to reach the last camera past the system server. If two servers share a
  // name, the lower index wins.
  for (uint32_t i = 0; i <= tState.vCameras.size(); ++i) {
    if (strcmp(ServerName(tState, i), szName) == 0) {
      *phServer = SimServerHandle(i);
      return 0;
    }
  }
  return CORSIM_STATUS_INVALID_ARGUMENT;
}

// The four texts come from one source: once CorSimSetStatusText has set an entry for a status,
// none of the defaults is mixed in, even where its text is empty.
CORSTATUS GetStatusText(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo, uint32_t ulInfoSize,
                         char *szLevel, uint32_t ulLevelSize, char *szModule, uint32_t ulModuleSize) {
  char szDefaultId[kulIdTextSize];
  snprintf(szDefaultId, sizeof(szDefaultId), kszIdFormat, static_cast<unsigned>(ulStatus));
  tSimState &tState = SimState();
  // Held through the copying, because CorSimSetStatusText could otherwise replace the strings
  // while they are read.
  std::lock_guard<std::mutex> lk(tState.mtx);
  const auto it = tState.mapStatusTexts.find(ulStatus);
  if (it == tState.mapStatusTexts.end()) {
    SimCopyText(szId, ulIdSize, szDefaultId);
    SimCopyText(szInfo, ulInfoSize, DefaultInfo(ulStatus));
    SimCopyText(szLevel, ulLevelSize, kszDefaultLevel);
    SimCopyText(szModule, ulModuleSize, kszDefaultModule);
  } else {
    SimCopyText(szId, ulIdSize, it->second.sId.c_str());
    SimCopyText(szInfo, ulInfoSize, it->second.sInfo.c_str());
    SimCopyText(szLevel, ulLevelSize, it->second.sLevel.c_str());
    SimCopyText(szModule, ulModuleSize, it->second.sModule.c_str());
  }
  return 0;
}

// Null becomes an empty text. The cut leaves room for a terminator, so a text of exactly
// CORSIM_STATUS_TEXT_SIZE bytes loses its last one.
std::string CutText(const char *szText) {
  std::string sText = szText != nullptr ? szText : "";
  if (sText.size() >= CORSIM_STATUS_TEXT_SIZE) sText.resize(CORSIM_STATUS_TEXT_SIZE - 1u);
  return sText;
}

}  // namespace

extern "C" {

// There is nothing to open, but going through SimRunOp lets the call be counted, logged and failed
// on purpose.
CORSTATUS COR_CALL CorManOpen(void) {
  return SimRunOp(SimCall(kSimOpManOpen, {}), [] { return CORSTATUS{0}; });
}

CORSTATUS COR_CALL CorManGetServerCount(uint32_t *pulCount) {
  return SimRunOp(SimCall(kSimOpManGetServerCount, {}), [&] {
    if (pulCount == nullptr) return CORSIM_STATUS_INVALID_ARGUMENT;
    tSimState &tState = SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    // The system server comes before the cameras.
    *pulCount = static_cast<uint32_t>(tState.vCameras.size()) + 1u;
    // The lambda's return type is deduced, so both returns need the same type; a plain 0 would be
    // an int and not compile.
    return CORSTATUS{0};
  });
}

CORSTATUS COR_CALL CorManGetServerByIndex(int32_t iIndex, char *szName, CORHANDLE *phServer) {
  // The cast is needed because a braced list allows no narrowing; an index of -1 appears in the
  // log as 4294967295.
  tSimCallInfo tInfo = SimCall(kSimOpManGetServerByIndex, {static_cast<uint32_t>(iIndex)});
  tInfo.phOut = phServer;
  return SimRunOp(tInfo, [&] { return GetServerByIndex(iIndex, szName, phServer); });
}

CORSTATUS COR_CALL CorManGetServerByName(const char *szName, CORHANDLE *phServer) {
  tSimCallInfo tInfo = SimCall(kSimOpManGetServerByName, {});
  tInfo.szName = szName;
  tInfo.phOut = phServer;
  return SimRunOp(tInfo, [&] { return GetServerByName(szName, phServer); });
}

// Random failures spare this operation, but CorSimFailNth and CorSimFailAlways can still make it
// fail.
CORSTATUS COR_CALL CorManGetStatusTextEx(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo,
                                         uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize, char *szModule,
                                         uint32_t ulModuleSize) {
  const tSimCallInfo tInfo =
      SimCall(kSimOpManGetStatusTextEx, {ulStatus, ulIdSize, ulInfoSize, ulLevelSize, ulModuleSize});
  return SimRunOp(tInfo, [&] {
    return GetStatusText(ulStatus, szId, ulIdSize, szInfo, ulInfoSize, szLevel, ulLevelSize, szModule, ulModuleSize);
  });
}

// A control of the simulator, not a simulated operation: it bypasses SimRunOp, so it is not
// counted or logged and needs its own catch to keep exceptions from crossing the C interface.
CORSTATUS CorSimSetStatusText(CORSTATUS ulStatus, const char *szId, const char *szInfo, const char *szLevel,
                              const char *szModule) {
  try {
    // The texts are built before the lock is taken, so copying them does not hold up other calls.
    tSimStatusText tText{CutText(szId), CutText(szInfo), CutText(szLevel), CutText(szModule)};
    tSimState &tState = SimState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    // Replaces an earlier entry for the same status as a whole.
    tState.mapStatusTexts[ulStatus] = std::move(tText);
    return CORSTATUS{0};
  } catch (...) {
    return kSimStatusException;
  }
}

}  // extern "C"
