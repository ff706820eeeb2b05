/* The traced camera-library calls of the library's own code.
 *
 * Each operation of corapi.h has a twin here, TraceCor..., that makes the
 * same call, returns what it returned and writes one "call" line of the
 * trace (core/trace.h).  For the library's sources (FENNICK_LIBRARY_SOURCE)
 * corapi.h ends by including this header, whose macros turn every call of
 * an operation into: the operation itself while the trace is off (one
 * well-predicted branch), the twin while it is on.  So the call sites keep
 * the operations' names, and no call of the library escapes the trace.
 * Programs around the library (tests, the simulator) see the operations
 * alone; so does corapi_trace.cpp itself (FENNICK_CORAPI_UNTRACED), whose
 * twins call the operations. */
#ifndef FENNICK_SDK_CORAPI_TRACE_H
#define FENNICK_SDK_CORAPI_TRACE_H

#include "corapi.h"
#include "trace.h"

CORSTATUS TraceCorManOpen(void);
CORSTATUS TraceCorManGetServerCount(uint32_t *pulCount);
CORSTATUS TraceCorManGetServerByIndex(int32_t iIndex, char szName[64], CORHANDLE *phServer);
CORSTATUS TraceCorManGetServerByName(const char *szName, CORHANDLE *phServer);
CORSTATUS TraceCorManGetStatusTextEx(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo,
                                     uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize, char *szModule,
                                     uint32_t ulModuleSize);
CORSTATUS TraceCorAcqDeviceGetHandleReadOnly(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice);
CORSTATUS TraceCorAcqDeviceGetHandle(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice);
CORSTATUS TraceCorAcqDeviceRelease(CORHANDLE hDevice);
CORSTATUS TraceCorAcqDeviceLoadFeatures(CORHANDLE hDevice, const char *szFile);
CORSTATUS TraceCorAcqDeviceGetFeatureValueByName(CORHANDLE hDevice, const char *szName, void *pValue, uint32_t ulSize);
CORSTATUS TraceCorAcqDeviceSetFeatureValueByName(CORHANDLE hDevice, const char *szName, const void *pValue,
                                                 uint32_t ulSize);
CORSTATUS TraceCorFeatureNew(CORHANDLE hServer, CORHANDLE *phFeature);
CORSTATUS TraceCorFeatureFree(CORHANDLE hFeature);
CORSTATUS TraceCorBufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType,
                            CORHANDLE *phBuffer);
CORSTATUS TraceCorBufferFree(CORHANDLE hBuffer);
CORSTATUS TraceCorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                             uint32_t ulSize);
CORSTATUS TraceCorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                                 uint32_t *pulCount, void *pDest, uint32_t ulSize);
CORSTATUS TraceCorXferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, const void *pReserved,
                          CORHANDLE *phXfer);
CORSTATUS TraceCorXferRegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback,
                                       void *pContext);
CORSTATUS TraceCorXferSetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue);
CORSTATUS TraceCorXferConnect(CORHANDLE hXfer);
CORSTATUS TraceCorXferDisconnect(CORHANDLE hXfer);
CORSTATUS TraceCorXferFree(CORHANDLE hXfer);
CORSTATUS TraceCorXferStop(CORHANDLE hXfer);
CORSTATUS TraceCorXferStart(CORHANDLE hXfer, uint32_t ulCount);
CORSTATUS TraceCorXferWait(CORHANDLE hXfer, uint32_t ulTimeoutMs);

#ifndef FENNICK_CORAPI_UNTRACED

/* A macro's own name is not expanded again inside it, so the operation in
 * each second branch is the camera library's. */
#define FENNICK_TRACED(op, ...) (TraceOn() ? Trace##op(__VA_ARGS__) : op(__VA_ARGS__))

#define CorManOpen() FENNICK_TRACED(CorManOpen)
#define CorManGetServerCount(...) FENNICK_TRACED(CorManGetServerCount, __VA_ARGS__)
#define CorManGetServerByIndex(...) FENNICK_TRACED(CorManGetServerByIndex, __VA_ARGS__)
#define CorManGetServerByName(...) FENNICK_TRACED(CorManGetServerByName, __VA_ARGS__)
#define CorManGetStatusTextEx(...) FENNICK_TRACED(CorManGetStatusTextEx, __VA_ARGS__)
#define CorAcqDeviceGetHandleReadOnly(...) FENNICK_TRACED(CorAcqDeviceGetHandleReadOnly, __VA_ARGS__)
#define CorAcqDeviceGetHandle(...) FENNICK_TRACED(CorAcqDeviceGetHandle, __VA_ARGS__)
#define CorAcqDeviceRelease(...) FENNICK_TRACED(CorAcqDeviceRelease, __VA_ARGS__)
#define CorAcqDeviceLoadFeatures(...) FENNICK_TRACED(CorAcqDeviceLoadFeatures, __VA_ARGS__)
#define CorAcqDeviceGetFeatureValueByName(...) FENNICK_TRACED(CorAcqDeviceGetFeatureValueByName, __VA_ARGS__)
#define CorAcqDeviceSetFeatureValueByName(...) FENNICK_TRACED(CorAcqDeviceSetFeatureValueByName, __VA_ARGS__)
#define CorFeatureNew(...) FENNICK_TRACED(CorFeatureNew, __VA_ARGS__)
#define CorFeatureFree(...) FENNICK_TRACED(CorFeatureFree, __VA_ARGS__)
#define CorBufferNew(...) FENNICK_TRACED(CorBufferNew, __VA_ARGS__)
#define CorBufferFree(...) FENNICK_TRACED(CorBufferFree, __VA_ARGS__)
#define CorBufferRead(...) FENNICK_TRACED(CorBufferRead, __VA_ARGS__)
#define CorBufferReadLine(...) FENNICK_TRACED(CorBufferReadLine, __VA_ARGS__)
#define CorXferNew(...) FENNICK_TRACED(CorXferNew, __VA_ARGS__)
#define CorXferRegisterCallback(...) FENNICK_TRACED(CorXferRegisterCallback, __VA_ARGS__)
#define CorXferSetPrm(...) FENNICK_TRACED(CorXferSetPrm, __VA_ARGS__)
#define CorXferConnect(...) FENNICK_TRACED(CorXferConnect, __VA_ARGS__)
#define CorXferDisconnect(...) FENNICK_TRACED(CorXferDisconnect, __VA_ARGS__)
#define CorXferFree(...) FENNICK_TRACED(CorXferFree, __VA_ARGS__)
#define CorXferStop(...) FENNICK_TRACED(CorXferStop, __VA_ARGS__)
#define CorXferStart(...) FENNICK_TRACED(CorXferStart, __VA_ARGS__)
#define CorXferWait(...) FENNICK_TRACED(CorXferWait, __VA_ARGS__)

#endif /* FENNICK_CORAPI_UNTRACED */

#endif
