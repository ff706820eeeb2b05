/* The camera-library operations the simulator implements, as numbers: they
 * index the fault table, the names of the log and the per-thread counts. */
#ifndef FENNICK_SIM_OPS_H
#define FENNICK_SIM_OPS_H

#include <stdint.h>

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

#endif /* FENNICK_SIM_OPS_H */
