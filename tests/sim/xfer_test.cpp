/* Transfers of the simulator in manual mode: frames that land only when a
 * test says so, the states a transfer goes through, and the promise that no
 * callback runs once Disconnect or Free has returned. */
#include <atomic>
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Leaves room for kiCam + 1, camera 3, which several tests open as a second camera and which is
// still below kulCameras.
constexpr uint32_t kiCam = 2;

class XferTest : public SimTest {
 protected:
  // Sets no mode: the tests count on CorSimReset leaving the simulator in manual mode, where a
  // started frame waits for CorSimLandFrame.
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, RecordCallback, &tRecorder, true, &tCam));
  }

  /* True when the buffer holds exactly frame ulFrame of camera iCam. */
  ::testing::AssertionResult BufferHoldsFrame(uint32_t iCam, uint32_t ulFrame) {
    // Takes the picture's size from the default configuration, so it only fits cameras set up with
    // Config, as SimTest does.
    const CorSimCameraConfig tConfig = Config(iCam);
    std::vector<uint8_t> vRow(tConfig.ulWidth), vExpected(tConfig.ulWidth);
    for (uint32_t r = 0; r < tConfig.ulHeight; ++r) {
      // Reads one row at a time by its offset from the start of the buffer, one byte per pixel: at
      // a width of 64, row 2 starts at offset 128.
      if (CorBufferRead(tCam.hBuffer, r * tConfig.ulWidth, 0, vRow.data(), tConfig.ulWidth) != 0) {
        return ::testing::AssertionFailure() << "read of row " << r << " failed";
      }
      CorSimPatternRow(iCam, ulFrame, r, vExpected.data(), tConfig.ulWidth);
      if (vRow != vExpected) return ::testing::AssertionFailure() << "row " << r << " differs";
    }
    return ::testing::AssertionSuccess();
  }

  tCallbackRecorder tRecorder;
  tCamObjects tCam;
};

TEST_F(XferTest, OneFrameLandsOnlyWhenAskedWithTheExactPictureAndOneCallback) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  const CORSTATUS ulWait = CorXferWait(tCam.hXfer, kulShortWaitMs);
  EXPECT_EQ(ulWait, CORSIM_STATUS_TIMEOUT);
  // The full status carries more than the kind of error; its low byte alone has to say timeout.
  EXPECT_EQ(ulWait & 0xFFu, COR_STATUS_TIMEOUT_BYTE);
  EXPECT_EQ(Calls(&tRecorder), 0u);
  EXPECT_EQ(CorSimFramesLanded(kiCam), 0u);

  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  // CorSimLandFrame returns after the callback has.
  EXPECT_EQ(Calls(&tRecorder), 1u);
  // The recorder's fields are read here without its mutex. That works because the landing call has
  // returned and manual mode lands nothing by itself, so no callback can be writing them.
  EXPECT_EQ(tRecorder.pLastContext, &tRecorder);
  EXPECT_EQ(tRecorder.ulLastEventType, COR_XFER_EVENT_END_OF_FRAME);
  // The event count starts at 1 while the frame number checked below starts at 0, so the first
  // frame is event 1 and frame 0.
  EXPECT_EQ(tRecorder.vEventCounts, std::vector<uint32_t>{1});
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), 0u);
  EXPECT_TRUE(BufferHoldsFrame(kiCam, 0));
  // 99 is neither a configured camera nor the expected frame, so the checks below pass only if the
  // call wrote both values.
  uint32_t iFrameCam = 99, ulFrame = 99;
  ASSERT_EQ(CorSimBufferFrame(tCam.hBuffer, &iFrameCam, &ulFrame), 1);
  EXPECT_EQ(iFrameCam, kiCam);
  EXPECT_EQ(ulFrame, 0u);
  EXPECT_EQ(CorSimXferCamera(tCam.hXfer), static_cast<int32_t>(kiCam));

  // The one frame ended the transfer: nothing more lands until a new start.
  EXPECT_EQ(CorSimLandFrame(kiCam), CORSIM_STATUS_NOT_READY);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(CorSimFramesLanded(kiCam), 2u);
  EXPECT_EQ(tRecorder.vEventCounts, (std::vector<uint32_t>{1, 2}));
  EXPECT_TRUE(BufferHoldsFrame(kiCam, 1));
  // Shows that the second frame replaced the first, and that BufferHoldsFrame can tell two frames
  // apart.
  EXPECT_FALSE(BufferHoldsFrame(kiCam, 0));
}

