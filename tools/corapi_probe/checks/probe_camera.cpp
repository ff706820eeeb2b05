/* What the checks share on one camera: its features read, written and put
 * back, and a transfer made as set-up makes it, with a frame callback that
 * records how the camera library calls it. */
#include "acquire.h"
#include "probe_checks.h"

namespace {

// Reads and writes a device's 32-bit features by name, and builds the buffer and transfer that the
// frame checks use. ProbeSave's list goes to ProbeRestore, which undoes the changes.
// ProbeOpenTransfer hands the camera library a pointer to the transfer's tCallbacks,
// RecordCallback fills it, and ProbeAwaitCalls polls it. ProbeCloseTransfer must follow
// ProbeOpenTransfer, even a failed one, while the tProbeTransfer still exists.
constexpr uint32_t kulAwaitStepMs = 1;
// How long closing waits for a transfer it stopped.
constexpr uint32_t kulCloseWaitMs = GENIE_STOPPED_XFER_WAIT_MS;

uint32_t COR_CALL RecordCallback(void *pContext, uint32_t, uint32_t) {
  auto *ptCallbacks = static_cast<tProbeCallbacks *>(pContext);
  ptCallbacks->lInside.fetch_add(1);
  {
    std::lock_guard<std::mutex> lk(ptCallbacks->mtx);
    ptCallbacks->tLastCall = tProbeClock::now();
    // A default thread id equals no running thread, so ulOnCaller stays 0 until ProbeMarkCaller
    // has been called.
    if (std::this_thread::get_id() == ptCallbacks->tCallerThread) ptCallbacks->ulOnCaller.fetch_add(1);
  }
  // Counted after tLastCall is set but before the hold, so reaching a count means the call has
  // begun, not ended.
  ptCallbacks->ulCalls.fetch_add(1);
  // A callback that takes a while, as Fennick's copy into the host's image
  // does, shows whether a wait returns before it has ended.
  const uint32_t ulHoldMs = ptCallbacks->ulHoldMs.load();
  if (ulHoldMs != 0) std::this_thread::sleep_for(std::chrono::milliseconds(ulHoldMs));
  ptCallbacks->ulReturned.fetch_add(1);
  ptCallbacks->lInside.fetch_sub(1);
  return 0;
}

}  // namespace

CORSTATUS ProbeReadFeature(CORHANDLE hDevice, const char *szName, int32_t *plValue) {
  return CorAcqDeviceGetFeatureValueByName(hDevice, szName, plValue, sizeof(*plValue));
}

CORSTATUS ProbeWriteFeature(CORHANDLE hDevice, const char *szName, int32_t lValue) {
  return CorAcqDeviceSetFeatureValueByName(hDevice, szName, &lValue, sizeof(lValue));
}

// Appends to the list without clearing it. An unreadable feature is skipped and the rest are still
// read, so a false result can leave entries to restore.
bool ProbeSave(CORHANDLE hDevice, const std::vector<const char *> &vNames, std::vector<tProbeSaved> *pvSaved) {
  bool bAll = true;
  for (const char *szName : vNames) {
    int32_t lValue = 0;
    if (ProbeReadFeature(hDevice, szName, &lValue) == 0) {
      pvSaved->push_back({szName, lValue});
    } else {
      bAll = false;
    }
  }
  return bAll;
}

std::string ProbeRestore(CORHANDLE hDevice, const std::vector<tProbeSaved> &vSaved) {
  std::string sFailed;
  // Going backwards also settles a name saved twice: with 5 saved first and 7 later, 7 is written,
  // then 5, the earliest value.
  for (auto it = vSaved.rbegin(); it != vSaved.rend(); ++it) {
    const CORSTATUS ulStatus = ProbeWriteFeature(hDevice, it->sName.c_str(), it->lValue);
    if (ulStatus != 0) {
      sFailed += (sFailed.empty() ? "" : ", ") + it->sName + " could not be put back to " +
                 std::to_string(it->lValue) + " (" + ProbeStatusText(ulStatus) + ")";
    }
  }
  return sFailed;
}

