/* The library's exports, in the order of the public header.  Each is
 * a thin extern "C" function that hands its arguments, in the same order,
 * to the subsystem that does the work, through RunExport, which traces the
 * call while the trace is on (export_trace.h); FENNICK_EXPORT exports them
 * from the library and the calling convention is the header's.  Set-up
 * also reads the field-diagnostics settings, if the first printed line has
 * not already. */
#include "acquire_entry.h"
#include "diagnostics.h"
#include "export_trace.h"
#include "fennick.h"
#include "setup_entry.h"

namespace {

constexpr int32_t kiNone = -1;  // no such argument

// The trace's names of each export's arguments, and which of them are words
// the export writes.  The status word's index counts from 0.
constexpr tExportTrace ktSetup = {"ztGenieSetup", "unused width height genie", kiNone, kiNone};
constexpr tExportTrace ktTearDown = {"ztGenieTearDown", "genie", kiNone, kiNone};
constexpr tExportTrace ktOrder = {"_ztGenieOrder", "genie order", kiNone, kiNone};
constexpr tExportTrace ktAcquire = {"ztGenieAcquire", "obj wait user status genie", 3, kiNone};
constexpr tExportTrace ktWaitAcquire = {"ztGenieWaitAcquire", "obj unused1 unused2 status genie", 3, kiNone};
constexpr tExportTrace ktAcquireStatus = {"ztGenieAcquireStatus", "obj state error genie", 2, 1};
constexpr tExportTrace ktLiveAcquire = {"ztGenieLiveAcquire", "obj start user status genie", 3, kiNone};
constexpr tExportTrace ktTrigger = {"ztGenieTriggerAsyncAcquire", "obj genie status", 2, kiNone};

}  // namespace

extern "C" {

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieSetup(int32_t lUnused, int32_t *piWidth, int32_t *piHeight,
                                                  tGenie *ptGenie) {
  LoadDiagnostics();
  return RunExport(ktSetup, &SetupRecord, lUnused, piWidth, piHeight, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTearDown(tGenie *ptGenie) {
  return RunExport(ktTearDown, &TearDownRecord, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL _ztGenieOrder(tGenie *ptGenie, const tCamInfo *atOrder) {
  return RunExport(ktOrder, &OrderCameras, ptGenie, atOrder);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquire(tAcqObject *ptObj, int32_t bWait, int32_t lUserVal,
                                                    int32_t *piStatus, tGenie *ptGenie) {
  return RunExport(ktAcquire, &AcquireSingleFrame, ptObj, bWait, lUserVal, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieWaitAcquire(tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2,
                                                        int32_t *piStatus, tGenie *ptGenie) {
  return RunExport(ktWaitAcquire, &WaitForFrame, ptObj, lUnused1, lUnused2, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieAcquireStatus(tAcqObject *ptObj, int32_t *piState, int32_t *piError,
                                                          tGenie *ptGenie) {
  return RunExport(ktAcquireStatus, &ReadAcquireStatus, ptObj, piState, piError, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieLiveAcquire(tAcqObject *ptObj, int32_t bStart, int32_t lUserVal,
                                                        int32_t *piStatus, tGenie *ptGenie) {
  return RunExport(ktLiveAcquire, &RunLiveAcquire, ptObj, bStart, lUserVal, piStatus, ptGenie);
}

FENNICK_EXPORT int32_t FENNICK_CDECL ztGenieTriggerAsyncAcquire(tAcqObject *ptObj, tGenie *ptGenie,
                                                                int32_t *piStatus) {
  return RunExport(ktTrigger, &FireTrigger, ptObj, ptGenie, piStatus);
}

}  // extern "C"
