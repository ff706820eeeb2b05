/* _OpenSlot and _CloseSlot: open or close one camera slot, the single-slot
 * counterparts of set-up's opening and of teardown.  Only the camera order
 * calls them, with the record's write lock held. */
#include "acquire.h"
#include "atomic_field.h"
#include "corapi.h"
#include "genie.h"
#include "setup_internal.h"
#include "status_printer.h"

namespace {

constexpr uint32_t kDeviceIndex = 0;

bool ValidSlot(int32_t iSlot) { return iSlot >= 0 && iSlot < GENIE_MAX_CAMS; }

/* Prints a failed status; true when the call failed. */
bool Failed(CORSTATUS ulStatus) {
  if (ulStatus == 0) return false;
  PrintCorStatus(ulStatus);
  return true;
}

}  // namespace

int32_t _CloseSlot(tGenie *ptGenie, int32_t iSlot) {
  if (!ValidSlot(iSlot)) return -1;
  tCamDev *ptDev = &ptGenie->atCamDev[iSlot];
  if (AtomicLoad(&ptDev->bOpen) == 0) return -1;
  tGenieAcqEntry *ptEntry = &tGenieAcq[iSlot];
  // The camera order has waited out every pending frame, but a frame
  // completed by force whose stop was refused, or a start that failed, can
  // leave the transfer armed; it is stopped first so the camera library is
  // not asked to disconnect a running transfer.  Its object may be one the
  // host has given up, so the wait is bounded without reading it.
  if (FrameOutstanding(ptEntry)) StopTransferAndWait(ptDev->hXfer);
  DisconnectSlotTransfer(ptDev->hXfer);
  CorXferFree(ptDev->hXfer);
  CorBufferFree(AtomicLoad(&ptEntry->hBuffer));
  CorAcqDeviceRelease(ptDev->hAcqDevice);
  CloseDoneEvent(ptEntry);
  AtomicStore(&ptDev->bOpen, 0);
  return 0;
}

int32_t _OpenSlot(tGenie *ptGenie, int32_t iSlot) {
  if (!ValidSlot(iSlot)) return -1;
  tCamDev *ptDev = &ptGenie->atCamDev[iSlot];
  if (AtomicLoad(&ptDev->bOpen) != 0) return -1;
  tGenieAcqEntry *ptEntry = &tGenieAcq[iSlot];
  if (AtomicLoad(&ptEntry->hDoneEvent) == nullptr) {
    const HANDLE hEvent = NewDoneEvent("_ztGenieOrder");
    // Without its event the slot stays closed: nothing could tell a waiting
    // thread that its frame has come.
    if (hEvent == nullptr) return -1;
    AtomicStore(&ptEntry->hDoneEvent, hEvent);
  }

  CORHANDLE hDevice = 0;
  if (Failed(CorAcqDeviceGetHandle(ptGenie->ahServer[iSlot], kDeviceIndex, &hDevice))) return 1;
  ptDev->hAcqDevice = hDevice;
  CorAcqDeviceLoadFeatures(hDevice, GENIE_CONFIG_FILE);

  // What this call made goes again when a later step fails: a closed slot is
  // out of reach of _CloseSlot and of teardown, so it would leak.
  const tCamInfo *ptInfo = &ptGenie->atCamInfo[iSlot];
  CORHANDLE hBuffer = 0;
  if (Failed(CorBufferNew(ptGenie->hSysServer, static_cast<uint32_t>(ptInfo->iWidth),
                           static_cast<uint32_t>(ptInfo->iHeight), static_cast<uint32_t>(ptGenie->lBufFormat),
                           COR_BUFFER_TYPE_CONTIGUOUS, &hBuffer))) {
    CorAcqDeviceRelease(hDevice);
    return -1;
  }
  AtomicStore(&ptEntry->hBuffer, hBuffer);
  CORHANDLE hXfer = 0;
  if (Failed(CorXferNew(ptGenie->ahServer[iSlot], hDevice, hBuffer, nullptr, &hXfer))) {
    CorBufferFree(hBuffer);
    CorAcqDeviceRelease(hDevice);
    return -1;
  }
  ptDev->hXfer = hXfer;
  if (Failed(CorXferRegisterCallback(hXfer, COR_XFER_EVENT_END_OF_FRAME, _FrameCallback, ptEntry)) ||
      Failed(CorXferSetPrm(hXfer, COR_XFER_PRM_CYCLE_MODE, COR_XFER_CYCLE_MODE_VALUE)) ||
      Failed(CorXferConnect(hXfer))) {
    CorXferFree(hXfer);
    CorBufferFree(hBuffer);
    CorAcqDeviceRelease(hDevice);
    return -1;
  }
  AtomicStore(&ptDev->bOpen, 1);
  return 0;
}
