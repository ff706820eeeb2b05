/* A stand-in CorAPI.dll for the binding tests: the 26 operations, which
 * export names a .def of the build gives them (one naming only, or one
 * operation left out), and which behave as a camera library that refuses
 * everything.  CorManOpen fails and CorManGetStatusTextEx names this stub in
 * the status text, so a set-up run through Fennick.dll prints which library
 * its calls reached.
 *
 * CORAPI_STUB_NAME, set by the build, is the text that names the stub.
 */
#include <stdio.h>

#include "corapi.h"

namespace {

constexpr CORSTATUS kStubRefusal = 0xC0DE0001u;  // the status of every operation
constexpr const char *kStubInfo = "refused";
constexpr const char *kStubLevel = "Error";
constexpr const char *kStubModule = "binding test stub";

void CopyText(char *szDest, uint32_t ulSize, const char *szText) {
  if (szDest != nullptr && ulSize > 0) snprintf(szDest, ulSize, "%s", szText);
}

}  // namespace

extern "C" {

CORSTATUS COR_CALL CorManOpen(void) { return kStubRefusal; }
CORSTATUS COR_CALL CorManGetServerCount(uint32_t *) { return kStubRefusal; }
CORSTATUS COR_CALL CorManGetServerByIndex(int32_t, char[64], CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorManGetServerByName(const char *, CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorManGetStatusTextEx(CORSTATUS, char *szId, uint32_t ulIdSize, char *szInfo, uint32_t ulInfoSize,
                                         char *szLevel, uint32_t ulLevelSize, char *szModule, uint32_t ulModuleSize) {
  CopyText(szId, ulIdSize, CORAPI_STUB_NAME);
  CopyText(szInfo, ulInfoSize, kStubInfo);
  CopyText(szLevel, ulLevelSize, kStubLevel);
  CopyText(szModule, ulModuleSize, kStubModule);
  return 0;
}

CORSTATUS COR_CALL CorAcqDeviceGetHandleReadOnly(CORHANDLE, uint32_t, CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorAcqDeviceGetHandle(CORHANDLE, uint32_t, CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorAcqDeviceRelease(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorAcqDeviceLoadFeatures(CORHANDLE, const char *) { return kStubRefusal; }
CORSTATUS COR_CALL CorAcqDeviceGetFeatureValueByName(CORHANDLE, const char *, void *, uint32_t) {
  return kStubRefusal;
}
CORSTATUS COR_CALL CorAcqDeviceSetFeatureValueByName(CORHANDLE, const char *, const void *, uint32_t) {
  return kStubRefusal;
}

CORSTATUS COR_CALL CorFeatureNew(CORHANDLE, CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorFeatureFree(CORHANDLE) { return kStubRefusal; }

CORSTATUS COR_CALL CorBufferNew(CORHANDLE, uint32_t, uint32_t, uint32_t, uint32_t, CORHANDLE *) {
  return kStubRefusal;
}
CORSTATUS COR_CALL CorBufferFree(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorBufferRead(CORHANDLE, uint32_t, uint32_t, void *, uint32_t) { return kStubRefusal; }
CORSTATUS COR_CALL CorBufferReadLine(CORHANDLE, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t *, void *,
                                     uint32_t) {
  return kStubRefusal;
}

CORSTATUS COR_CALL CorXferNew(CORHANDLE, CORHANDLE, CORHANDLE, const void *, CORHANDLE *) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferRegisterCallback(CORHANDLE, uint32_t, CORCALLBACK, void *) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferSetPrm(CORHANDLE, uint32_t, uint32_t) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferConnect(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferDisconnect(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferFree(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferStop(CORHANDLE) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferStart(CORHANDLE, uint32_t) { return kStubRefusal; }
CORSTATUS COR_CALL CorXferWait(CORHANDLE, uint32_t) { return kStubRefusal; }

}  // extern "C"
