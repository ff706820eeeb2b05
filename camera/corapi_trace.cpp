/* The traced twins of the camera-library operations (corapi_trace.h): each
 * times the call and writes its "call" line with the arguments a reader
 * needs (handles, indexes, feature names and values, sizes, rows) and, when
 * the call succeeded, the values it gave back. */
#define FENNICK_CORAPI_UNTRACED
#include "corapi_trace.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "callback_trace.h"

namespace {

// The size counts the terminating zero, so 511 characters of arguments fit. vsnprintf cuts off
// what goes beyond, and the line is written with the shortened text.
constexpr size_t kulArgsSize = 512;  // bytes of one call's argument text
constexpr uint32_t kulValueBytes = 4; // a feature value of this size is a 32-bit integer

/* Writes the "call" line of an operation that began at llStartUs and
 * returned ulStatus; the arguments come formatted from szFormat. */
__attribute__((format(printf, 4, 5))) void CallLine(int64_t llStartUs, const char *szOp, CORSTATUS ulStatus,
                                                     const char *szFormat, ...) {
  // Read before the formatting below, so the time spent building and writing the line is not
  // counted. The argument expressions of the caller, such as TraceText and HandleOut, have already
  // run by now and are part of the figure.
  const int64_t llUs = TraceNow() - llStartUs;
  // On the stack, so that calls traced from several threads at once do not share a buffer. It
  // needs no initial value: vsnprintf ends its text with a zero even when there is nothing to
  // write, and the test of szArgs[0] below relies on that.
  char szArgs[kulArgsSize];
  va_list tArgs;
  va_start(tArgs, szFormat);
  vsnprintf(szArgs, sizeof(szArgs), szFormat, tArgs);
  va_end(tArgs);
  // The line is given the time the operation began, not the present, so a long call can be written
  // after lines that carry later times. The separating space appears only when there are
  // arguments.
  TraceLine(llStartUs, "call %s%s%s status=0x%08X us=%lld", szOp, szArgs[0] != '\0' ? " " : "", szArgs,
            static_cast<unsigned>(ulStatus), static_cast<long long>(llUs));
}

/* An out-value handle: the one the call gave back, 0 when it failed. */
unsigned HandleOut(CORSTATUS ulStatus, const CORHANDLE *ph) {
  // The status is tested first because a failed call may have left the out-value unwritten, and a
  // null address is accepted because the twin passes on whatever its caller gave. The 0 keeps a
  // stale handle from being read as a new one.
  return ulStatus == 0 && ph != nullptr ? static_cast<unsigned>(*ph) : 0u;
}

/* A feature's value as text: a 32-bit integer for four bytes, else the
 * text it holds. */
const char *FeatureValue(const void *pValue, uint32_t ulSize, char *szOut) {
  // A null value comes from a read that failed or from a caller that passed none. It has to be
  // caught before the size is looked at, since the size may still be 4 and the copy below would
  // then read through null.
  if (pValue == nullptr) return TraceText("", 0, szOut);
  // The size alone picks the integer form; the feature's name and type are not consulted. On a
  // little-endian machine the four bytes 10 00 00 00 (hex) print as 16, while a value of 64 bytes
  // goes to TraceText as text.
  if (ulSize == kulValueBytes) {
    int32_t lValue = 0;
    // Copied rather than read through a cast pointer, as the caller's void pointer promises
    // neither the alignment nor the type of an int32_t.
    memcpy(&lValue, pValue, sizeof(lValue));
    snprintf(szOut, kulTraceTextSize, "%d", static_cast<int>(lValue));
    return szOut;
  }
  return TraceText(static_cast<const char *>(pValue), ulSize, szOut);
}

/* The line of a feature read or write: the camera, the feature, the size
 * and the value (empty for a null pValue). */
void FeatureLine(int64_t llStart, const char *szOp, CORSTATUS ulStatus, CORHANDLE hDevice, const char *szName,
                 const void *pValue, uint32_t ulSize) {
  // Two buffers, because both texts are arguments of the same CallLine call and must exist side by
  // side until it has formatted them. With one shared buffer the later conversion would overwrite
  // the earlier, in an order C++ does not fix.
  char szText[kulTraceTextSize];
  char szValue[kulTraceTextSize];
  CallLine(llStart, szOp, ulStatus, "device=0x%X feature=%s size=%u value=%s", static_cast<unsigned>(hDevice),
           TraceText(szName != nullptr ? szName : "", kulTraceTextSize, szText), static_cast<unsigned>(ulSize),
           FeatureValue(pValue, ulSize, szValue));
}

/* The operations whose one argument is a handle, named szKey in the line. */
CORSTATUS OneHandleCall(const char *szOp, const char *szKey, CORSTATUS(COR_CALL *pfnOp)(CORHANDLE), CORHANDLE hObject) {
  // The clock is read directly before the operation and the line is written after it returns. An
  // operation that hangs therefore leaves no line of its own.
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = pfnOp(hObject);
  // Only the number of the handle is printed, so this also holds for the releasing and freeing
  // operations, after which the handle may no longer be used for a call.
  CallLine(llStart, szOp, ulStatus, "%s=0x%X", szKey, static_cast<unsigned>(hObject));
  return ulStatus;
}

/* The two ways of opening a device. */
CORSTATUS DeviceHandleCall(const char *szOp, CORSTATUS(COR_CALL *pfnOp)(CORHANDLE, uint32_t, CORHANDLE *),
                           CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = pfnOp(hServer, ulIndex, phDevice);
  // Formatted in a statement after the call, so that HandleOut sees the status and the handle the
  // operation has just stored.
  CallLine(llStart, szOp, ulStatus, "server=0x%X index=%u device=0x%X", static_cast<unsigned>(hServer),
           static_cast<unsigned>(ulIndex), HandleOut(ulStatus, phDevice));
  return ulStatus;
}

}  // namespace

