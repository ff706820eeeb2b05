/* Helpers that quiesce or release one slot: used by teardown and by the
 * camera order, which both must leave no transfer running before they
 * release a slot. */
#include "atomic_field.h"
#include "corapi_trace.h"
#include "kernel_calls.h"
#include "setup_internal.h"
#include "status_printer.h"

void StopSlotTransfer(const tSlotView *ptSlot, const tAcqObject *ptObj) {
  const uint32_t ulTimeout = (ptObj != nullptr && ptObj->ptSettings != nullptr) ? TimeoutMs(ptObj) : 0;
  StopTransferAndDrain(ptSlot->ptEntry, ptSlot->ptDev->hXfer, ulTimeout);
}

void DisconnectSlotTransfer(CORHANDLE hXfer) {
  const CORSTATUS ulStatus = CorXferDisconnect(hXfer);
  if (ulStatus != 0) PrintCorStatus(ulStatus);
}
