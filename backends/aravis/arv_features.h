/* Feature writes: the library's feature names and units mapped onto the
 * GenICam standard features a GigE Vision camera has. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_FEATURES_H
#define FENNICK_BACKENDS_ARAVIS_ARV_FEATURES_H

#include <stdint.h>

#include "arv_state.h"
#include "corapi.h"

/* Writes feature szName (one of the names CorAcqDeviceSetFeatureValueByName
 * takes) with the 32-bit value lValue to the camera.  The caller holds the
 * camera's mtxIo. */
CORSTATUS ArvWriteFeature(tArvCamera &tCamera, const char *szName, int32_t lValue);

/* Carries out a switch out of trigger mode that waits (TriggerEnable 0
 * while the acquisition was left running): stops the acquisition, then
 * writes TriggerMode Off.  Nothing when none waits.  Called before a start,
 * a configuration load and the end of a stream.  The caller holds the
 * camera's mtxIo. */
CORSTATUS ArvSettleTriggerMode(tArvCamera &tCamera);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_FEATURES_H */