CORSTATUS TraceCorManOpen(void) {
  const int64_t llStart = TraceNow();
  // This must reach the camera library's operation itself. Were FENNICK_CORAPI_UNTRACED not
  // defined above the include, a library source would see the macro here, and with the trace on
  // the twin would call itself without end.
  const CORSTATUS ulStatus = CorManOpen();
  // The arguments format to an empty text, so CallLine leaves out the space: "call CorManOpen
  // status=0x00000000 us=12".
  CallLine(llStart, "CorManOpen", ulStatus, "%s", "");
  return ulStatus;
}

CORSTATUS TraceCorManGetServerCount(uint32_t *pulCount) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorManGetServerCount(pulCount);
  // A count of 0 stands both for no servers and for a failed call; the status in the same line
  // tells them apart.
  CallLine(llStart, "CorManGetServerCount", ulStatus, "count=%u",
           ulStatus == 0 && pulCount != nullptr ? static_cast<unsigned>(*pulCount) : 0u);
  return ulStatus;
}

CORSTATUS TraceCorManGetServerByIndex(int32_t iIndex, char szName[64], CORHANDLE *phServer) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorManGetServerByIndex(iIndex, szName, phServer);
  char szText[kulTraceTextSize];
  // The name is an output here, so it is read only after success. Its size is passed as a constant
  // because an array parameter is really a pointer, and sizeof would give the pointer's size.
  CallLine(llStart, "CorManGetServerByIndex", ulStatus, "index=%d name=%s server=0x%X", static_cast<int>(iIndex),
           TraceText(ulStatus == 0 && szName != nullptr ? szName : "", COR_SERVER_NAME_SIZE, szText),
           HandleOut(ulStatus, phServer));
  return ulStatus;
}

CORSTATUS TraceCorManGetServerByName(const char *szName, CORHANDLE *phServer) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorManGetServerByName(szName, phServer);
  char szText[kulTraceTextSize];
  // The name is an input here and is printed whatever the status, so a failed lookup still shows
  // which name was asked for.
  CallLine(llStart, "CorManGetServerByName", ulStatus, "name=%s server=0x%X",
           TraceText(szName != nullptr ? szName : "", COR_SERVER_NAME_SIZE, szText), HandleOut(ulStatus, phServer));
  return ulStatus;
}

CORSTATUS TraceCorManGetStatusTextEx(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo,
                                     uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize, char *szModule,
                                     uint32_t ulModuleSize) {
  const int64_t llStart = TraceNow();
  // Two statuses meet here: ulStatus is the one being asked about and is printed as "of", while
  // ulResult is this call's own outcome, printed as "status" and returned.
  const CORSTATUS ulResult = CorManGetStatusTextEx(ulStatus, szId, ulIdSize, szInfo, ulInfoSize, szLevel, ulLevelSize,
                                                   szModule, ulModuleSize);
  char szText[kulTraceTextSize];
  // Of the four texts only the id goes into the line. PrintCorStatus starts its buffers as empty
  // strings, so its id is readable even when the call wrote nothing.
  CallLine(llStart, "CorManGetStatusTextEx", ulResult, "of=0x%08X id=%s", static_cast<unsigned>(ulStatus),
           TraceText(szId != nullptr ? szId : "", ulIdSize, szText));
  return ulResult;
}

// Shares its parameters and line format with TraceCorAcqDeviceGetHandle; the operation's name in
// the line is what tells the two ways of opening apart.
CORSTATUS TraceCorAcqDeviceGetHandleReadOnly(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  return DeviceHandleCall("CorAcqDeviceGetHandleReadOnly", &CorAcqDeviceGetHandleReadOnly, hServer, ulIndex, phDevice);
}

