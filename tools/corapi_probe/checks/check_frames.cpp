/* The checks of how frames come, as single frames and the live acquisition
 * rely on it (acquire/single_frame.cpp, delivery.cpp, frame_wait.cpp,
 * live.cpp): one callback per frame on the camera library's own thread,
 * ended before CorXferWait returns; the buffer reads delivery makes; and a
 * live run's rate. */
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "acquire.h"
#include "feature_bounds.h"
#include "probe_checks.h"

namespace {

// Checks a camera library on a transfer that already exists: single frames, a continuous run, and
// reads of the frame buffer. The first two save the camera's features, switch the trigger off,
// start the transfer, judge it by counters that the frame callback updates, and put the features
// back. Each check ends in one verdict: ok, not checked, or differs, the last with what was found
// and what it means for Fennick. The buffer check changes no feature and works on whatever the
// buffer holds.
constexpr uint32_t kulFrames = 20;           // frames whose start-to-callback latency is measured
constexpr uint32_t kulFrameWaitMs = 1000;    // each one's CorXferWait
constexpr uint32_t kulHoldMs = 5;            // how long the first frame's callback stays inside
constexpr uint32_t kulLateCallMs = 50;       // how long a second callback is looked for after the frames
constexpr uint32_t kulLiveMs = 2000;         // the live run
constexpr int32_t kiLiveMilliHz = 30000;     // its programmed rate
constexpr double kdLiveSlack = 0.5;          // a rate within half of that either way is right
constexpr double kdMsPerSecond = 1000.0;
constexpr size_t kulRateTextSize = 160;
constexpr uint8_t kucGuard = 0xA5;           // fills the bytes past a read that must not be touched

/* Puts the trigger off for frames that come by themselves, noting what to put back. */
bool TriggerOff(const tProbeCamera &tCamera, std::vector<tProbeSaved> *pvSaved) {
  // Saves the frame rate as well, though only the trigger is written here, because ProbeCheckLive
  // changes the rate next. When the write fails pvSaved is already filled, so callers restore on
  // false too.
  if (!ProbeSave(tCamera.hDevice, {GENIE_FEATURE_TRIGGER_ENABLE, kszFeatureFrameRate}, pvSaved)) return false;
  return ProbeWriteFeature(tCamera.hDevice, GENIE_FEATURE_TRIGGER_ENABLE, GENIE_TRIGGER_OFF) == 0;
}

}  // namespace