TEST_F(XferTest, FrameNumbersCountPerCameraAcrossTransfers) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  ASSERT_EQ(CorXferFree(tCam.hXfer), 0u);
  // Reuses the same device and buffer. No callback is registered on the new transfer, so the test
  // goes by the buffer and the landed count instead of the recorder.
  ASSERT_EQ(CorXferNew(tCam.hServer, tCam.hDevice, tCam.hBuffer, nullptr, &tCam.hXfer), 0u);
  ASSERT_EQ(CorXferConnect(tCam.hXfer), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  // Frame 0 landed through the freed transfer, so the new transfer's first frame is number 1, not
  // 0 again.
  EXPECT_TRUE(BufferHoldsFrame(kiCam, 1));
  EXPECT_EQ(CorSimFramesLanded(kiCam), 2u);
}

TEST_F(XferTest, AnNFrameStartEndsAfterItsNthFrame) {
  constexpr uint32_t kulFrames = 3;
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulFrames), 0u);
  for (uint32_t i = 0; i < kulFrames; ++i) {
    // Polled before each landing: with 0, 1 and 2 of the 3 frames landed the transfer still runs,
    // and only the third ends it.
    EXPECT_EQ(CorXferWait(tCam.hXfer, 0), CORSIM_STATUS_TIMEOUT) << i;
    ASSERT_EQ(CorSimLandFrame(kiCam), 0u) << i;
  }
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), 0u);
  EXPECT_EQ(CorSimLandFrame(kiCam), CORSIM_STATUS_NOT_READY);
  EXPECT_EQ(tRecorder.vEventCounts, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(XferTest, LandingNeedsAKnownCameraWithARunningTransfer) {
  // Camera numbers run from 0 to 3, so kulCameras is the first one out of range.
  EXPECT_EQ(CorSimLandFrame(kulCameras), CORSIM_STATUS_OUT_OF_RANGE);
  EXPECT_EQ(CorSimLandFrameAsync(kulCameras), CORSIM_STATUS_OUT_OF_RANGE);
  // This camera's transfer is connected but was never started, which is refused with the same
  // status as having no transfer at all.
  EXPECT_EQ(CorSimLandFrameAsync(kiCam), CORSIM_STATUS_NOT_READY);
  // A camera without any transfer.
  EXPECT_EQ(CorSimLandFrame(0), CORSIM_STATUS_NOT_READY);
  EXPECT_EQ(Calls(&tRecorder), 0u);
}

TEST_F(XferTest, StartNeedsAConnectionAndAnIdleTransfer) {
  tCamObjects tOther;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam + 1, nullptr, nullptr, false, &tOther));
  EXPECT_EQ(CorXferStart(tOther.hXfer, kulOneFrame), CORSIM_STATUS_NOT_CONNECTED);

  // A count of 0 is refused and leaves the transfer idle, as the start on the next line shows by
  // succeeding.
  EXPECT_EQ(CorXferStart(tCam.hXfer, 0), CORSIM_STATUS_INVALID_ARGUMENT);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), CORSIM_STATUS_TRANSFER_BUSY);
  EXPECT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), CORSIM_STATUS_TRANSFER_BUSY);
  // Disconnecting a running transfer changes nothing: its frame still lands.
  EXPECT_EQ(CorXferDisconnect(tCam.hXfer), CORSIM_STATUS_TRANSFER_BUSY);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(Calls(&tRecorder), 1u);

  // The single frame has landed and ended the start, so the disconnect that was busy a moment ago
  // now works. It takes a new connect before the transfer can start again.
  EXPECT_EQ(CorXferDisconnect(tCam.hXfer), 0u);
  EXPECT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), CORSIM_STATUS_NOT_CONNECTED);
  ASSERT_EQ(CorXferConnect(tCam.hXfer), 0u);
  EXPECT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
}