std::string ProbeOpenTransfer(const tProbeContext &tCtx, const tProbeCamera &tCamera, bool bTransfer,
                              tProbeTransfer *ptXfer) {
  CORSTATUS ulStatus = CorBufferNew(tCtx.hSysServer, static_cast<uint32_t>(tCamera.lWidth),
                                    static_cast<uint32_t>(tCamera.lHeight), static_cast<uint32_t>(tCamera.lFormat),
                                    COR_BUFFER_TYPE_CONTIGUOUS, &ptXfer->hBuffer);
  if (ulStatus != 0) {
    // Zero tells ProbeCloseTransfer there is nothing to free, whatever the failed call left here.
    ptXfer->hBuffer = 0;
    return "its frame buffer cannot be made (CorBufferNew " + ProbeStatusText(ulStatus) + ")";
  }
  if (!bTransfer) return "";
  ulStatus = CorXferNew(tCamera.hServer, tCamera.hDevice, ptXfer->hBuffer, nullptr, &ptXfer->hXfer);
  if (ulStatus != 0) {
    ptXfer->hXfer = 0;
    return "its transfer cannot be made (CorXferNew " + ProbeStatusText(ulStatus) + ")";
  }
  ulStatus = CorXferRegisterCallback(ptXfer->hXfer, COR_XFER_EVENT_END_OF_FRAME, RecordCallback, &ptXfer->tCallbacks);
  // The first failing status skips the later steps. hXfer stays set, so closing still frees a
  // transfer that was never connected.
  if (ulStatus == 0) ulStatus = CorXferSetPrm(ptXfer->hXfer, COR_XFER_PRM_CYCLE_MODE, COR_XFER_CYCLE_MODE_VALUE);
  if (ulStatus == 0) ulStatus = CorXferConnect(ptXfer->hXfer);
  if (ulStatus != 0) return "its transfer cannot be connected as set-up connects it (" + ProbeStatusText(ulStatus) + ")";
  ptXfer->bConnected = true;
  const auto tBefore = tProbeClock::now();
  ptXfer->ulNeverStartedStatus = CorXferWait(ptXfer->hXfer, kulCloseWaitMs);
  ptXfer->dNeverStartedMs = ProbeMs(tBefore, tProbeClock::now());
  return "";
}

void ProbeCloseTransfer(tProbeTransfer *ptXfer) {
  if (ptXfer->hXfer != 0) {
    StopTransferAndWait(ptXfer->hXfer, kulCloseWaitMs);
    if (ptXfer->bConnected) CorXferDisconnect(ptXfer->hXfer);
    CorXferFree(ptXfer->hXfer);
  }
  // The buffer goes last because the transfer was made on it. The zeroed handles below make a
  // second close do nothing.
  if (ptXfer->hBuffer != 0) CorBufferFree(ptXfer->hBuffer);
  ptXfer->hXfer = 0;
  ptXfer->hBuffer = 0;
}

void ProbeMarkCaller(tProbeCallbacks &tCallbacks) {
  std::lock_guard<std::mutex> lk(tCallbacks.mtx);
  tCallbacks.tCallerThread = std::this_thread::get_id();
}

// ulCalls is compared with a running total that is not reset here: after 3 calls, waiting for one
// more means passing 4. With ulMs 0 the count is still tested once.
bool ProbeAwaitCalls(const tProbeCallbacks &tCallbacks, uint32_t ulCalls, uint32_t ulMs) {
  const auto tDeadline = tProbeClock::now() + std::chrono::milliseconds(ulMs);
  while (tCallbacks.ulCalls.load() < ulCalls) {
    if (tProbeClock::now() >= tDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kulAwaitStepMs));
  }
  return true;
}
