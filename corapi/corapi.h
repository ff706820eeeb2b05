/* Our own declarations of the camera library's operations (CorAPI): the
 * contract between the library and whatever stands behind CorAPI.dll.
 *
 * Every operation returns a 32-bit status, 0 for success.  Handles are opaque
 * 32-bit values.  The argument lists are the ones the library relies on; the
 * camera simulator in sim/ and any other implementation export exactly these
 * names with C linkage in the COR_CALL convention, so either can be put in
 * place of the other at load time.  The library's sources list the
 * operations once, in corapi_ops.h beside this header, and check these
 * declarations against that table.
 *
 * This header depends on nothing of ours.  It is, beside fennick_callconv.h,
 * the one header outside platform/ that knows which system it is built for:
 * it defines the camera library's calling convention and export mark, so a
 * vendor header that says otherwise changes a line here.
 */
#ifndef FENNICK_CORAPI_H
#define FENNICK_CORAPI_H

#include <stdint.h>

/* The library's own sources call the operations traced: they include
 * corapi_trace.h, which includes this header.  One that includes this header
 * alone would make calls the trace never sees, so it does not compile. */
#if defined(FENNICK_LIBRARY_SOURCE) && !defined(FENNICK_CORAPI_TRACE_H)
#  error "the library's sources include corapi_trace.h, not corapi.h"
#endif

/* COR_CALL is the convention of the operations and of the transfer callback
 * the camera library calls: stdcall on 32-bit Windows.  CORAPI_DECL marks
 * the operations as exported while an implementation of them is built
 * (CORAPI_BUILDING) and as plain declarations everywhere else. */
#if defined(_WIN32)
#  if defined(_M_IX86) || defined(__i386__)
#    define COR_CALL __stdcall
#  else
#    define COR_CALL
#  endif
#  define CORAPI_EXPORT_MARK __declspec(dllexport)
#else
#  define COR_CALL
#  define CORAPI_EXPORT_MARK __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t CORSTATUS; /* 0: success */
typedef uint32_t CORHANDLE; /* opaque; 0 is never a valid handle */

/* Transfer callback: context, event type, event count. */
typedef uint32_t(COR_CALL *CORCALLBACK)(void *pContext, uint32_t ulEventType, uint32_t ulEventCount);

#define COR_SERVER_NAME_SIZE 64u       /* bytes of a server name buffer */
#define COR_XFER_EVENT_END_OF_FRAME 0x800000u
#define COR_XFER_PRM_CYCLE_MODE 0xC0004u /* transfer parameter set by set-up */
#define COR_XFER_CYCLE_MODE_VALUE 2u
#define COR_XFER_COUNT_CONTINUOUS 0xFFFFFFFFu
#define COR_BUFFER_TYPE_CONTIGUOUS 32u
#define COR_STATUS_TIMEOUT_BYTE 0x62u  /* lowest byte of a wait's time-out status */

/* Pixel formats a camera reports as "SaperaBufferFormat" and CorBufferNew
 * accepts: the simulator's and the Aravis backend's codes. */
#define CORSIM_FORMAT_MONO8 0x00010001u  /* 1 byte per pixel */
#define CORSIM_FORMAT_MONO16 0x00010002u /* 2 bytes per pixel, little-endian */

#if defined(CORAPI_BUILDING)
#  define CORAPI_DECL CORAPI_EXPORT_MARK
#else
#  define CORAPI_DECL
#endif

CORAPI_DECL CORSTATUS COR_CALL CorManOpen(void);
CORAPI_DECL CORSTATUS COR_CALL CorManGetServerCount(uint32_t *pulCount);
CORAPI_DECL CORSTATUS COR_CALL CorManGetServerByIndex(int32_t iIndex, char szName[64], CORHANDLE *phServer);
CORAPI_DECL CORSTATUS COR_CALL CorManGetServerByName(const char *szName, CORHANDLE *phServer);
CORAPI_DECL CORSTATUS COR_CALL CorManGetStatusTextEx(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo,
                                                     uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize,
                                                     char *szModule, uint32_t ulModuleSize);

CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceGetHandleReadOnly(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice);
CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceGetHandle(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice);
CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceRelease(CORHANDLE hDevice);
CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceLoadFeatures(CORHANDLE hDevice, const char *szFile);
CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceGetFeatureValueByName(CORHANDLE hDevice, const char *szName, void *pValue,
                                                                 uint32_t ulSize);
CORAPI_DECL CORSTATUS COR_CALL CorAcqDeviceSetFeatureValueByName(CORHANDLE hDevice, const char *szName,
                                                                 const void *pValue, uint32_t ulSize);

CORAPI_DECL CORSTATUS COR_CALL CorFeatureNew(CORHANDLE hServer, CORHANDLE *phFeature);
CORAPI_DECL CORSTATUS COR_CALL CorFeatureFree(CORHANDLE hFeature);

CORAPI_DECL CORSTATUS COR_CALL CorBufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat,
                                            uint32_t ulType, CORHANDLE *phBuffer);
CORAPI_DECL CORSTATUS COR_CALL CorBufferFree(CORHANDLE hBuffer);
CORAPI_DECL CORSTATUS COR_CALL CorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                                             uint32_t ulSize);
CORAPI_DECL CORSTATUS COR_CALL CorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2,
                                                 uint32_t ulY2, uint32_t *pulCount, void *pDest, uint32_t ulSize);

CORAPI_DECL CORSTATUS COR_CALL CorXferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer,
                                          const void *pReserved, CORHANDLE *phXfer);
CORAPI_DECL CORSTATUS COR_CALL CorXferRegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback,
                                                       void *pContext);
CORAPI_DECL CORSTATUS COR_CALL CorXferSetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue);
CORAPI_DECL CORSTATUS COR_CALL CorXferConnect(CORHANDLE hXfer);
CORAPI_DECL CORSTATUS COR_CALL CorXferDisconnect(CORHANDLE hXfer);
CORAPI_DECL CORSTATUS COR_CALL CorXferFree(CORHANDLE hXfer);
CORAPI_DECL CORSTATUS COR_CALL CorXferStop(CORHANDLE hXfer);
CORAPI_DECL CORSTATUS COR_CALL CorXferStart(CORHANDLE hXfer, uint32_t ulCount);
CORAPI_DECL CORSTATUS COR_CALL CorXferWait(CORHANDLE hXfer, uint32_t ulTimeoutMs);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_CORAPI_H */
