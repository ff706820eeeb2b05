/* Status texts: the records behind each failure's status, and
 * CorManGetStatusTextEx, which hands them to the caller. */
#include "arv_status.h"

#include <stdarg.h>
#include <stdio.h>

#include <mutex>

#include "arv_state.h"
#include "arv_trace.h"
#include "corarv.h"

namespace {

// Turns each failure into a status number that carries its own key to a stored text. The two
// failure functions format a message and pass it to Record, which numbers it, writes it into a
// fixed ring of slots and packs number and kind into the status. The exported lookup goes the
// other way: it unpacks the kind to find a name, then the number to find the slot. One mutex
// guards the ring and its counter, so failures may be recorded and looked up from several threads.
constexpr char kszLevelError[] = "Error";
constexpr char kszLevelSuccess[] = "Success";
constexpr char kszModule[] = "CorAPI on Aravis " ARAVIS_VERSION;
constexpr char kszSuccessInfo[] = "the operation took place";
constexpr char kszOtherInfo[] = "not a status of this library";
constexpr char kszRecordGone[] = " (the details of this failure are no longer kept)";
constexpr char kszIdFormat[] = "%s 0x%08X";
constexpr size_t kulIdTextSize = 64;

struct tStatusRecord {
  CORSTATUS ulStatus = 0;
  char szText[CORARV_STATUS_TEXT_SIZE] = {};
};

// The counter and the slots change together under mtx; a number taken outside it could be given to
// two failures.
struct tStatusTexts {
  std::mutex mtx;
  uint32_t ulNextRecord = 1;
  tStatusRecord atRecord[CORARV_STATUS_TEXTS_KEPT];
};

// Allocated once and never destroyed, so a thread that still fails while the process exits finds a
// live mutex.
tStatusTexts &Texts() {
  static tStatusTexts *s_ptTexts = new tStatusTexts();
  return *s_ptTexts;
}

struct tKindName {
  uint32_t ulKind;
  const char *szName;
  const char *szDefault;
};

// A kind left out of this table is reported as CORARV_OTHER, even while its recorded text is still
// kept. The third column is used only once that text has been overwritten.
constexpr tKindName katKinds[] = {
    {CORARV_KIND_INVALID_HANDLE, "CORARV_INVALID_HANDLE", "invalid handle"},
    {CORARV_KIND_INVALID_ARGUMENT, "CORARV_INVALID_ARGUMENT", "invalid argument"},
    {CORARV_KIND_OUT_OF_RANGE, "CORARV_OUT_OF_RANGE", "outside the object"},
    {CORARV_KIND_UNKNOWN_FEATURE, "CORARV_UNKNOWN_FEATURE", "the camera does not have this feature"},
    {CORARV_KIND_WRONG_SIZE, "CORARV_WRONG_SIZE", "the value's size does not fit"},
    {CORARV_KIND_DEVICE_OPEN, "CORARV_DEVICE_OPEN", "another application controls the camera"},
    {CORARV_KIND_NOT_CONNECTED, "CORARV_NOT_CONNECTED", "the transfer is not connected"},
    {CORARV_KIND_TRANSFER_BUSY, "CORARV_TRANSFER_BUSY", "the transfer is running"},
    {CORARV_KIND_CAMERA, "CORARV_CAMERA", "Aravis or the camera failed"},
    {CORARV_KIND_UNSUPPORTED_FORMAT, "CORARV_UNSUPPORTED_FORMAT", "the pixel format has no frame-buffer format"},
    {CORARV_KIND_RESOURCES, "CORARV_RESOURCES", "memory or a thread could not be had"},
    {CORARV_KIND_TIMEOUT, "CORARV_TIMEOUT", "the transfer did not end in time"},
};

const tKindName *FindKind(uint32_t ulKind) {
  for (const tKindName &tKind : katKinds) {
    if (tKind.ulKind == ulKind) return &tKind;
  }
  return nullptr;
}

CORSTATUS Record(uint32_t ulKind, const char *szText) {
  tStatusTexts &tTexts = Texts();
  std::lock_guard<std::mutex> lk(tTexts.mtx);
  const uint32_t ulRecord = tTexts.ulNextRecord;
  // Record number 0 is never used, so every failure's status differs from
  // the bare tag and kind.
  tTexts.ulNextRecord = ulRecord == CORARV_STATUS_RECORD_MASK ? 1u : ulRecord + 1u;
  // The mask keeps an oversized kind from spilling into the record number. Record 0x0012, for
  // example, appears as 0012 in the middle four hex digits.
  const CORSTATUS ulStatus =
      CORARV_STATUS_TAG | (ulRecord << CORARV_STATUS_RECORD_SHIFT) | (ulKind & CORARV_STATUS_KIND_MASK);
  // Numbers that differ by CORARV_STATUS_TEXTS_KEPT share a slot, so a new failure overwrites the
  // oldest text without anything being allocated.
  tStatusRecord &tSlot = tTexts.atRecord[ulRecord % CORARV_STATUS_TEXTS_KEPT];
  tSlot.ulStatus = ulStatus;
  ArvCopyText(tSlot.szText, sizeof(tSlot.szText), szText);
  // Traced while the lock is held, because another failure could otherwise reuse the slot during
  // the read. The trace's own mutex is therefore taken inside this one.
  ArvTrace("failed (status 0x%08X): %s", static_cast<unsigned>(ulStatus), tSlot.szText);
  return ulStatus;
}

/* The text recorded for a status, or false when it is no longer kept. */
bool LookUp(CORSTATUS ulStatus, char *szText, uint32_t ulSize) {
  const uint32_t ulRecord = (ulStatus >> CORARV_STATUS_RECORD_SHIFT) & CORARV_STATUS_RECORD_MASK;
  tStatusTexts &tTexts = Texts();
  std::lock_guard<std::mutex> lk(tTexts.mtx);
  const tStatusRecord &tSlot = tTexts.atRecord[ulRecord % CORARV_STATUS_TEXTS_KEPT];
  // The whole status is compared, not just the slot index, so a status whose slot has since gone
  // to a later failure gets no text instead of the wrong one.
  if (tSlot.ulStatus != ulStatus) return false;
  ArvCopyText(szText, ulSize, tSlot.szText);
  return true;
}

}  // namespace

