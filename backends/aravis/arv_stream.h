/* A transfer's Aravis stream: made with the stream settings of the
 * environment, read back, and its statistics. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_STREAM_H
#define FENNICK_BACKENDS_ARAVIS_ARV_STREAM_H

#include <arv.h>
#include <stdint.h>

#include "arv_state.h"
#include "corapi.h"
#include "corarv.h"

/* Gives the camera its packet size and inter-packet delay, makes the
 * transfer's stream with its socket buffer, time-outs and resend policy,
 * and fills its pool of buffers.  iPacketResend is -1 for the
 * environment's setting, else 0 or 1.  The caller holds the camera's
 * mtxIo. */
CORSTATUS ArvOpenStream(tArvCamera &tCamera, tArvXfer &tXfer, int32_t iPacketResend, ArvStream **pptStream);

/* The settings a stream and its camera have now.  The caller holds the
 * camera's mtxIo. */
void ArvReadStreamSettings(tArvCamera &tCamera, ArvStream *ptStream, CorArvStreamSettings *ptSettings);

/* What Aravis counted on a stream since it was made. */
void ArvReadStreamStatistics(ArvStream *ptStream, CorArvStreamStatistics *ptStatistics);

/* The trace line of a stream about to close: Aravis's statistics beside
 * the transfer's own counts. */
void ArvTraceStreamEnd(const tArvXfer &tXfer, ArvStream *ptStream);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_STREAM_H */