void ProbeCheckFrames(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckOneFrame;
  std::vector<tProbeSaved> vSaved;
  if (!TriggerOff(tCamera, &vSaved)) {
    ProbeRestore(tCamera.hDevice, vSaved);
    ProbeNotChecked(tCtx, eCheck, "the trigger cannot be read or switched off (see features)");
    return;
  }
  tProbeCallbacks &tCalls = tXfer.tCallbacks;
  // Has to run on the thread that makes the starts below, since ulOnCaller is read as the
  // callbacks that ran on that thread.
  ProbeMarkCaller(tCalls);
  std::vector<double> vLatencyMs;
  std::string sDiffers;
  std::string sFennick;
  // Stops at the first difference, so sDiffers and sFennick describe that one frame and are not
  // overwritten by later ones.
  for (uint32_t ulFrame = 0; ulFrame < kulFrames && sDiffers.empty(); ++ulFrame) {
    // Holding the first callback for 5 ms widens the gap in which a wait that returns too early
    // finds it still running. The other frames run without the delay.
    tCalls.ulHoldMs = ulFrame == 0 ? kulHoldMs : 0;
    // The counters run on across frames and checks, so each frame is judged by the difference from
    // this value.
    const uint32_t ulBefore = tCalls.ulCalls.load();
    const auto tStart = tProbeClock::now();
    CORSTATUS ulStatus = CorXferStart(tXfer.hXfer, GENIE_XFER_ONE_FRAME);
    if (ulStatus == 0) ulStatus = CorXferWait(tXfer.hXfer, kulFrameWaitMs);
    const uint32_t ulCalls = tCalls.ulCalls.load() - ulBefore;
    // Sampled right after the wait. Both halves must hold: no callback is inside, and as many have
    // returned as were entered.
    const bool bEnded = tCalls.lInside.load() == 0 && tCalls.ulReturned.load() == tCalls.ulCalls.load();
    // The order of the cases matters: a failed start or wait says nothing about the callback
    // count, and whether the callback had ended is only worth asking once there was exactly one.
    if (ulStatus != 0) {
      sDiffers = "frame " + std::to_string(ulFrame) + ": start or wait failed (" + ProbeStatusText(ulStatus) + ")";
      sFennick = "ztGenieAcquire reports the failure and completes the frame by force";
    } else if (tCalls.ulOnCaller.load() != 0) {
      sDiffers = "the frame callback ran on the thread that called CorXferStart, before CorXferStart returned";
      sFennick = "Fennick copes (it hands the frame's lock over before the start), but the host's completion "
                 "callback then runs inside ztGenieAcquire on the host's own thread, and a host that waits there "
                 "for something its completion callback does waits for itself";
      ProbeSetting(tCtx, "callback_thread", "caller");
    } else if (ulCalls != 1) {
      sDiffers = "frame " + std::to_string(ulFrame) + " gave " + std::to_string(ulCalls) +
                 " callbacks by the time CorXferWait returned 0";
      sFennick = ulCalls == 0 ? "ztGenieWaitAcquire then waits for the done event up to the timeout and completes the frame by force"
                              : "a second callback copies another frame into an image the host may already use";
    } else if (!bEnded) {
      sDiffers = "CorXferWait returned 0 while the frame callback was still running";
      sFennick = "Fennick's waits then go on to the done event, which the callback sets last, so nothing is lost; "
                 "but a forced completion may hand the object back while the callback still copies into it";
    }
    // The callback writes tLastCall, so it is read under the lock. With no callback for this frame
    // it would still hold an earlier frame's time, hence the test on ulCalls.
    std::lock_guard<std::mutex> lk(tCalls.mtx);
    if (ulCalls != 0) vLatencyMs.push_back(ProbeMs(tStart, tCalls.tLastCall));
  }
  // The loop may have ended on frame 0 with the hold still set, and the same transfer serves other
  // checks.
  tCalls.ulHoldMs = 0;
  if (sDiffers.empty()) {
    const uint32_t ulCalls = tCalls.ulCalls.load();
    // Looks for a callback that arrives after its wait is over; the loop itself would miss one
    // that follows the last frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(kulLateCallMs));
    if (tCalls.ulCalls.load() != ulCalls) {
      sDiffers = "a callback came after the last frame's CorXferWait had returned";
      sFennick = "a late callback copies a frame into the image of an acquisition already completed";
    }
  }
  const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
  // An empty text means everything was put back. A failed restore becomes the verdict only when
  // the frames themselves showed no difference.
  if (!sRestore.empty() && sDiffers.empty()) {
    sDiffers = sRestore;
    sFennick = "the camera is left as the probe set it";
  }
  if (!sDiffers.empty()) {
    // The branch for callbacks on the caller has recorded its own value, and this condition keeps
    // it from being overwritten.
    if (tCalls.ulOnCaller.load() == 0) ProbeSetting(tCtx, "callback_thread", "worker");
    ProbeDiffers(tCtx, eCheck, sDiffers, sFennick);
    return;
  }
  ProbeSetting(tCtx, "callback_thread", "worker");
  // Reached only when every frame gave one callback, so there are 20 values and front() and back()
  // exist. The median is element 10 of the sorted list, the upper of the two middle ones.
  std::sort(vLatencyMs.begin(), vLatencyMs.end());
  ProbeOk(tCtx, eCheck,
          "each of " + std::to_string(kulFrames) + " frames gave one callback, on a thread of the library's, ended "
          "before CorXferWait returned; start to callback " + ProbeMsText(vLatencyMs.front()) + " min, " +
              ProbeMsText(vLatencyMs[vLatencyMs.size() / 2u]) + " median, " + ProbeMsText(vLatencyMs.back()) + " max");
}

void ProbeCheckLive(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckLive;
  std::vector<tProbeSaved> vSaved;
  // The rate is written only once TriggerOff has succeeded, and so has saved the old rate for the
  // restore.
  if (!TriggerOff(tCamera, &vSaved) || ProbeWriteFeature(tCamera.hDevice, kszFeatureFrameRate, kiLiveMilliHz) != 0) {
    ProbeRestore(tCamera.hDevice, vSaved);
    ProbeNotChecked(tCtx, eCheck, "the trigger or the frame rate cannot be set (see features)");
    return;
  }
  tProbeCallbacks &tCalls = tXfer.tCallbacks;
  const uint32_t ulBefore = tCalls.ulCalls.load();
  const auto tStart = tProbeClock::now();
  const CORSTATUS ulStatus = CorXferStart(tXfer.hXfer, COR_XFER_COUNT_CONTINUOUS);
  if (ulStatus == 0) std::this_thread::sleep_for(std::chrono::milliseconds(kulLiveMs));
  // Counted before the stop, so frames that land while the transfer winds down do not raise the
  // rate.
  const uint32_t ulCalls = tCalls.ulCalls.load() - ulBefore;
  // Uses the time that really passed, since a sleep can last longer than the 2000 ms asked for.
  const double dSeconds = ProbeMs(tStart, tProbeClock::now()) / kdMsPerSecond;
  // Runs after a failed start too, and before the restore, so that the features are written back
  // once the transfer has been told to stop.
  StopTransferAndWait(tXfer.hXfer, GENIE_STOPPED_XFER_WAIT_MS);
  const std::string sRestore = ProbeRestore(tCamera.hDevice, vSaved);
  if (ulStatus != 0) {
    ProbeDiffers(tCtx, eCheck, "a continuous CorXferStart failed (" + ProbeStatusText(ulStatus) + ")",
                 "ztGenieLiveAcquire prints the status and returns -1; the live acquisition stays recorded until its stop");
    return;
  }
  const double dRate = static_cast<double>(ulCalls) / dSeconds;
  // The feature counts in thousandths of a hertz: 30000 / 1000 is 30 frames per second.
  const double dWanted = kiLiveMilliHz / kdMsPerSecond;
  char szRate[kulRateTextSize];
  snprintf(szRate, sizeof(szRate), "%u callbacks in %.2f s, %.1f frames per second at \"FrameRate\" %d",
           static_cast<unsigned>(ulCalls), dSeconds, dRate, kiLiveMilliHz);
  // With a slack of 0.5 the accepted range is 15 to 45 frames per second, so about 30 to 90
  // callbacks in a run of two seconds.
  if (ulCalls < 2 || dRate < dWanted * (1.0 - kdLiveSlack) || dRate > dWanted * (1.0 + kdLiveSlack)) {
    ProbeDiffers(tCtx, eCheck, szRate + (sRestore.empty() ? "" : "; " + sRestore),
                 "a live host sees its live-frame flag at that rate, not at the rate it asked for");
    return;
  }
  ProbeOk(tCtx, eCheck, szRate + (sRestore.empty() ? "" : "; " + sRestore));
}