CORSTATUS ArvFail(uint32_t ulKind, const char *szFormat, ...) {
  char szText[CORARV_STATUS_TEXT_SIZE];
  va_list args;
  va_start(args, szFormat);
  vsnprintf(szText, sizeof(szText), szFormat, args);
  va_end(args);
  return Record(ulKind, szText);
}

// Takes ownership of ptError, which may be null; the caller must not touch it afterwards. A long
// szWhat leaves less room for Aravis's message, since the record cuts the joined text at its end.
CORSTATUS ArvFailWithError(uint32_t ulKind, GError *ptError, const char *szFormat, ...) {
  char szWhat[CORARV_STATUS_TEXT_SIZE];
  va_list args;
  va_start(args, szFormat);
  vsnprintf(szWhat, sizeof(szWhat), szFormat, args);
  va_end(args);
  // Room for both parts; the record keeps as much as it can hold.
  char szText[2 * CORARV_STATUS_TEXT_SIZE];
  snprintf(szText, sizeof(szText), "%s: %s", szWhat, ptError != nullptr ? ptError->message : "no message");
  // Freed only after the message has been copied into szText.
  if (ptError != nullptr) g_error_free(ptError);
  return Record(ulKind, szText);
}

uint32_t ArvStatusKind(CORSTATUS ulStatus) {
  if ((ulStatus & CORARV_STATUS_TAG_MASK) != CORARV_STATUS_TAG) return 0;
  return ulStatus & CORARV_STATUS_KIND_MASK;
}

extern "C" {

// Returns 0 for unknown statuses too, so a caller recognises those by the id text. Each output is
// optional: a null buffer or a size of 0 skips it.
CORSTATUS COR_CALL CorManGetStatusTextEx(CORSTATUS ulStatus, char *szId, uint32_t ulIdSize, char *szInfo,
                                         uint32_t ulInfoSize, char *szLevel, uint32_t ulLevelSize, char *szModule,
                                         uint32_t ulModuleSize) {
  // The longest id, CORARV_UNSUPPORTED_FORMAT, needs 25 characters, plus a space, ten for the hex
  // number and the NUL: 37 of the 64 bytes.
  char szIdText[kulIdTextSize];
  ArvCopyText(szModule, ulModuleSize, kszModule);
  if (ulStatus == 0) {
    snprintf(szIdText, sizeof(szIdText), kszIdFormat, "CORARV_OK", static_cast<unsigned>(ulStatus));
    ArvCopyText(szId, ulIdSize, szIdText);
    ArvCopyText(szInfo, ulInfoSize, kszSuccessInfo);
    ArvCopyText(szLevel, ulLevelSize, kszLevelSuccess);
    return 0;
  }
  ArvCopyText(szLevel, ulLevelSize, kszLevelError);
  const tKindName *ptKind = FindKind(ArvStatusKind(ulStatus));
  if (ptKind == nullptr) {
    snprintf(szIdText, sizeof(szIdText), kszIdFormat, "CORARV_OTHER", static_cast<unsigned>(ulStatus));
    ArvCopyText(szId, ulIdSize, szIdText);
    ArvCopyText(szInfo, ulInfoSize, kszOtherInfo);
    return 0;
  }
  snprintf(szIdText, sizeof(szIdText), kszIdFormat, ptKind->szName, static_cast<unsigned>(ulStatus));
  ArvCopyText(szId, ulIdSize, szIdText);
  char szText[CORARV_STATUS_TEXT_SIZE];
  // LookUp leaves szText unwritten when it fails, so the fallback has to fill it before the copy
  // below.
  if (!LookUp(ulStatus, szText, sizeof(szText))) {
    snprintf(szText, sizeof(szText), "%s%s", ptKind->szDefault, kszRecordGone);
  }
  ArvCopyText(szInfo, ulInfoSize, szText);
  return 0;
}

}  // extern "C"
