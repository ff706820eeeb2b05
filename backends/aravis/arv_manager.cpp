/* The server manager: discovery of GigE Vision cameras through Aravis and
 * the servers that stand for them.  Server 0 is the system server, on
 * which frame buffers are made; servers 1.. are the cameras, in the order
 * Aravis discovered them, each named by its Aravis device id. */
#include <string.h>

#include "arv_state.h"
#include "arv_status.h"
#include "arv_trace.h"
#include "corapi.h"

namespace {

constexpr char kszGigEVisionInterface[] = "GigEVision";
constexpr char kszGigEVisionProtocol[] = "GigEVision";

/* Aravis also looks for USB3 Vision cameras and, when asked, its in-process
 * fake camera; the servers are GigE Vision cameras only. */
void KeepGigEVisionOnly() {
  const unsigned int uiInterfaces = arv_get_n_interfaces();
  for (unsigned int i = 0; i < uiInterfaces; ++i) {
    const char *szInterface = arv_get_interface_id(i);
    if (szInterface != nullptr && strcmp(szInterface, kszGigEVisionInterface) != 0) arv_disable_interface(szInterface);
  }
}

const char *TextOrEmpty(const char *szText) { return szText != nullptr ? szText : ""; }

/* Asks the network for cameras and rebuilds the server list.  A camera
 * seen before keeps its server handle. */
CORSTATUS Discover() {
  tArvState &tState = ArvState();
  // Discovery and opening a connection both go through Aravis's interface
  // lists, which are not safe to use from two threads at once.
  std::lock_guard<std::mutex> lkConnect(tState.mtxConnect);
  {
    std::lock_guard<std::mutex> lk(tState.mtx);
    if (!tState.bOpened) KeepGigEVisionOnly();
  }
  arv_update_device_list();

  std::vector<tArvServer> vFound;
  const unsigned int uiDevices = arv_get_n_devices();
  for (unsigned int i = 0; i < uiDevices; ++i) {
    if (strcmp(TextOrEmpty(arv_get_device_protocol(i)), kszGigEVisionProtocol) != 0) continue;
    const char *szDeviceId = arv_get_device_id(i);
    if (szDeviceId == nullptr || *szDeviceId == '\0') continue;
    tArvServer tServer;
    tServer.sDeviceId = szDeviceId;
    tServer.sPhysicalId = TextOrEmpty(arv_get_device_physical_id(i));
    ArvTrace("discovery: %s at %s, MAC %s, serial %s", szDeviceId, TextOrEmpty(arv_get_device_address(i)),
              tServer.sPhysicalId.c_str(), TextOrEmpty(arv_get_device_serial_nbr(i)));
    vFound.push_back(std::move(tServer));
  }
  ArvTrace("discovery: %zu GigE Vision camera(s)", vFound.size());

  std::lock_guard<std::mutex> lk(tState.mtx);
  if (tState.hSystemServer == 0) tState.hSystemServer = CamLibNewHandle(tState, kArvKindServer);
  for (tArvServer &tServer : vFound) {
    const auto it = tState.mapServerHandles.find(tServer.sDeviceId);
    if (it != tState.mapServerHandles.end()) {
      tServer.hServer = it->second;
    } else {
      tServer.hServer = CamLibNewHandle(tState, kArvKindServer);
      tState.mapServerHandles[tServer.sDeviceId] = tServer.hServer;
    }
  }
  tState.vServers = std::move(vFound);
  tState.bOpened = true;
  return 0;
}

/* Manager calls made before CorManOpen discover first. */
CORSTATUS EnsureOpened() {
  {
    tArvState &tState = ArvState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    if (tState.bOpened) return 0;
  }
  return Discover();
}

}  // namespace

extern "C" {

CORSTATUS COR_CALL CorManOpen(void) { return Discover(); }

CORSTATUS COR_CALL CorManGetServerCount(uint32_t *pulCount) {
  if (pulCount == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorManGetServerCount: no count address");
  const CORSTATUS ulStatus = EnsureOpened();
  if (ulStatus != 0) return ulStatus;
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  *pulCount = static_cast<uint32_t>(tState.vServers.size()) + 1u;
  return 0;
}

CORSTATUS COR_CALL CorManGetServerByIndex(int32_t iIndex, char szName[COR_SERVER_NAME_SIZE], CORHANDLE *phServer) {
  if (szName == nullptr || phServer == nullptr) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorManGetServerByIndex: no name buffer or handle address");
  }
  const CORSTATUS ulStatus = EnsureOpened();
  if (ulStatus != 0) return ulStatus;
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (iIndex < 0 || static_cast<size_t>(iIndex) > tState.vServers.size()) {
    return ArvFail(CORARV_KIND_OUT_OF_RANGE, "CorManGetServerByIndex: no server %d (there are %zu)", iIndex,
                    tState.vServers.size() + 1u);
  }
  if (iIndex == 0) {
    ArvCopyText(szName, COR_SERVER_NAME_SIZE, kszArvSystemServerName);
    *phServer = tState.hSystemServer;
    return 0;
  }
  const tArvServer &tServer = tState.vServers[static_cast<size_t>(iIndex) - 1u];
  ArvCopyText(szName, COR_SERVER_NAME_SIZE, tServer.sDeviceId.c_str());
  *phServer = tServer.hServer;
  return 0;
}

CORSTATUS COR_CALL CorManGetServerByName(const char *szName, CORHANDLE *phServer) {
  if (szName == nullptr || phServer == nullptr) {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorManGetServerByName: no name or handle address");
  }
  const CORSTATUS ulStatus = EnsureOpened();
  if (ulStatus != 0) return ulStatus;
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  if (strcmp(szName, kszArvSystemServerName) == 0) {
    *phServer = tState.hSystemServer;
    return 0;
  }
  // Names as CorManGetServerByIndex gives them: device ids cut to the
  // name buffer's size.
  for (const tArvServer &tServer : tState.vServers) {
    if (strncmp(tServer.sDeviceId.c_str(), szName, COR_SERVER_NAME_SIZE - 1u) == 0) {
      *phServer = tServer.hServer;
      return 0;
    }
  }
  return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorManGetServerByName: no camera named \"%.64s\"", szName);
}

}  // extern "C"
