/* SetupRecord, the body of ztGenieSetup: finds the cameras, reads their size,
 * format and MAC text, opens each with a frame buffer and a transfer, orders
 * the slots by MAC text, hooks the frame callback to every open transfer and
 * connects it, and marks the record valid.  Runs under the record's write
 * lock. */
#include <string.h>

#include "acquire.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "diagnostics.h"
#include "genie.h"
#include "kernel_calls.h"
#include "host_callback.h"
#include "locks.h"
#include "setup_entry.h"
#include "setup_internal.h"
#include "slot_view.h"
#include "status_printer.h"

namespace {

constexpr uint32_t kMaxServers = GENIE_MAX_CAMS + 1;  // the system server and eight cameras
constexpr int32_t kSystemServerIndex = 0;
constexpr char kszSetup[] = "ztGenieSetup";  // names set-up in the lines of what it calls

/* What a failed set-up must release because teardown cannot reach it. */
struct tSetupScratch {
  CORHANDLE ahFeature[GENIE_MAX_CAMS]; /* feature objects made so far */
  uint32_t ulFeatures;                 /* how many of them */
  CORHANDLE hReadOnly;                 /* read-only device still open, or 0 */
};

/* Resets the tables and gives every slot a done event.  False when an event
 * could not be made: the other fields are reset all the same, and no
 * further event is asked for. */
bool ResetTables(tGenie *ptGenie) {
  bool bEventsMade = true;
  ptGenie->iNumCams = 0;
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    const tSlotView tSlot = SlotAt(ptGenie, s);
    tCamInfo *ptInfo = tSlot.ptInfo;
    ptInfo->szMAC[0] = '\0';
    ptInfo->iSlot = GENIE_EMPTY_SLOT;
    ptInfo->iWidth = GENIE_EMPTY_WIDTH;
    ptInfo->iHeight = GENIE_EMPTY_HEIGHT;
    ptInfo->bUse = 0;
    tCamDev *ptDev = tSlot.ptDev;
    AtomicStore(&ptDev->bOpen, 0);
    ptDev->dExposureSent = GENIE_EXPOSURE_UNKNOWN;
    ptDev->dGainSent = GENIE_GAIN_AFTER_SETUP;
    ptDev->dBlackSent = GENIE_BLACK_AFTER_SETUP;
  }
  for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
    AtomicStore(&ptGenie->aiCamMap[s], GENIE_EMPTY_SLOT);
    tGenieAcqEntry *ptEntry = SlotAt(ptGenie, s).ptEntry;
    ptEntry->ResetForSetup(ptGenie);
    // A slot can still have an event: set-up called again without a
    // teardown, or a camera order that made one for a slot it then failed
    // to open.  That event is kept and signalled, just as a new one starts
    // out, because storing a new one over it would leak the old handle.
    if (!bEventsMade) continue;
    if (!ptEntry->HasDoneEvent()) {
      bEventsMade = ptEntry->NewDoneEvent(kszSetup);
    } else {
      ptEntry->SetDoneEvent();
    }
  }
  return bEventsMade;
}

/* Reads the size, format and MAC text of the camera on the slot's server
 * (the server after the slot's number: server 0 is the system's) into the
 * slot. */
