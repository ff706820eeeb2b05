/* The simulator's shared state and its server handles. */
#include "sim_state.h"

#include "sim_config.h"

#include <string.h>

namespace {

// Seed of the generator that draws the frame jitter.
constexpr uint64_t kullJitterSeed = 0x2545F4914F6CDD1Dull;

tSimState *CreateState() {
  tSimState *ptState = new tSimState();
  SimResetSettings(*ptState);
  // A host that never calls a control gets cameras that deliver frames.
  SimApplyStartupConfig(*ptState);
  return ptState;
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
  // The site's behaviour stays for the whole run (sim_behaviour.h).
  tState.tBehaviour = tState.tSiteBehaviour;
}

CORHANDLE SimServerHandle(uint32_t ulIndex) { return CamLibMakeHandle(kSimKindServer, ulIndex); }

int32_t SimServerIndex(const tSimState &tState, CORHANDLE hServer) {
  if (CamLibHandleKind(hServer) != kSimKindServer) return -1;
  const uint32_t ulIndex = CamLibHandleSerial(hServer);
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
