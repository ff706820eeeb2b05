/* What the transfer operations, the delivery thread and the camera's
 * acquisition commands share. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_XFER_H
#define FENNICK_BACKENDS_ARAVIS_ARV_XFER_H

#include <stdint.h>

#include <memory>

#include "arv_state.h"
#include "corapi.h"

/* The delivery loop of one connected transfer, run on a thread of its own
 * until the transfer is disconnected or freed. */
void ArvDeliveryMain(std::shared_ptr<tArvXfer> spXfer);

/* Aravis's stream callback, on Aravis's stream thread; the user data is
 * the transfer. */
void ArvStreamEvent(void *pUserData, ArvStreamCallbackType eType, ArvBuffer *ptBuffer);

/* True when the calling thread is that transfer's delivery thread. */
bool ArvOnDeliveryThreadOf(const tArvXfer &tXfer);

/* Before a stream goes: when the frame buffer holds a frame of that
 * stream, its image is copied into the frame buffer's own memory, where
 * reads find it from then on, and its buffer is given back to the stream.
 * A frame held from another stream stays. */
void ArvTakeBackHeldFrame(tArvBuffer &tFrame, ArvStream *ptStream);

/* Tells the camera to acquire for start ullStart of the transfer, stopping
 * whatever it acquired before.  The caller holds the camera's mtxIo. */
CORSTATUS ArvStartCamera(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart);

/* Readies the camera for a new start: stops an acquisition still running
 * and puts it in continuous mode.  The caller holds the camera's mtxIo. */
CORSTATUS ArvPrepareCamera(tArvCamera &tCamera);

/* True when a new start of a finite number of frames on tXfer may re-arm
 * the acquisition already running for that transfer instead of starting
 * the camera: the camera is in trigger mode and acquires for tXfer, whose
 * earlier start has all its frames (the caller checked that it is not
 * running).  The caller holds mtxIo. */
bool ArvCanRearm(const tArvCamera &tCamera, const tArvXfer &tXfer);

/* Hands the running acquisition over to start ullStart of the transfer it
 * runs for.  The caller holds mtxIo and checked ArvCanRearm. */
void ArvRearmCamera(tArvCamera &tCamera, uint64_t ullStart);

/* After start ullStart of tXfer has ended, by its last frame or (with
 * ullStart 0, any start) by a stop of the transfer: in trigger mode the
 * acquisition is left running for the next triggered start; otherwise the
 * camera stops, unless a newer start has taken it over meanwhile.  The
 * caller holds mtxIo. */
CORSTATUS ArvAfterStartEnds(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart);

/* Stops an acquisition left running in trigger mode after its start had
 * its frames; one that a running start waits on is left alone.  The caller
 * holds mtxIo. */
CORSTATUS ArvStopLeftRunning(tArvCamera &tCamera);

/* Stops the camera's acquisition if it runs for that transfer (and, with
 * ullStart non-zero, for that start of it).  The caller holds mtxIo. */
CORSTATUS ArvStopCameraFor(tArvCamera &tCamera, const tArvXfer &tXfer, uint64_t ullStart);

/* Ends a transfer's stream after its delivery thread has ended: stops the
 * camera if it still acquires for the transfer, takes back the frame the
 * frame buffer holds from the stream, then destroys the stream, which ends
 * Aravis's stream thread and frees the buffers still queued. */
void ArvCloseStream(tArvXfer &tXfer, ArvStream *ptStream);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_XFER_H */
