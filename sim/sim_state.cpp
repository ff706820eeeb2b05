/* The simulator's shared state and its handle registry. */
#include "sim_state.h"

#include "sim_config.h"

#include <string.h>

namespace {

// A handle is its kind in the top bits and a serial number below them.
constexpr int kiKindShift = 28;
constexpr uint32_t kulSerialMask = (1u << kiKindShift) - 1u;
// Seed of the generator that draws the frame jitter.
constexpr uint64_t kullJitterSeed = 0x2545F4914F6CDD1Dull;

tSimState *CreateState() {
  tSimState *ptState = new tSimState();
  SimResetSettings(*ptState);
  // A host that never calls a control gets cameras that deliver frames.
  SimApplyStartupConfig(*ptState);
  return ptState;
}

bool HandleInUse(const tSimState &tState, CORHANDLE hObject) {
  return tState.mapDevices.count(hObject) != 0 || tState.mapBuffers.count(hObject) != 0 ||
         tState.mapFeatures.count(hObject) != 0 || tState.mapXfers.count(hObject) != 0;
}

}  // namespace

tSimState &SimState() {
  // Deliberately never destroyed: worker threads may still wait on its
  // condition variables while the process exits, and static destructors of
  // a library run in no order the rest of the process can rely on.
  static tSimState *ptState = CreateState();
  return *ptState;
}

void SimResetSettings(tSimState &tState) {
  tState.ulMode = CORSIM_MODE_MANUAL;
  tState.ulOneFrameDelayUs = CORSIM_DEFAULT_ONE_FRAME_DELAY_US;
  tState.ulIntervalUs = CORSIM_INTERVAL_FROM_FRAME_RATE;
  tState.ulJitterUs = 0;
  tState.ullJitterRandom = kullJitterSeed;
  tState.bFill = true;
  tState.mapStatusTexts.clear();
}

CORHANDLE SimNewHandle(tSimState &tState, eSimKind eKind) {
  // Serial numbers are not reused while the count lasts, so a freed handle
  // stays invalid; after it wraps, handles still open are skipped.
  for (;;) {
    tState.ulNextSerial = (tState.ulNextSerial + 1u) & kulSerialMask;
    if (tState.ulNextSerial == 0) continue;
    const CORHANDLE hObject = (static_cast<uint32_t>(eKind) << kiKindShift) | tState.ulNextSerial;
    if (!HandleInUse(tState, hObject)) return hObject;
  }
}

CORHANDLE SimServerHandle(uint32_t ulIndex) {
  return (static_cast<uint32_t>(kSimKindServer) << kiKindShift) | ulIndex;
}

int32_t SimServerIndex(const tSimState &tState, CORHANDLE hServer) {
  if ((hServer >> kiKindShift) != kSimKindServer) return -1;
  const uint32_t ulIndex = hServer & kulSerialMask;
  if (ulIndex > tState.vCameras.size()) return -1;
  return static_cast<int32_t>(ulIndex);
}

void SimCopyText(char *szDest, uint32_t ulSize, const char *szSource) {
  if (szDest == nullptr || ulSize == 0) return;
  uint32_t ulLength = 0;
  while (ulLength + 1u < ulSize && szSource[ulLength] != '\0') ++ulLength;
  memcpy(szDest, szSource, ulLength);
  szDest[ulLength] = '\0';
}

bool SimTextFits(const char *szText, uint32_t ulSize) { return memchr(szText, '\0', ulSize) != nullptr; }