CORSTATUS TraceCorAcqDeviceGetHandle(CORHANDLE hServer, uint32_t ulIndex, CORHANDLE *phDevice) {
  return DeviceHandleCall("CorAcqDeviceGetHandle", &CorAcqDeviceGetHandle, hServer, ulIndex, phDevice);
}

CORSTATUS TraceCorAcqDeviceRelease(CORHANDLE hDevice) { return OneHandleCall("CorAcqDeviceRelease", "device", &CorAcqDeviceRelease, hDevice); }

CORSTATUS TraceCorAcqDeviceLoadFeatures(CORHANDLE hDevice, const char *szFile) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorAcqDeviceLoadFeatures(hDevice, szFile);
  char szText[kulTraceTextSize];
  CallLine(llStart, "CorAcqDeviceLoadFeatures", ulStatus, "device=0x%X file=%s", static_cast<unsigned>(hDevice),
           TraceText(szFile != nullptr ? szFile : "", kulTraceTextSize, szText));
  return ulStatus;
}

CORSTATUS TraceCorAcqDeviceGetFeatureValueByName(CORHANDLE hDevice, const char *szName, void *pValue, uint32_t ulSize) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorAcqDeviceGetFeatureValueByName(hDevice, szName, pValue, ulSize);
  // The value read is there only when the read succeeded.
  FeatureLine(llStart, "CorAcqDeviceGetFeatureValueByName", ulStatus, hDevice, szName, ulStatus == 0 ? pValue : nullptr,
              ulSize);
  return ulStatus;
}

CORSTATUS TraceCorAcqDeviceSetFeatureValueByName(CORHANDLE hDevice, const char *szName, const void *pValue,
                                                 uint32_t ulSize) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorAcqDeviceSetFeatureValueByName(hDevice, szName, pValue, ulSize);
  // The value is the caller's own input, so unlike in the read above it is printed after a failure
  // too and shows what was refused.
  FeatureLine(llStart, "CorAcqDeviceSetFeatureValueByName", ulStatus, hDevice, szName, pValue, ulSize);
  return ulStatus;
}

CORSTATUS TraceCorFeatureNew(CORHANDLE hServer, CORHANDLE *phFeature) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorFeatureNew(hServer, phFeature);
  CallLine(llStart, "CorFeatureNew", ulStatus, "server=0x%X feature=0x%X", static_cast<unsigned>(hServer),
           HandleOut(ulStatus, phFeature));
  return ulStatus;
}

CORSTATUS TraceCorFeatureFree(CORHANDLE hFeature) { return OneHandleCall("CorFeatureFree", "feature", &CorFeatureFree, hFeature); }

CORSTATUS TraceCorBufferNew(CORHANDLE hServer, uint32_t ulWidth, uint32_t ulHeight, uint32_t ulFormat, uint32_t ulType,
                            CORHANDLE *phBuffer) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorBufferNew(hServer, ulWidth, ulHeight, ulFormat, ulType, phBuffer);
  CallLine(llStart, "CorBufferNew", ulStatus, "server=0x%X width=%u height=%u format=0x%X type=%u buffer=0x%X",
           static_cast<unsigned>(hServer), static_cast<unsigned>(ulWidth), static_cast<unsigned>(ulHeight),
           static_cast<unsigned>(ulFormat), static_cast<unsigned>(ulType), HandleOut(ulStatus, phBuffer));
  return ulStatus;
}

CORSTATUS TraceCorBufferFree(CORHANDLE hBuffer) { return OneHandleCall("CorBufferFree", "buffer", &CorBufferFree, hBuffer); }

CORSTATUS TraceCorBufferRead(CORHANDLE hBuffer, uint32_t ulOffsetLow, uint32_t ulOffsetHigh, void *pDest,
                             uint32_t ulSize) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorBufferRead(hBuffer, ulOffsetLow, ulOffsetHigh, pDest, ulSize);
  // The copied bytes stay out of the trace. The offset shown is the low 32-bit word.
  CallLine(llStart, "CorBufferRead", ulStatus, "buffer=0x%X offset=%u size=%u", static_cast<unsigned>(hBuffer),
           static_cast<unsigned>(ulOffsetLow), static_cast<unsigned>(ulSize));
  return ulStatus;
}

