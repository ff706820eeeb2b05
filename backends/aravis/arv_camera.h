/* Connections to cameras: one per camera, opened by the first device handle
 * and shared by every later one and by the camera's transfers. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_CAMERA_H
#define FENNICK_BACKENDS_ARAVIS_ARV_CAMERA_H

#include <memory>

#include "arv_state.h"
#include "corapi.h"

/* The connection to the camera of a server, opened when there is none yet.
 * With bNeedControl, the connection must also hold the camera's control
 * channel, without which GigE Vision cameras refuse writes and streams;
 * when another application holds it, the status says so. */
CORSTATUS ArvConnectCamera(CORHANDLE hServer, bool bNeedControl, std::shared_ptr<tArvCamera> *pspCamera);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_CAMERA_H */
