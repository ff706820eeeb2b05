/* What the Aravis implementation of the camera-library operations offers
 * beside them: the form of its statuses, counts of what a transfer saw, and
 * its stream settings and statistics.  Hosts that only swap this library in for another
 * never need this header; tests, benchmarks and tools use it.
 */
#ifndef FENNICK_BACKENDS_ARAVIS_CORARV_H
#define FENNICK_BACKENDS_ARAVIS_CORARV_H

#include <stdint.h>

#include "corapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Statuses: CORARV_STATUS_TAG in the top byte, a text record number in the
 * next 16 bits, the kind in the lowest byte.  CorManGetStatusTextEx gives
 * each status's own text while the last CORARV_STATUS_TEXTS_KEPT failures
 * are kept; an older one gets the text of its kind. */
#define CORARV_STATUS_TAG 0xA7000000u
#define CORARV_STATUS_TAG_MASK 0xFF000000u
#define CORARV_STATUS_KIND_MASK 0x000000FFu
#define CORARV_STATUS_RECORD_SHIFT 8u
#define CORARV_STATUS_RECORD_MASK 0xFFFFu
#define CORARV_STATUS_TEXTS_KEPT 1024u
#define CORARV_STATUS_TEXT_SIZE 256u

#define CORARV_KIND_INVALID_HANDLE 0x10u   /* 0, freed, or a handle of another kind */
#define CORARV_KIND_INVALID_ARGUMENT 0x11u /* null pointer, unknown name, a value with no meaning */
#define CORARV_KIND_OUT_OF_RANGE 0x12u     /* index, offset or coordinate outside the object */
#define CORARV_KIND_UNKNOWN_FEATURE 0x13u  /* a feature the camera does not have */
#define CORARV_KIND_WRONG_SIZE 0x14u       /* a value size the feature or buffer does not fit */
#define CORARV_KIND_DEVICE_OPEN 0x15u      /* another application controls the camera */
#define CORARV_KIND_NOT_CONNECTED 0x16u    /* a transfer started before CorXferConnect */
#define CORARV_KIND_TRANSFER_BUSY 0x17u    /* start or disconnect of a running transfer */
#define CORARV_KIND_CAMERA 0x18u           /* Aravis or the camera refused or failed */
#define CORARV_KIND_UNSUPPORTED_FORMAT 0x19u /* a pixel format without a frame-buffer format */
#define CORARV_KIND_RESOURCES 0x1Au        /* memory or a thread could not be had */
#define CORARV_KIND_TIMEOUT COR_STATUS_TIMEOUT_BYTE /* CorXferWait ran out */

/* Frame-buffer formats, "SaperaBufferFormat": the codes the camera
 * simulator uses, so a host sees the same values from either library. */
#define CORARV_FORMAT_MONO8 0x00010001u  /* Mono8, and 8-bit Bayer as its raw mosaic */
#define CORARV_FORMAT_MONO16 0x00010002u /* 10- to 16-bit monochrome and Bayer, packed ones unpacked: two bytes, little-endian */

/* ---------------------------------------------------------------------------
 * What a transfer has seen since it was made. */
typedef struct CorArvXferCounts {
  uint64_t ullDelivered;  /* complete frames put in the frame buffer and called back */
  uint64_t ullIncomplete; /* frames Aravis did not complete: missing packets, time-outs */
  uint64_t ullDiscarded;  /* complete frames that came while no start asked for one */
  uint64_t ullRejected;   /* complete frames whose pixel format does not fit the frame buffer */
  uint64_t ullAcquisitionStarts; /* AcquisitionStart commands sent to the transfer's camera on this connection */
  uint64_t ullAcquisitionStops;  /* AcquisitionStop commands sent to it */
} CorArvXferCounts;

/* Copies the counts of an open transfer; CORARV_KIND_INVALID_HANDLE or
 * CORARV_KIND_INVALID_ARGUMENT statuses otherwise. */
CORAPI_DECL CORSTATUS COR_CALL CorArvGetXferCounts(CORHANDLE hXfer, CorArvXferCounts *ptCounts);

/* Reads the 32-bit register at ulAddress of the camera of an open transfer
 * through the library's own connection to it, as the camera has it: for
 * tests, the simulated camera's own state (its acquisition register says
 * whether it acquires).  CORARV_KIND_INVALID_HANDLE,
 * CORARV_KIND_INVALID_ARGUMENT or the camera's refusal otherwise. */
CORAPI_DECL CORSTATUS COR_CALL CorArvReadCameraRegister(CORHANDLE hXfer, uint32_t ulAddress, uint32_t *pulValue);

/* Objects still open, for checking that a host released everything. */
typedef struct CorArvOpenCounts {
  uint32_t ulDevices;     /* read-only and full device handles not yet released */
  uint32_t ulBuffers;
  uint32_t ulTransfers;
  uint32_t ulFeatures;    /* CorFeatureNew objects not yet freed */
  uint32_t ulConnections; /* cameras this library still has a connection to */
} CorArvOpenCounts;

/* Copies the counts; CORARV_KIND_INVALID_ARGUMENT for null. */
CORAPI_DECL CORSTATUS COR_CALL CorArvGetOpenCounts(CorArvOpenCounts *ptCounts);

/* Whether Aravis asks the camera again for packets that went missing, for
 * transfers connected from now on, over FENNICK_ARAVIS_PACKET_RESEND (on
 * by default); tests switch it off to see incomplete frames on a lossy
 * link. */
CORAPI_DECL void COR_CALL CorArvSetPacketResend(int32_t bOn);

/* ---------------------------------------------------------------------------
 * What a connected transfer's stream and camera were given, read back from
 * Aravis's stream object and the camera. */
typedef struct CorArvStreamSettings {
  int32_t bSocketBufferAuto;   /* 1: the socket buffer follows the payload size */
  int32_t lSocketBufferBytes;  /* the fixed size, or the cap of the automatic one (0: none) */
  uint32_t ulPacketTimeoutUs;  /* before a resend is asked again */
  uint32_t ulFrameRetentionUs; /* how long an unfinished frame is kept */
  int32_t bPacketResend;
  uint32_t ulPacketSize;       /* the camera's stream packet size, in bytes */
  int64_t llPacketDelayNs;     /* the camera's inter-packet delay; -1 when it has none */
} CorArvStreamSettings;

/* Copies the settings of a connected transfer; CORARV_KIND_INVALID_HANDLE,
 * CORARV_KIND_NOT_CONNECTED or CORARV_KIND_INVALID_ARGUMENT otherwise. */
CORAPI_DECL CORSTATUS COR_CALL CorArvGetStreamSettings(CORHANDLE hXfer, CorArvStreamSettings *ptSettings);

/* What Aravis counted on a connected transfer's stream since it was made. */
typedef struct CorArvStreamStatistics {
  uint64_t ullCompleted;      /* frames Aravis completed */
  uint64_t ullFailures;       /* frames Aravis gave up on */
  uint64_t ullUnderruns;      /* frames lost because no buffer was free */
  uint64_t ullResentPackets;  /* packets the camera sent again when asked */
  uint64_t ullMissingPackets; /* packets that never came */
} CorArvStreamStatistics;

/* Copies the statistics of a connected transfer's stream, with the same
 * statuses as CorArvGetStreamSettings. */
CORAPI_DECL CORSTATUS COR_CALL CorArvGetStreamStatistics(CORHANDLE hXfer, CorArvStreamStatistics *ptStatistics);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_BACKENDS_ARAVIS_CORARV_H */
