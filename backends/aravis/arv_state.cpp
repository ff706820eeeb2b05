/* The backend's state: the one instance, handles, lookups and the small
 * helpers every operation uses. */
#include "arv_state.h"

#include <string.h>

namespace {

constexpr uint64_t kullNsPerUs = 1000u;
// A stamp within this distance of the wall clock's now is a wall-clock
// stamp; the monotonic clock counts from boot and is decades away from it.
constexpr uint64_t kullWallClockWindowNs = 24ull * 3600ull * 1000000000ull;

}  // namespace

tArvCamera::~tArvCamera() {
  // The last device handle or transfer of the camera is gone: closing the
  // connection also gives up the camera's control channel.
  if (ptCamera != nullptr) g_object_unref(ptCamera);
}

tArvBuffer::~tArvBuffer() {
  // Every stream takes its buffer back before it closes, so a frame is
  // still held here only if its stream was never closed; the buffer is
  // then the frame buffer's alone.
  if (ptHeld != nullptr) g_object_unref(ptHeld);
}

tArvState &ArvState() {
  // Never destroyed: transfers' threads may still look at it while the
  // process exits.
  static tArvState *s_ptState = new tArvState();
  return *s_ptState;
}

const tArvServer *ArvFindServer(const tArvState &tState, CORHANDLE hServer) {
  for (const tArvServer &tServer : tState.vServers) {
    if (tServer.hServer == hServer) return &tServer;
  }
  return nullptr;
}

bool ArvIsServer(const tArvState &tState, CORHANDLE hServer) {
  if (hServer == 0) return false;
  if (hServer == tState.hSystemServer) return true;
  for (const auto &[sDeviceId, hKnown] : tState.mapServerHandles) {
    if (hKnown == hServer) return true;
  }
  return false;
}

void ArvCopyText(char *szDest, uint32_t ulSize, const char *szText) {
  if (szDest == nullptr || ulSize == 0) return;
  const size_t ulLength = szText != nullptr ? strnlen(szText, ulSize - 1u) : 0;
  if (ulLength != 0) memcpy(szDest, szText, ulLength);
  szDest[ulLength] = '\0';
}

tArvHostTime ArvHostTimeNow() {
  tArvHostTime tTime;
  tTime.ullRealNs = static_cast<uint64_t>(g_get_real_time()) * kullNsPerUs;
  tTime.ullMonotonicNs = static_cast<uint64_t>(g_get_monotonic_time()) * kullNsPerUs;
  return tTime;
}

bool ArvStampedBefore(uint64_t ullStampNs, const tArvHostTime &tTime) {
  if (ullStampNs == 0) return false;
  const uint64_t ullDistance =
      ullStampNs > tTime.ullRealNs ? ullStampNs - tTime.ullRealNs : tTime.ullRealNs - ullStampNs;
  const uint64_t ullStart = ullDistance < kullWallClockWindowNs ? tTime.ullRealNs : tTime.ullMonotonicNs;
  return ullStampNs < ullStart;
}