void ProbeCheckBufferReads(tProbeContext &tCtx, const tProbeCamera &tCamera, const tProbeTransfer &tXfer) {
  const int32_t eCheck = kProbeCheckBufferReads;
  // The sizes are in bytes: a 16-bit image of 640 by 480 has rows of 1280 bytes and 614400 bytes
  // in all. Width and height must be at least 1, because the unsigned ulRow - 1 and ulRows - 1
  // below would wrap at zero.
  const uint32_t ulBytesPerPixel = static_cast<uint32_t>(tCamera.lFormat) == CORSIM_FORMAT_MONO16 ? 2u : 1u;
  const uint32_t ulRow = static_cast<uint32_t>(tCamera.lWidth) * ulBytesPerPixel;
  const uint32_t ulRows = static_cast<uint32_t>(tCamera.lHeight);
  const uint32_t ulBytes = ulRow * ulRows;
  // One byte longer than the read, so a write just past the end changes the guard and stays inside
  // the vector.
  std::vector<uint8_t> vWhole(ulBytes + 1u, kucGuard);
  std::vector<uint8_t> vLine(ulRow + 1u, kucGuard);
  std::string sDiffers;
  const auto fnNote = [&](const std::string &sText) { sDiffers += (sDiffers.empty() ? "" : ", ") + sText; };
  // The row reads below are compared with this copy, so no transfer may put a new frame in the
  // buffer in between.
  CORSTATUS ulStatus = CorBufferRead(tXfer.hBuffer, 0, 0, vWhole.data(), ulBytes);
  if (ulStatus != 0) fnNote("a read of the whole buffer (" + std::to_string(ulBytes) + " bytes) failed (" + ProbeStatusText(ulStatus) + ")");
  if (vWhole[ulBytes] != kucGuard) fnNote("a read of the whole buffer wrote past its end");
  // Delivery reads a row as pixels 0 .. row length - 1, one byte each.
  for (const uint32_t ulY : {0u, ulRows - 1u}) {
    uint32_t ulCount = 0;
    // Filled afresh for each row, so that bytes left from the row before cannot pass for this one
    // and the guard is whole again.
    vLine.assign(ulRow + 1u, kucGuard);
    ulStatus = CorBufferReadLine(tXfer.hBuffer, 0, ulY, ulRow - 1u, ulY, &ulCount, vLine.data(), ulRow);
    if (ulStatus != 0) {
      fnNote("row " + std::to_string(ulY) + " cannot be read as delivery reads it (" + ProbeStatusText(ulStatus) + ")");
    } else if (memcmp(vLine.data(), vWhole.data() + static_cast<size_t>(ulY) * ulRow, ulRow) != 0) {
      fnNote("row " + std::to_string(ulY) + " read alone differs from the same row of the whole read");
    } else if (vLine[ulRow] != kucGuard) {
      fnNote("row " + std::to_string(ulY) + " was read past its end");
    }
  }
  // The vector has room for the extra byte, so a library that does carry out the long read still
  // writes inside it.
  vWhole.assign(ulBytes + 1u, kucGuard);
  if (CorBufferRead(tXfer.hBuffer, 0, 0, vWhole.data(), ulBytes + 1u) == 0) fnNote("a read one byte longer than the buffer succeeded");
  uint32_t ulCount = 0;
  // Rows count from 0, so ulRows is the first one outside: row 480 of an image 480 rows high.
  if (CorBufferReadLine(tXfer.hBuffer, 0, ulRows, ulRow - 1u, ulRows, &ulCount, vLine.data(), ulRow) == 0) {
    fnNote("a read of the row past the last succeeded");
  }
  if (!sDiffers.empty()) {
    ProbeDiffers(tCtx, eCheck, sDiffers,
                 "_FrameCallback sets lError to -1 on a failed read and the host gets the frame incomplete; a read past "
                 "the buffer that succeeds puts bytes of no frame into a host image larger than the camera's");
    return;
  }
  ProbeOk(tCtx, eCheck, "CorBufferRead of the whole buffer and CorBufferReadLine of its first and last rows give the "
                        "same bytes; reads past the buffer are refused");
}