TEST_F(XferTest, StopDropsTheFrameNotYetLandedAndEndsTheWait) {
  EXPECT_EQ(CorXferStop(tCam.hXfer), 0u);  // not running: fine too
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  // The landed frame does not end a continuous start; only the stop below does.
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), CORSIM_STATUS_TIMEOUT);

  // Waits up to 10 s, far longer than the stop takes to come, so a result of 0 means that the stop
  // ended the wait. Running out of time would give CORSIM_STATUS_TIMEOUT.
  std::thread thWaiter([&] { EXPECT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs * 5), 0u); });
  // Gives the waiter time to be waiting; it passes either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(kulShortWaitMs));
  EXPECT_EQ(CorXferStop(tCam.hXfer), 0u);
  thWaiter.join();
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), 0u);
  EXPECT_EQ(CorSimLandFrame(kiCam), CORSIM_STATUS_NOT_READY);
  EXPECT_EQ(Calls(&tRecorder), 1u);
  // A stopped transfer starts again.
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  EXPECT_EQ(CorSimLandFrame(kiCam), 0u);
}

TEST_F(XferTest, WaitReturnsAtOnceWhenNothingRuns) {
  tCamObjects tOther;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam + 1, nullptr, nullptr, true, &tOther));
  // Never started, and (below) finished: a zero timeout is enough for 0.
  EXPECT_EQ(CorXferWait(tOther.hXfer, 0), 0u);
  ASSERT_EQ(CorXferStart(tOther.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam + 1), 0u);
  EXPECT_EQ(CorXferWait(tOther.hXfer, 0), 0u);
}

TEST_F(XferTest, TransferNeedsTheDevicesOwnServerAndLiveHandles) {
  tCamObjects tOther;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam + 1, nullptr, nullptr, false, &tOther));
  // Stays 0 through the four refused calls below, which shows that a failed CorXferNew leaves the
  // caller's handle alone.
  CORHANDLE hXfer = 0;
  // Both handles are live, but the server is camera 3's and the device camera 2's. That counts as
  // a bad argument, whereas a handle of the wrong kind, as in the next two calls, is an invalid
  // handle.
  EXPECT_EQ(CorXferNew(tOther.hServer, tCam.hDevice, tCam.hBuffer, nullptr, &hXfer), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorXferNew(tCam.hServer, tCam.hBuffer, tCam.hBuffer, nullptr, &hXfer), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorXferNew(tCam.hServer, tCam.hDevice, tCam.hDevice, nullptr, &hXfer), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorXferNew(tCam.hServer, tCam.hDevice, tCam.hBuffer, nullptr, nullptr), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(hXfer, 0u);
  // A second transfer of the same device and buffer is fine.
  ASSERT_EQ(CorXferNew(tCam.hServer, tCam.hDevice, tCam.hBuffer, nullptr, &hXfer), 0u);
  EXPECT_NE(hXfer, tCam.hXfer);
  EXPECT_EQ(CorXferSetPrm(hXfer, COR_XFER_PRM_CYCLE_MODE, COR_XFER_CYCLE_MODE_VALUE), 0u);
}

/* A callback that takes its time, so a test can act while it runs. */
struct tSlowCallback {
  // Callbacks inside right now: 0 when none is running. The counters are atomic because a test
  // reads them while the callback may be running on another thread.
  std::atomic<int32_t> iInside{0};
  std::atomic<uint32_t> ulEntered{0};
  std::atomic<uint32_t> ulLeft{0};
  tCallbackRecorder tEntered;  // notified as each callback starts
};

// Long enough for a test to act while the callback sleeps. Tests that expect no further callback
// sleep twice as long, 120 ms, so that a late one would have shown up.
constexpr uint32_t kulSlowCallbackMs = 60;