bool ReadCamera(const tSlotView *ptSlot, tSetupScratch *ptScratch, int32_t *piWidth, int32_t *piHeight) {
  tGenie *ptGenie = ptSlot->ptGenie;
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hServer = 0;
  if (PrintIfFailed(CorManGetServerByIndex(ptSlot->iSlot + 1, szName, &hServer))) return false;
  if (PrintIfFailed(CorManGetServerByName(szName, ptSlot->phServer))) return false;
  if (PrintIfFailed(CorAcqDeviceGetHandleReadOnly(hServer, GENIE_DEVICE_INDEX, &ptScratch->hReadOnly))) {
    ptScratch->hReadOnly = 0;
    return false;
  }
  CORHANDLE hFeature = 0;
  if (PrintIfFailed(CorFeatureNew(*ptSlot->phServer, &hFeature))) return false;
  ptScratch->ahFeature[ptScratch->ulFeatures++] = hFeature;

  tCamInfo *ptInfo = ptSlot->ptInfo;
  const CORHANDLE hDevice = ptScratch->hReadOnly;
  if (PrintIfFailed(CorAcqDeviceGetFeatureValueByName(hDevice, "Width", &ptInfo->iWidth, sizeof(int32_t))))
    return false;
  *piWidth = ptInfo->iWidth;
  if (PrintIfFailed(CorAcqDeviceGetFeatureValueByName(hDevice, "Height", &ptInfo->iHeight, sizeof(int32_t))))
    return false;
  *piHeight = ptInfo->iHeight;
  if (PrintIfFailed(CorAcqDeviceGetFeatureValueByName(hDevice, "SaperaBufferFormat", &ptGenie->lBufFormat,
                                    sizeof(int32_t))))
    return false;
  if (PrintIfFailed(CorAcqDeviceGetFeatureValueByName(hDevice, "MACAddress", ptInfo->szMAC, GENIE_MAC_READ_SIZE)))
    return false;
  // A camera fills all 18 bytes; the 20-byte field stays a terminated text.
  ptInfo->szMAC[GENIE_MAC_READ_SIZE] = '\0';
  for (uint32_t b = 0; b < GENIE_MAC_READ_SIZE; ++b) {
    if (ptInfo->szMAC[b] == ':') ptInfo->szMAC[b] = '-';
  }
  CorAcqDeviceRelease(hDevice);
  ptScratch->hReadOnly = 0;
  return true;
}

/* Opens the slot's device, frame buffer and transfer.  A device that cannot
 * be opened leaves the slot closed and is not a failure; what a slot made
 * before a later step failed goes at once, since teardown reaches only open
 * slots. */
bool OpenCamera(const tSlotView *ptSlot) {
  const int32_t iOpened = OpenSlotObjects(ptSlot, kMissingDeviceQuiet);
  if (iOpened == GENIE_SLOT_NO_DEVICE) return true;
  if (iOpened != GENIE_SLOT_OPENED) return false;
  AtomicStore(&ptSlot->ptDev->bOpen, 1);
  ptSlot->ptInfo->bUse = 1;
  return true;
}

/* Exchanges the cameras of two slots: camera info, server and device entry
 * as a whole, and what the per-camera entries hold of their cameras (the
 * slots' words are at rest, and the entries stay where they are). */
void SwapSlots(tGenie *ptGenie, int32_t i, int32_t j) {
  tCamInfo tInfo = ptGenie->atCamInfo[i];
  ptGenie->atCamInfo[i] = ptGenie->atCamInfo[j];
  ptGenie->atCamInfo[j] = tInfo;
  const uint32_t hServer = ptGenie->ahServer[i];
  ptGenie->ahServer[i] = ptGenie->ahServer[j];
  ptGenie->ahServer[j] = hServer;
  tCamDev tDev = ptGenie->atCamDev[i];
  ptGenie->atCamDev[i] = ptGenie->atCamDev[j];
  ptGenie->atCamDev[j] = tDev;
  // No transfer is connected yet, so no callback reads these entries now.
  tGenieAcq[i].ExchangeCameraWith(&tGenieAcq[j]);
}

/* Byte-wise comparison as unsigned values; a text that ends first is the
 * smaller. */
int CompareMac(const char *szA, const char *szB) {
  return strcmp(szA, szB);  // strcmp compares as unsigned char
}

