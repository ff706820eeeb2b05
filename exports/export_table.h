/* The library's exports as one table, in the order of the public header and
 * of fennick.def.  The build reads it and stops the configure when it and
 * fennick.def disagree; export_checks.cpp checks the public header's
 * declarations against it.
 *
 * FENNICK_EXPORT_TABLE(X) calls X(name, parameters) once per export: its
 * exported name and its parameter list, exactly as fennick.h declares it.
 * Every export is cdecl and returns an int32_t.  A new export is one line
 * here, its declaration in fennick.h and its line in fennick.def (each
 * checked against this table), and the code that implements it.  Each line
 * stays on one line: the build reads the name from it.
 */
#ifndef FENNICK_EXPORT_TABLE_H
#define FENNICK_EXPORT_TABLE_H

// clang-format off
#define FENNICK_EXPORT_TABLE(X) \
  X(ztGenieSetup, (int32_t lUnused, int32_t *piWidth, int32_t *piHeight, tGenie *ptGenie)) \
  X(ztGenieTearDown, (tGenie *ptGenie)) \
  X(_ztGenieOrder, (tGenie *ptGenie, const tCamInfo *atOrder)) \
  X(ztGenieAcquire, (tAcqObject *ptObj, int32_t bWait, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie)) \
  X(ztGenieWaitAcquire, (tAcqObject *ptObj, int32_t lUnused1, int32_t lUnused2, int32_t *piStatus, tGenie *ptGenie)) \
  X(ztGenieAcquireStatus, (tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie)) \
  X(ztGenieLiveAcquire, (tAcqObject *ptObj, int32_t bStart, int32_t lUserVal, int32_t *piStatus, tGenie *ptGenie)) \
  X(ztGenieTriggerAsyncAcquire, (tAcqObject *ptObj, tGenie *ptGenie, int32_t *piStatus))
// clang-format on

#endif /* FENNICK_EXPORT_TABLE_H */