uint32_t COR_CALL SlowCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  auto *ptSlow = static_cast<tSlowCallback *>(pContext);
  // The counters go up before the recorder is notified, so a test woken by WaitForCalls already
  // sees this callback as entered.
  ++ptSlow->iInside;
  ++ptSlow->ulEntered;
  // RecordCallback casts its context to tCallbackRecorder, so it must be given the recorder inside
  // the struct and not pContext.
  RecordCallback(&ptSlow->tEntered, ulEventType, ulEventCount);
  std::this_thread::sleep_for(std::chrono::milliseconds(kulSlowCallbackMs));
  // Drops before ulLeft rises: whoever sees a callback counted as left no longer finds it inside.
  --ptSlow->iInside;
  ++ptSlow->ulLeft;
  return 0;
}

class SlowCallbackTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, SlowCallback, &tSlow, true, &tCam));
  }

  /* Starts ulCount frames, queues ulLands of them and returns once the
   * first callback is running. */
  void StartAndEnterCallback(uint32_t ulCount, uint32_t ulLands) {
    ASSERT_EQ(CorXferStart(tCam.hXfer, ulCount), 0u);
    // Queues the frames instead of using CorSimLandFrame, which returns only after the callback
    // has and would leave nothing running for the test to act on. ulLands may be less than
    // ulCount, so that a test can queue the rest itself.
    for (uint32_t i = 0; i < ulLands; ++i) ASSERT_EQ(CorSimLandFrameAsync(kiCam), 0u);
    ASSERT_TRUE(WaitForCalls(&tSlow.tEntered, 1));
  }

  tSlowCallback tSlow;
  tCamObjects tCam;
};

TEST_F(SlowCallbackTest, FramesAskedForBeyondTheStartsFramesAreDropped) {
  constexpr uint32_t kulFrames = 2;
  ASSERT_NO_FATAL_FAILURE(StartAndEnterCallback(kulFrames, 1));
  // While the first callback runs, one frame of the start is still to come:
  // both are queued, only one of them can land.
  ASSERT_EQ(CorSimLandFrameAsync(kiCam), 0u);
  ASSERT_EQ(CorSimLandFrameAsync(kiCam), 0u);
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  // The wait ends with the second frame's callback. The extra 120 ms give the surplus third
  // request time to enter a callback, should it not have been dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(kulSlowCallbackMs * 2));
  EXPECT_EQ(tSlow.ulEntered.load(), kulFrames);
  EXPECT_EQ(CorSimFramesLanded(kiCam), kulFrames);
}

TEST_F(SlowCallbackTest, WaitAlsoWaitsForTheLastCallbackToReturn) {
  ASSERT_NO_FATAL_FAILURE(StartAndEnterCallback(kulOneFrame, 1));
  ASSERT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
  // The start's only frame has already landed while its callback sleeps. A wait that ended at the
  // landing would find ulLeft still 0.
  EXPECT_EQ(tSlow.ulLeft.load(), 1u);
}

TEST_F(SlowCallbackTest, NoCallbackRunsOnceDisconnectHasReturned) {
  ASSERT_NO_FATAL_FAILURE(StartAndEnterCallback(kulOneFrame, 1));
  // Not refused as busy, since the start's only frame has landed; instead it blocks until the
  // running callback has returned.
  ASSERT_EQ(CorXferDisconnect(tCam.hXfer), 0u);
  EXPECT_EQ(tSlow.iInside.load(), 0);
  EXPECT_EQ(tSlow.ulLeft.load(), 1u);
}

TEST_F(SlowCallbackTest, FreeStopsARunningTransferAndNoCallbackRunsAfterIt) {
  // Of the three queued frames the first is in its callback and two are still pending when the
  // transfer is freed.
  ASSERT_NO_FATAL_FAILURE(StartAndEnterCallback(COR_XFER_COUNT_CONTINUOUS, 3));
  // Needs no stop or disconnect first, unlike CorXferDisconnect, which refuses a running transfer.
  ASSERT_EQ(CorXferFree(tCam.hXfer), 0u);
  EXPECT_EQ(tSlow.iInside.load(), 0);
  // The two frames still queued were dropped, not landed late.
  std::this_thread::sleep_for(std::chrono::milliseconds(kulSlowCallbackMs * 2));
  EXPECT_EQ(tSlow.ulEntered.load(), 1u);
  EXPECT_EQ(CorXferStop(tCam.hXfer), CORSIM_STATUS_INVALID_HANDLE);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulTransfers, 0u);
}

