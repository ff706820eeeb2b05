/* The camera library's operations as one table, from which every list of
 * them is made: the checks of corapi.h's declarations, the traced twins of
 * the library and their call-site macros, the simulator's operation numbers,
 * names and fault table, and the binding tests' stand-in library.  The build
 * reads it too, and stops the configure when it and corapi.def disagree.
 *
 * CORAPI_OPERATIONS(X) calls X(stem, bytes, parameters, arguments) once per
 * operation, in the order of corapi.def:
 *   stem        the name without its "Cor": the operation is Cor<stem>
 *   bytes       the bytes of its arguments on 32-bit x86, the N of Name@N
 *   parameters  its parameter list, exactly as corapi.h declares it
 *   arguments   the parameters' names, to pass them on
 * A new operation is one line here, its declaration in corapi.h and its
 * line in corapi.def (each checked against this table), and the code that
 * implements it: the simulator's, the Aravis backend's and the library's
 * traced twin.  Each line stays on one line: the build reads the stem and
 * the bytes from it.
 */
#ifndef FENNICK_CORAPI_OPS_H
#define FENNICK_CORAPI_OPS_H

// clang-format off
#define CORAPI_OPERATIONS(X) \
  X(ManOpen, 0, (void), ()) \
  X(ManGetServerCount, 4, (uint32_t *pulCount), (pulCount)) \
  X(ManGetServerByIndex, 12, (int32_t iIndex, char szName[64], CORHANDLE *phServer), (iIndex, szName, phServer)) \
  X(ManGetServerByName, 8, (const char *szName, CORHANDLE *phServer), (szName, phServer)) \
  X(ManGetStatusTextEx, 36, (CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo, uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize, char *szModule, uint32_t ulModuleSize), (ulStatus, szId, ulIdSize, szInfo, ulInfoSize, szLevel, ulLevelSize, szModule, ulModuleSize)) \
  X(AcqDeviceGetHandleReadOnly, 12, (CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice), (hServer, ulIndex, phDevice)) \
  X(AcqDeviceGetHandle, 12, (CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice), (hServer, ulIndex, phDevice)) \
  X(AcqDeviceRelease, 4, (CORHANDLE hDevice), (hDevice)) \
  X(AcqDeviceLoadFeatures, 8, (CORHANDLE hDevice, const char *szFile), (hDevice, szFile)) \
  X(AcqDeviceGetFeatureValueByName, 16, (CORHANDLE hDevice, const char *szName, void *pValue, uint32_t ulSize), (hDevice, szName, pValue, ulSize)) \
  X(AcqDeviceSetFeatureValueByName, 16, (CORHANDLE hDevice, const char *szName, const void *pValue, uint32_t ulSize), (hDevice, szName, pValue, ulSize)) \
  X(FeatureNew, 8, (CORHANDLE hServer, CORHANDLE *phFeature), (hServer, phFeature)) \
  X(FeatureFree, 4, (CORHANDLE hFeature), (hFeature)) \
  X(BufferNew, 24, (CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType, CORHANDLE *phBuffer), (hServer, ulWidth, ulHeight, ulFormat, ulType, phBuffer)) \
  X(BufferFree, 4, (CORHANDLE hBuffer), (hBuffer)) \
  X(BufferRead, 20, (CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest, uint32_t ulSize), (hBuffer, ulOffsetLow, ulOffsetHigh, pDest, ulSize)) \
  X(BufferReadLine, 32, (CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2, uint32_t *pulCount, void *pDest, uint32_t ulSize), (hBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize)) \
  X(XferNew, 20, (CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, const void *pReserved, CORHANDLE *phXfer), (hServer, hDevice, hBuffer, pReserved, phXfer)) \
  X(XferRegisterCallback, 16, (CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback, void *pContext), (hXfer, ulEventType, pfnCallback, pContext)) \
  X(XferSetPrm, 12, (CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue), (hXfer, ulPrm, ulValue)) \
  X(XferConnect, 4, (CORHANDLE hXfer), (hXfer)) \
  X(XferDisconnect, 4, (CORHANDLE hXfer), (hXfer)) \
  X(XferFree, 4, (CORHANDLE hXfer), (hXfer)) \
  X(XferStop, 4, (CORHANDLE hXfer), (hXfer)) \
  X(XferStart, 8, (CORHANDLE hXfer, uint32_t ulCount), (hXfer, ulCount)) \
  X(XferWait, 8, (CORHANDLE hXfer, uint32_t ulTimeoutMs), (hXfer, ulTimeoutMs))
// clang-format on

#endif /* FENNICK_CORAPI_OPS_H */
