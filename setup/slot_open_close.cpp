/* Opening and closing one camera slot: the steps that set-up and the camera
 * order share (open a slot's objects, connect its transfer, unwind an open
 * that failed part way, release one kind of a slot's objects), and the
 * camera order's _OpenSlot and _CloseSlot built from them.
 *
 * Set-up and the camera order make the same camera-library calls in the
 * same order; they differ only where their callers need it: set-up leaves
 * a device that cannot be opened unreported (it is no failure there) and
 * connects only after the MAC sort, while _OpenSlot reports it and connects
 * at once, unwinding everything it made when the connection fails. */
#include "acquire.h"
#include "atomic_field.h"
#include "corapi_trace.h"
#include "genie.h"
#include "setup_internal.h"
#include "slot_view.h"
#include "status_printer.h"

// The host sizes its images from the formats fennick.h names; they are the
// camera library's, which lBufFormat carries unchanged into every buffer.
static_assert(GENIE_BUF_FORMAT_MONO8 == CORSIM_FORMAT_MONO8 && GENIE_BUF_FORMAT_MONO16 == CORSIM_FORMAT_MONO16,
              "the buffer formats of the public header are the camera library's");

int32_t OpenSlotObjects(const tSlotView *ptSlot, tMissingDevice eMissing) {
  tGenie *ptGenie = ptSlot->ptGenie;
  tCamDev *ptDev = ptSlot->ptDev;
  CORHANDLE hDevice = 0;
  const CORSTATUS ulDeviceStatus = CorAcqDeviceGetHandle(*ptSlot->phServer, GENIE_DEVICE_INDEX, &hDevice);
  if (ulDeviceStatus != 0) {
    if (eMissing == kMissingDeviceReported) PrintCorStatus(ulDeviceStatus);
    return GENIE_SLOT_NO_DEVICE;
  }
  ptDev->hAcqDevice = hDevice;
  CorAcqDeviceLoadFeatures(hDevice, GENIE_CONFIG_FILE);

  // What this call made goes again when a later step fails: a closed slot is
  // out of reach of _CloseSlot and of teardown, so it would leak.
  const tCamInfo *ptInfo = ptSlot->ptInfo;
  CORHANDLE hBuffer = 0;
  if (PrintIfFailed(CorBufferNew(ptGenie->hSysServer, static_cast<uint32_t>(ptInfo->iWidth),
                                 static_cast<uint32_t>(ptInfo->iHeight), static_cast<uint32_t>(ptGenie->lBufFormat),
                                 COR_BUFFER_TYPE_CONTIGUOUS, &hBuffer))) {
    UnwindSlotOpen(ptSlot, kMadeDevice);
    return GENIE_SLOT_OPEN_FAILED;
  }
  ptSlot->ptEntry->BindBuffer(hBuffer);
  CORHANDLE hXfer = 0;
  if (PrintIfFailed(CorXferNew(*ptSlot->phServer, hDevice, hBuffer, nullptr, &hXfer))) {
    UnwindSlotOpen(ptSlot, kMadeBuffer);
    return GENIE_SLOT_OPEN_FAILED;
  }
  ptDev->hXfer = hXfer;
  return GENIE_SLOT_OPENED;
}

bool ConnectSlotTransfer(const tSlotView *ptSlot) {
  const CORHANDLE hXfer = ptSlot->ptDev->hXfer;
  if (PrintIfFailed(CorXferRegisterCallback(hXfer, COR_XFER_EVENT_END_OF_FRAME, _FrameCallback, ptSlot->ptEntry)))
    return false;
  if (PrintIfFailed(CorXferSetPrm(hXfer, COR_XFER_PRM_CYCLE_MODE, COR_XFER_CYCLE_MODE_VALUE))) return false;
  return !PrintIfFailed(CorXferConnect(hXfer));
}

void UnwindSlotOpen(const tSlotView *ptSlot, tSlotMade eMade) {
  if (eMade >= kMadeTransfer) CorXferFree(ptSlot->ptDev->hXfer);
  if (eMade >= kMadeBuffer) CorBufferFree(ptSlot->ptEntry->Buffer());
  CorAcqDeviceRelease(ptSlot->ptDev->hAcqDevice);
}

void ReleaseSlotPart(const tSlotView *ptSlot, tSlotPart ePart) {
  switch (ePart) {
    case kSlotPartConnection:
      DisconnectSlotTransfer(ptSlot->ptDev->hXfer);
      break;
    case kSlotPartTransfer:
      CorXferFree(ptSlot->ptDev->hXfer);
      break;
    case kSlotPartBuffer:
      CorBufferFree(ptSlot->ptEntry->Buffer());
      break;
    case kSlotPartDevice:
      CorAcqDeviceRelease(ptSlot->ptDev->hAcqDevice);
      break;
  }
}

int32_t _CloseSlot(tGenie *ptGenie, int32_t iSlot) {
  tSlotView tSlot;
  if (!ViewSlot(ptGenie, iSlot, &tSlot)) return -1;
  tCamDev *ptDev = tSlot.ptDev;
  if (AtomicLoad(&ptDev->bOpen) == 0) return -1;
  tGenieAcqEntry *ptEntry = tSlot.ptEntry;
  // The camera order has waited out every pending frame, but a frame
  // completed by force whose stop was refused, or a start that failed, can
  // leave the transfer armed; it is stopped first so the camera library is
  // not asked to disconnect a running transfer.  Its object may be one the
  // host has given up, so the wait is bounded without reading it.
  if (ptEntry->FrameOutstanding()) StopTransferAndDrain(ptEntry, ptDev->hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  for (const tSlotPart ePart : katSlotReleaseOrder) ReleaseSlotPart(&tSlot, ePart);
  ptEntry->CloseDoneEvent();
  AtomicStore(&ptDev->bOpen, 0);
  return 0;
}

int32_t _OpenSlot(tGenie *ptGenie, int32_t iSlot) {
  tSlotView tSlot;
  if (!ViewSlot(ptGenie, iSlot, &tSlot)) return -1;
  tCamDev *ptDev = tSlot.ptDev;
  if (AtomicLoad(&ptDev->bOpen) != 0) return -1;
  tGenieAcqEntry *ptEntry = tSlot.ptEntry;
  // Without its event the slot stays closed: nothing could tell a waiting
  // thread that its frame has come.
  if (!ptEntry->HasDoneEvent() && !ptEntry->NewDoneEvent(GENIE_ORDER_NAME)) return -1;
  // A slot opened again after a teardown takes frames and waits again.
  ptEntry->ClearTornDown();

  const int32_t iOpened = OpenSlotObjects(&tSlot, kMissingDeviceReported);
  if (iOpened != GENIE_SLOT_OPENED) return iOpened;
  // A slot this call leaves closed must not keep what it made.
  if (!ConnectSlotTransfer(&tSlot)) {
    UnwindSlotOpen(&tSlot, kMadeTransfer);
    return GENIE_SLOT_OPEN_FAILED;
  }
  AtomicStore(&ptDev->bOpen, 1);
  return GENIE_SLOT_OPENED;
}
