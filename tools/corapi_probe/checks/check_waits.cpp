/* The checks of how transfers end, as Fennick's waits, stops and forced
 * completions rely on it: CorXferWait on a transfer stopped, never started
 * and already ended (acquire/acquire.h StopTransferAndWait, used by the
 * forced completion of pending_frame.cpp, the slot close and the software
 * trigger; live.cpp's stop; the waits before each start in single_frame.cpp
 * and live.cpp); the status of a wait that runs out (frame_wait.cpp); and a
 * disconnect while running and after a stop (setup/slot_release.cpp). */
#include "acquire.h"
#include "feature_bounds.h"
#include "probe_checks.h"

namespace {

constexpr uint32_t kulPromptMs = 100;         // a wait that need not wait returns within this
constexpr uint32_t kulFrameWaitMs = 1000;
constexpr uint32_t kulFirstCallMs = 2000;     // how long a running transfer is given for its first frame
constexpr uint32_t kulStopHoldMs = 20;        // a callback stays inside this long, so a stop may meet one
constexpr uint32_t kulTimeoutWaitMs = 300;    // the wait that must run out
constexpr double kdTimeoutShare = 0.8;        // it must last at least this share of its time-out
constexpr uint32_t kulRunOnMs = 200;          // how long frames are looked for after a refused disconnect
constexpr int32_t kiTriggerOn = 1;
constexpr uint32_t kulStatusByteMask = 0xFFu;

std::string WaitText(const std::string &sWhat, CORSTATUS ulStatus, double dMs) {
  return sWhat + " returned " + ProbeStatusText(ulStatus) + " after " + ProbeMsText(dMs);
}

bool Prompt(CORSTATUS ulStatus, double dMs) { return ulStatus == 0 && dMs < kulPromptMs; }

/* Starts the transfer continuously and waits for its first frame. */
CORSTATUS StartRunning(tProbeTransfer &tXfer) {
  const uint32_t ulBefore = tXfer.tCallbacks.ulCalls.load();
  const CORSTATUS ulStatus = CorXferStart(tXfer.hXfer, COR_XFER_COUNT_CONTINUOUS);
  if (ulStatus == 0) ProbeAwaitCalls(tXfer.tCallbacks, ulBefore + 1u, kulFirstCallMs);
  return ulStatus;
}

void CheckStoppedWait(tProbeContext &tCtx, tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckStoppedWait;
  std::string sDiffers;
  std::string sFennick;
  const std::string sNever = WaitText("a wait on a transfer never started", tXfer.ulNeverStartedStatus, tXfer.dNeverStartedMs);
  // One frame, then a second wait on the transfer it ended.
  CORSTATUS ulStatus = CorXferStart(tXfer.hXfer, GENIE_XFER_ONE_FRAME);
  if (ulStatus == 0) ulStatus = CorXferWait(tXfer.hXfer, kulFrameWaitMs);
  auto tBefore = tProbeClock::now();
  const CORSTATUS ulEnded = ulStatus == 0 ? CorXferWait(tXfer.hXfer, kulFrameWaitMs) : ulStatus;
  const std::string sEnded = WaitText("a wait on an ended transfer", ulEnded, ProbeMs(tBefore, tProbeClock::now()));
  const bool bEndedPrompt = Prompt(ulEnded, ProbeMs(tBefore, tProbeClock::now()));
  if (!Prompt(tXfer.ulNeverStartedStatus, tXfer.dNeverStartedMs) || !bEndedPrompt) {
    sDiffers = (Prompt(tXfer.ulNeverStartedStatus, tXfer.dNeverStartedMs) ? "" : sNever + "; ") + (bEndedPrompt ? "" : sEnded);
    sFennick = "ztGenieAcquire and the live start wait for the transfer before each start, and ztGenieWaitAcquire "
               "with nothing pending waits for it too: each then costs that wait";
  }
  // A running transfer stopped while a callback may be inside.
  tXfer.tCallbacks.ulHoldMs = kulStopHoldMs;
  ulStatus = StartRunning(tXfer);
  const CORSTATUS ulStop = ulStatus == 0 ? CorXferStop(tXfer.hXfer) : ulStatus;
  tBefore = tProbeClock::now();
  const CORSTATUS ulStopped = ulStop == 0 ? CorXferWait(tXfer.hXfer, GENIE_STOPPED_XFER_WAIT_MS) : ulStop;
  const double dStoppedMs = ProbeMs(tBefore, tProbeClock::now());
  const bool bCallbackInside = tXfer.tCallbacks.lInside.load() != 0;
  tXfer.tCallbacks.ulHoldMs = 0;
  if (ulStop != 0 && ulStatus == 0) CorXferWait(tXfer.hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  const std::string sStopped = WaitText("CorXferStop then CorXferWait", ulStopped, dStoppedMs) +
                               " (Fennick's bound " + std::to_string(GENIE_STOPPED_XFER_WAIT_MS) + " ms)";
  if (ulStatus != 0 || ulStop != 0) {
    sDiffers += (sDiffers.empty() ? "" : "; ") + std::string("a continuous start or its stop failed (") + ProbeStatusText(ulStop) + ")";
    sFennick += (sFennick.empty() ? "" : "; ") + std::string("a forced completion and a live stop then leave the transfer running");
  } else if (ulStopped == 0 && dStoppedMs < GENIE_STOPPED_XFER_WAIT_MS && !bCallbackInside) {
    ProbeSetting(tCtx, "stopped_wait", "prompt");
  } else if (ulStopped == 0) {
    sDiffers += (sDiffers.empty() ? "" : "; ") + sStopped + (bCallbackInside ? ", with a frame callback still running" : "");
    sFennick += (sFennick.empty() ? "" : "; ") + std::string("a forced completion may hand the host's object back while a frame callback still copies into it");
    ProbeSetting(tCtx, "stopped_wait", "prompt");
  } else {
    const bool bAtOnce = dStoppedMs < GENIE_STOPPED_XFER_WAIT_MS / 2u;
    ProbeSetting(tCtx, "stopped_wait", bAtOnce ? "timeout_at_once" : "timeout_at_deadline");
    sDiffers += (sDiffers.empty() ? "" : "; ") + sStopped;
    sFennick += (sFennick.empty() ? "" : "; ") +
                std::string(bAtOnce ? "Fennick takes the returned wait for the transfer's end: a forced completion, the camera "
                                      "order's slot close and the software trigger go on while a frame callback may still copy "
                                      "into the host's image, and a live stop returns -1 with status 64 though it stopped"
                                    : "every forced completion, slot close and software trigger waits its whole bound, and a "
                                      "live stop returns -1 with status 64 after the live object's timeout");
  }
  if (sDiffers.empty()) {
    ProbeOk(tCtx, eCheck, sStopped + ", with no callback running after it; " + sNever + "; " + sEnded);
  } else {
    ProbeDiffers(tCtx, eCheck, sDiffers, sFennick);
  }
}

void CheckTimeout(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckTimeout;
  std::vector<tProbeSaved> vSaved;
  if (!ProbeSave(tCamera.hDevice, {GENIE_FEATURE_TRIGGER_ENABLE, GENIE_FEATURE_TRIGGER_SOURCE}, &vSaved) ||
      ProbeWriteFeature(tCamera.hDevice, GENIE_FEATURE_TRIGGER_SOURCE, GENIE_TRIGGER_SOURCE_DEFAULT) != 0 ||
      ProbeWriteFeature(tCamera.hDevice, GENIE_FEATURE_TRIGGER_ENABLE, kiTriggerOn) != 0) {
    ProbeRestore(tCamera.hDevice, vSaved);
    ProbeNotChecked(tCtx, eCheck, "the trigger cannot be read or switched on, so no frame can be kept from coming (see features)");
    return;
  }
  // With the trigger on and no trigger, the frame does not come.
  CORSTATUS ulStatus = CorXferStart(tXfer.hXfer, GENIE_XFER_ONE_FRAME);
  const auto tBefore = tProbeClock::now();
  if (ulStatus == 0) ulStatus = CorXferWait(tXfer.hXfer, kulTimeoutWaitMs);
  const double dMs = ProbeMs(tBefore, tProbeClock::now());
  StopTransferAndWait(tXfer.hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
  // Appended piece by piece: gcc 12 at -O3 takes "text" + std::string for
  // an overlapping copy (a false -Wrestrict).
  std::string sWhat = "a wait of ";
  sWhat.append(std::to_string(kulTimeoutWaitMs)).append(" ms for a frame that does not come");
  std::string sSeen = WaitText(sWhat, ulStatus, dMs);
  if (!sRestore.empty()) sSeen.append("; ").append(sRestore);
  if (ulStatus == 0) {
    ProbeNotChecked(tCtx, eCheck, sSeen + ": a frame came with the trigger on and no trigger");
    return;
  }
  ProbeSetting(tCtx, "timeout_status", ProbeStatusText(ulStatus));
  if ((ulStatus & kulStatusByteMask) != COR_STATUS_TIMEOUT_BYTE) {
    ProbeDiffers(tCtx, eCheck, sSeen + ", whose lowest byte is not 0x62",
                 "Fennick does not take it for a time-out: ztGenieAcquire and ztGenieWaitAcquire print it and return -1 "
                 "with status 0, and the frame stays pending (no forced completion) until a later wait or the camera's next start");
    return;
  }
  if (dMs < kulTimeoutWaitMs * kdTimeoutShare) {
    ProbeDiffers(tCtx, eCheck, sSeen + ", before its time-out",
                 "Fennick completes the frame by force with status 64 sooner than the host's timeout");
    return;
  }
  ProbeOk(tCtx, eCheck, sSeen + ": the camera library's time-out, which Fennick reports as status 64");
}

}  // namespace

void ProbeCheckWaits(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer) {
  std::vector<tProbeSaved> vSaved;
  if (!ProbeSave(tCamera.hDevice, {GENIE_FEATURE_TRIGGER_ENABLE}, &vSaved) ||
      ProbeWriteFeature(tCamera.hDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF) != 0) {
    ProbeNotChecked(tCtx, kProbeCheckStoppedWait, "the trigger cannot be read or switched off (see features)");
  } else {
    CheckStoppedWait(tCtx, tXfer);
  }
  ProbeRestore(tCamera.hDevice, vSaved);
  CheckTimeout(tCtx, tCamera, tXfer);
}

void ProbeCheckDisconnect(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckDisconnect;
  std::vector<tProbeSaved> vSaved;
  if (!ProbeSave(tCamera.hDevice, {GENIE_FEATURE_TRIGGER_ENABLE}, &vSaved) ||
      ProbeWriteFeature(tCamera.hDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF) != 0) {
    ProbeRestore(tCamera.hDevice, vSaved);
    ProbeNotChecked(tCtx, eCheck, "the trigger cannot be read or switched off (see features)");
    return;
  }
  const CORSTATUS ulStart = StartRunning(tXfer);
  const CORSTATUS ulRunning = ulStart == 0 ? CorXferDisconnect(tXfer.hXfer) : ulStart;
  const uint32_t ulCalls = tXfer.tCallbacks.ulCalls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(kulRunOnMs));
  const bool bRanOn = tXfer.tCallbacks.ulCalls.load() != ulCalls;
  StopTransferAndWait(tXfer.hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  const CORSTATUS ulAfterStop = CorXferDisconnect(tXfer.hXfer);
  // Connected again for the checks after this one, as set-up left it.
  const CORSTATUS ulAgain = CorXferConnect(tXfer.hXfer);
  tXfer.bConnected = ulAgain == 0;
  const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
  const std::string sAfter = "after CorXferStop and its wait, CorXferDisconnect returned " + ProbeStatusText(ulAfterStop) +
                             (sRestore.empty() ? "" : "; " + sRestore);
  if (ulStart != 0) {
    ProbeNotChecked(tCtx, eCheck, "a continuous start failed (" + ProbeStatusText(ulStart) + ")");
    return;
  }
  if (ulRunning == 0) {
    ProbeSetting(tCtx, "disconnect_running", "accepted");
    ProbeDiffers(tCtx, eCheck, "CorXferDisconnect of a running transfer was accepted; " + sAfter,
                 "Fennick stops a transfer that may still run before it disconnects it (slot_release.cpp), so teardown "
                 "and the camera order are not changed by it; a transfer it took for ended is disconnected at once");
    return;
  }
  ProbeSetting(tCtx, "disconnect_running", "refused");
  if (!bRanOn || ulAfterStop != 0) {
    ProbeDiffers(tCtx, eCheck,
                 "CorXferDisconnect of a running transfer was refused (" + ProbeStatusText(ulRunning) + ") and " +
                     (bRanOn ? "its frames went on" : "no frame came after it") + "; " + sAfter,
                 "teardown and the camera order print a refused disconnect and free the transfer and buffer anyway");
    return;
  }
  ProbeOk(tCtx, eCheck, "CorXferDisconnect of a running transfer was refused (" + ProbeStatusText(ulRunning) +
                            ") and its frames went on; " + sAfter);
}