CORSTATUS TraceCorBufferReadLine(CORHANDLE hBuffer, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2, uint32_t ulY2,
                                 uint32_t *pulCount, void *pDest, uint32_t ulSize) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorBufferReadLine(hBuffer, ulX1, ulY1, ulX2, ulY2, pulCount, pDest, ulSize);
  // One row number is enough for a read that succeeds in our camera libraries, as
  // CamLibCheckReadLine refuses points on different rows. Both ends are included: x1=10 x2=19 is
  // 10 pixels, which at two bytes each need a size of at least 20.
  CallLine(llStart, "CorBufferReadLine", ulStatus, "buffer=0x%X row=%u x1=%u x2=%u size=%u count=%u",
           static_cast<unsigned>(hBuffer), static_cast<unsigned>(ulY1), static_cast<unsigned>(ulX1),
           static_cast<unsigned>(ulX2), static_cast<unsigned>(ulSize),
           ulStatus == 0 && pulCount != nullptr ? static_cast<unsigned>(*pulCount) : 0u);
  return ulStatus;
}

CORSTATUS TraceCorXferNew(CORHANDLE hServer, CORHANDLE hDevice, CORHANDLE hBuffer, const void *pReserved,
                          CORHANDLE *phXfer) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorXferNew(hServer, hDevice, hBuffer, pReserved, phXfer);
  // pReserved is handed to the operation unchanged but left out of the line.
  CallLine(llStart, "CorXferNew", ulStatus, "server=0x%X device=0x%X buffer=0x%X xfer=0x%X",
           static_cast<unsigned>(hServer), static_cast<unsigned>(hDevice), static_cast<unsigned>(hBuffer),
           HandleOut(ulStatus, phXfer));
  return ulStatus;
}

CORSTATUS TraceCorXferRegisterCallback(CORHANDLE hXfer, uint32_t ulEventType, CORCALLBACK pfnCallback,
                                       void *pContext) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorXferRegisterCallback(hXfer, ulEventType, pfnCallback, pContext);
  // The context of the library's own callback is a slot's entry: its slot
  // ties the transfer to a camera for a reader.
  CallLine(llStart, "CorXferRegisterCallback", ulStatus, "xfer=0x%X event=0x%X slot=%d",
           static_cast<unsigned>(hXfer), static_cast<unsigned>(ulEventType),
           static_cast<int>(TraceSlotOf(pContext)));
  return ulStatus;
}

CORSTATUS TraceCorXferSetPrm(CORHANDLE hXfer, uint32_t ulPrm, uint32_t ulValue) {
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorXferSetPrm(hXfer, ulPrm, ulValue);
  CallLine(llStart, "CorXferSetPrm", ulStatus, "xfer=0x%X prm=0x%X value=%u", static_cast<unsigned>(hXfer),
           static_cast<unsigned>(ulPrm), static_cast<unsigned>(ulValue));
  return ulStatus;
}

CORSTATUS TraceCorXferConnect(CORHANDLE hXfer) { return OneHandleCall("CorXferConnect", "xfer", &CorXferConnect, hXfer); }

CORSTATUS TraceCorXferDisconnect(CORHANDLE hXfer) { return OneHandleCall("CorXferDisconnect", "xfer", &CorXferDisconnect, hXfer); }

CORSTATUS TraceCorXferFree(CORHANDLE hXfer) { return OneHandleCall("CorXferFree", "xfer", &CorXferFree, hXfer); }

CORSTATUS TraceCorXferStop(CORHANDLE hXfer) { return OneHandleCall("CorXferStop", "xfer", &CorXferStop, hXfer); }

CORSTATUS TraceCorXferStart(CORHANDLE hXfer, uint32_t ulCount) {
  // The operation gets the count unsigned, as it came. Only the line turns it into a signed
  // number, so that 0xFFFFFFFF prints as -1 and not as 4294967295.
  const int64_t llStart = TraceNow();
  const CORSTATUS ulStatus = CorXferStart(hXfer, ulCount);
  // -1: frames until stopped.
  CallLine(llStart, "CorXferStart", ulStatus, "xfer=0x%X count=%d", static_cast<unsigned>(hXfer),
           static_cast<int>(static_cast<int32_t>(ulCount)));
  return ulStatus;
}

CORSTATUS TraceCorXferWait(CORHANDLE hXfer, uint32_t ulTimeoutMs) {
  const int64_t llStart = TraceNow();
  // This call can block, so its duration is mostly waiting. A wait of timeout_ms=500 that runs out
  // shows roughly us=500000, and a status whose lowest byte is 0x62, which IsCorTimeout tests for.
  const CORSTATUS ulStatus = CorXferWait(hXfer, ulTimeoutMs);
  CallLine(llStart, "CorXferWait", ulStatus, "xfer=0x%X timeout_ms=%u", static_cast<unsigned>(hXfer),
           static_cast<unsigned>(ulTimeoutMs));
  return ulStatus;
}
