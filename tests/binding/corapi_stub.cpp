/* A stand-in CorAPI.dll for the binding tests: every operation of
 * corapi_ops.h, under the export names a .def of the build gives them (one
 * naming only, or one operation left out), behaving as a camera library
 * that refuses everything.  CorManOpen fails and CorManGetStatusTextEx names this stub in
 * the status text, so a set-up run through Fennick.dll prints which library
 * its calls reached.
 *
 * CORAPI_STUB_NAME, set by the build, is the text that names the stub.
 */
#include <stdio.h>

#include "corapi.h"
#include "corapi_ops.h"

namespace {

constexpr CORSTATUS kStubRefusal = 0xC0DE0001u;  // the status of every operation
constexpr const char *kStubInfo = "refused";
constexpr const char *kStubLevel = "Error";
constexpr const char *kStubModule = "binding test stub";

void CopyText(char *szDest, uint32_t ulSize, const char *szText) {
  if (szDest != nullptr && ulSize > 0) snprintf(szDest, ulSize, "%s", szText);
}

/* Every operation but the status text refuses. */
template <typename... tArgs>
CORSTATUS StubAnswer(tArgs...) {
  return kStubRefusal;
}

/* The status text names this stub, so that a set-up run through Fennick.dll
 * prints which library its calls reached.  Its parameters are
 * CorManGetStatusTextEx's, which no other operation has: overload
 * resolution picks this over the template for it alone. */
CORSTATUS StubAnswer(CORSTATUS, char *szId, uint32_t ulIdSize, char *szInfo, uint32_t ulInfoSize, char *szLevel,
                     uint32_t ulLevelSize, char *szModule, uint32_t ulModuleSize) {
  CopyText(szId, ulIdSize, CORAPI_STUB_NAME);
  CopyText(szInfo, ulInfoSize, kStubInfo);
  CopyText(szLevel, ulLevelSize, kStubLevel);
  CopyText(szModule, ulModuleSize, kStubModule);
  return 0;
}

}  // namespace

/* The operations, one per line of the table. */
extern "C" {
#define FENNICK_STUB_OPERATION(stem, bytes, parameters, arguments) \
  CORSTATUS COR_CALL Cor##stem parameters { return StubAnswer arguments; }
CORAPI_OPERATIONS(FENNICK_STUB_OPERATION)
#undef FENNICK_STUB_OPERATION
}  // extern "C"