bool RunSetup(tGenie *ptGenie, int32_t *piWidth, int32_t *piHeight, tSetupScratch *ptScratch) {
  if (!ResetTables(ptGenie)) return false;

  if (PrintIfFailed(CorManOpen())) return false;
  uint32_t ulCount = 0;
  if (PrintIfFailed(CorManGetServerCount(&ulCount))) return false;
  if (ulCount <= 1) {
    PrintLineUnflushed("No Genie cameras connected\n");
    return false;
  }
  if (ulCount > kMaxServers) {
    PrintLineUnflushed("# of Genie cameras reduced from %d to %d\n", static_cast<int>(ulCount - 1), GENIE_MAX_CAMS);
    ulCount = kMaxServers;
  }
  char szSysName[COR_SERVER_NAME_SIZE] = "";
  if (PrintIfFailed(CorManGetServerByIndex(kSystemServerIndex, szSysName, &ptGenie->hSysServer))) return false;
  const int32_t n = static_cast<int32_t>(ulCount) - 1;

  // The outputs get the size of the camera read last; they are written only
  // once every camera has been read and every device opening tried.
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  for (int32_t i = 0; i < n; ++i) {
    const tSlotView tSlot = SlotAt(ptGenie, i);
    if (!ReadCamera(&tSlot, ptScratch, &iWidth, &iHeight)) return false;
  }
  ptGenie->iNumCams = n;

  for (int32_t i = 0; i < n; ++i) {
    const tSlotView tSlot = SlotAt(ptGenie, i);
    if (!OpenCamera(&tSlot)) return false;
  }
  if (piWidth != nullptr) *piWidth = iWidth;
  if (piHeight != nullptr) *piHeight = iHeight;

  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n; ++j) {
      if (CompareMac(ptGenie->atCamInfo[i].szMAC, ptGenie->atCamInfo[j].szMAC) > 0) SwapSlots(ptGenie, i, j);
    }
    // Connected only now that the slot holds its final camera: the frame
    // callback's context is the slot's entry, whose camera the sort
    // exchanges.  A
    // connection that fails is not unwound here: the slot is open, so
    // teardown releases it.
    const tSlotView tSlot = SlotAt(ptGenie, i);
    if (AtomicLoad(&tSlot.ptDev->bOpen) == 1 && !ConnectSlotTransfer(&tSlot)) return false;
    tCamDev *ptDev = tSlot.ptDev;
    ptDev->dExposureSent = GENIE_EXPOSURE_AFTER_SETUP;
    tSlot.ptInfo->iSlot = i;
    AtomicStore(&ptGenie->aiCamMap[i], i);
    ptDev->dGainSent = GENIE_GAIN_AFTER_SETUP;
    ptDev->dBlackSent = GENIE_BLACK_AFTER_SETUP;
  }

  for (uint32_t f = 0; f < ptScratch->ulFeatures; ++f) {
    const CORSTATUS ulStatus = CorFeatureFree(ptScratch->ahFeature[f]);
    if (ulStatus != 0) PrintCorStatus(ulStatus);
  }
  ptScratch->ulFeatures = 0;
  return true;
}

/* Releases what a failed set-up made that teardown cannot reach. */
void ReleaseScratch(tSetupScratch *ptScratch) {
  for (uint32_t f = 0; f < ptScratch->ulFeatures; ++f) CorFeatureFree(ptScratch->ahFeature[f]);
  ptScratch->ulFeatures = 0;
  if (ptScratch->hReadOnly != 0) CorAcqDeviceRelease(ptScratch->hReadOnly);
  ptScratch->hReadOnly = 0;
}

}  // namespace

int32_t SetupRecord(int32_t lUnused, int32_t *piWidth, int32_t *piHeight, tGenie *ptGenie) {
  (void)lUnused;
  // From inside the completion callback set-up would release and remake
  // the transfer that is calling back.
  if (InHostCallback()) {
    PrintRefusedInCallback("ztGenieSetup");
    return -1;
  }
  if (ptGenie == nullptr) return GENIE_STATUS_NOT_SET_UP;
  if (!GET_WRITE_LOCK(&ptGenie->lRWState)) {
    PrintLine("ztGenieSetup: GET_WRITE_LOCK(&ptGenie->lRWState) failed\n");
    return -1;
  }
  // Set up again without a teardown between: what the record still holds
  // goes first, as teardown would release it, or the new handles would be
  // stored over the old ones and a running live transfer would go on.
  AtomicStore(&ptGenie->lMagic, 0);
  if (RecordHoldsCameras(ptGenie)) {
    tTeardownMarks tMarks;
    QuiesceRecord(ptGenie, &tMarks);
    ReleaseRecord(ptGenie, kszSetup);
  }
  AtomicStore(&ptGenie->ptLiveObj, static_cast<tAcqObject *>(nullptr));
  AtomicStore(&ptGenie->iLiveCam, GENIE_EMPTY_SLOT);
  AtomicStore(&ptGenie->bLive, 0);

  tSetupScratch tScratch = {};
  const bool bOk = RunSetup(ptGenie, piWidth, piHeight, &tScratch);
  if (!bOk) ReleaseScratch(&tScratch);
  if (bOk) AtomicStore(&ptGenie->lMagic, GENIE_MAGIC);
  RELEASE_WRITE_LOCK(&ptGenie->lRWState);
  return bOk ? 0 : -1;
}