/* What a callback does to its own transfer, and what it got back. */
struct tSelfActions {
  // Filled in by the test after OpenCamera, because the handle does not exist yet when the struct
  // is handed over as context. It has to be set before a frame lands.
  CORHANDLE hXfer = 0;
  bool bRestart = false;   // start one more frame
  bool bTearDown = false;  // stop, disconnect and free
  // Start at 1, so a later 0 proves that the callback made the call and that it succeeded.
  CORSTATUS ulStart = 1, ulStop = 1, ulDisconnect = 1, ulFree = 1, ulWait = 1;
  uint32_t ulCalls = 0;
};

uint32_t COR_CALL SelfCallback(void *pContext, uint32_t, uint32_t) {
  auto *ptSelf = static_cast<tSelfActions *>(pContext);
  ++ptSelf->ulCalls;
  if (ptSelf->bRestart) {
    // Cleared first so that only one more frame is started. Left set, the callback would restart
    // its transfer after every frame.
    ptSelf->bRestart = false;
    ptSelf->ulStart = CorXferStart(ptSelf->hXfer, kulOneFrame);
  }
  if (ptSelf->bTearDown) {
    // Stop comes first because disconnecting a running transfer is refused as busy, and free comes
    // last because it makes the handle invalid for the other calls.
    ptSelf->ulStop = CorXferStop(ptSelf->hXfer);
    // Called from inside the transfer's own callback, so it cannot wait for that callback to
    // return: it would sit out the whole timeout. The test expects 0 here.
    ptSelf->ulWait = CorXferWait(ptSelf->hXfer, kulLongWaitMs);
    ptSelf->ulDisconnect = CorXferDisconnect(ptSelf->hXfer);
    ptSelf->ulFree = CorXferFree(ptSelf->hXfer);
  }
  return 0;
}

TEST_F(SimTest, CallbackMayStartTheNextFrameOfItsOwnTransfer) {
  tSelfActions tSelf;
  tCamObjects tCam;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, SelfCallback, &tSelf, true, &tCam));
  tSelf.hXfer = tCam.hXfer;
  tSelf.bRestart = true;
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(tSelf.ulStart, 0u);
  // Lands the frame that the callback started. Without that start the transfer would have ended
  // with its first frame and this would return CORSIM_STATUS_NOT_READY.
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(tSelf.ulCalls, 2u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), 0u);
}

TEST_F(SimTest, CallbackMayStopDisconnectAndFreeItsOwnTransfer) {
  tSelfActions tSelf;
  tCamObjects tCam;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(kiCam, SelfCallback, &tSelf, true, &tCam));
  tSelf.hXfer = tCam.hXfer;
  tSelf.bTearDown = true;
  // Continuous, so that the transfer is still running when its callback tears it down and the stop
  // has something to end.
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  // Still reports success although the transfer it landed a frame for was freed before it
  // returned.
  ASSERT_EQ(CorSimLandFrame(kiCam), 0u);
  EXPECT_EQ(tSelf.ulStop, 0u);
  EXPECT_EQ(tSelf.ulWait, 0u);
  EXPECT_EQ(tSelf.ulDisconnect, 0u);
  EXPECT_EQ(tSelf.ulFree, 0u);
  // The handle died inside the callback, so even a poll is refused, and the camera has no running
  // transfer left to land a frame on.
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorSimLandFrame(kiCam), CORSIM_STATUS_NOT_READY);
  EXPECT_EQ(tSelf.ulCalls, 1u);
}

}  // namespace
}  // namespace simtest
