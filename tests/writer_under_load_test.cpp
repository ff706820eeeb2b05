// Writers of the context record under a steady load of readers: while two
// host threads acquire with waiting on their own cameras, one after the
// other without a pause, there is hardly a moment with no read hold on the
// record.  A writer that waits must still get in once the holds it found
// have gone: live starts and stops on a third camera, the camera order, and
// teardown each take the record's write lock here without a time-out.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"

namespace {

constexpr uint32_t kulCameras = 3;
constexpr int16_t knLoadCams[] = {0, 1};
constexpr int16_t knWriterCam = 2;
constexpr double kdTimeoutS = 1.0;
constexpr int32_t kiWriterRuns = 10;
// Frames land by themselves a little after each start, so every waited
// acquisition holds the record for a few milliseconds.
constexpr uint32_t kulOneFrameDelayUs = 2000;
constexpr uint32_t kulFrameIntervalUs = 5000;
constexpr uint32_t kulJitterUs = 1000;
// The load runs this long before the writer starts, so both readers are
// in their stride.
constexpr DWORD kdwLoadLeadMs = 20;
constexpr int32_t kiLiveFramePolls = 2000;  // of a millisecond each
constexpr char kszLockTimeout[] = "GET_WRITE_LOCK: Timeout";
constexpr size_t kulShownChars = 400;  // of a long output, what a failure shows

size_t CountOf(const std::string &sText, const std::string &sWhat) {
  size_t ulCount = 0;
  for (size_t ulAt = sText.find(sWhat); ulAt != std::string::npos; ulAt = sText.find(sWhat, ulAt + 1)) ++ulCount;
  return ulCount;
}

class WriterUnderLoadTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    SetUpTimedCameras(kulCameras, kulOneFrameDelayUs, kulFrameIntervalUs, kulJitterUs);
  }

  // Starts one thread per load camera that acquires with waiting until
  // StopLoad; each counts the acquisitions that succeeded.
  void StartLoad() {
    for (int16_t nCam : knLoadCams) {
      HostObject *ptHost = NewObject(nCam, kdTimeoutS);
      m_atLoad.emplace_back([this, ptHost] {
        while (!m_bStop.load()) {
          int32_t iStatus = -7;
          if (ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie) == 0 && iStatus == 0) ++m_ulLoadFrames;
        }
      });
    }
    Sleep(kdwLoadLeadMs);
  }

  void StopLoad() {
    m_bStop = true;
    for (std::thread &tThread : m_atLoad) tThread.join();
    m_atLoad.clear();
  }

  static void WaitForLiveFrame(HostObject *ptLive) {
    for (int32_t i = 0; i < kiLiveFramePolls && AtomicLoad(&ptLive->tState.bLiveFrame) == 0; ++i) Sleep(1);
  }

  // The camera order with the order set-up chose: it changes nothing.
  int32_t OrderAsItIs() {
    tCamInfo atOrder[GENIE_MAX_CAMS];
    memcpy(atOrder, m_tGenie.atCamInfo, sizeof(atOrder));
    return _ztGenieOrder(&m_tGenie, atOrder);
  }

  std::atomic<bool> m_bStop{false};
  std::atomic<uint32_t> m_ulLoadFrames{0};
  std::vector<std::thread> m_atLoad;
};

TEST_F(WriterUnderLoadTest, LiveStartsAndStopsOnAThirdCameraGetTheirLock) {
  HostObject *ptLive = NewObject(knWriterCam, kdTimeoutS);
  int32_t iStarts = 0;
  int32_t iStops = 0;
  StartLoad();
  const std::string sOut = CaptureStdout([&] {
    for (int32_t i = 0; i < kiWriterRuns; ++i) {
      int32_t iStatus = -7;
      // The last run's later frames raised the flag again.
      AtomicStore(&ptLive->tState.bLiveFrame, 0);
      if (ztGenieLiveAcquire(&ptLive->tObj, 1, i, &iStatus, &m_tGenie) == 0 && iStatus == 0) ++iStarts;
      // A stop before the first live frame waits for it in vain; this
      // test is about the lock, so the stop comes after a frame.
      WaitForLiveFrame(ptLive);
      iStatus = -7;
      if (ztGenieLiveAcquire(&ptLive->tObj, 0, 0, &iStatus, &m_tGenie) == 0 && iStatus == 0) ++iStops;
    }
  });
  StopLoad();
  printf("under load: %d/%d live starts and %d/%d stops succeeded, %u waited frames on the other cameras\n", iStarts,
         kiWriterRuns, iStops, kiWriterRuns, m_ulLoadFrames.load());
  EXPECT_EQ(iStarts, kiWriterRuns);
  EXPECT_EQ(iStops, kiWriterRuns) << sOut.substr(0, kulShownChars);
  EXPECT_EQ(CountOf(sOut, kszLockTimeout), 0u) << sOut.substr(0, kulShownChars);
  EXPECT_GT(m_ulLoadFrames.load(), 0u) << "the readers must have run alongside";
}

TEST_F(WriterUnderLoadTest, CameraOrderGetsItsLock) {
  StartLoad();
  const std::string sOut = CaptureStdout([&] {
    for (int32_t i = 0; i < kiWriterRuns; ++i) EXPECT_EQ(OrderAsItIs(), 0);
  });
  StopLoad();
  printf("under load: %zu of %d camera orders timed out on the record's lock\n", CountOf(sOut, kszLockTimeout),
         kiWriterRuns);
  EXPECT_EQ(CountOf(sOut, kszLockTimeout), 0u) << sOut.substr(0, kulShownChars);
  // The order waited out the readers' frames and changed nothing.
  for (int32_t k = 0; k < static_cast<int32_t>(kulCameras); ++k) EXPECT_EQ(m_tGenie.aiCamMap[k], k);
}

TEST_F(WriterUnderLoadTest, TeardownGetsItsLockAndTheReadersAreRefusedAfterIt) {
  StartLoad();
  const std::string sOut = TearDownGenie();
  // A reader that finished just before teardown took the lock may still be
  // counting its frame; after a pause every further acquisition is refused.
  Sleep(kdwLoadLeadMs);
  const uint32_t ulFramesAfterTeardown = m_ulLoadFrames.load();
  Sleep(kdwLoadLeadMs);
  StopLoad();
  printf("under load: teardown %s its lock\n", sOut.find("failed") == std::string::npos ? "got" : "did not get");
  EXPECT_TRUE(sOut == "ztGenieTearDown complete\n") << sOut.substr(0, kulShownChars);
  // Every acquisition after teardown is refused: the slots are closed.
  EXPECT_EQ(m_ulLoadFrames.load(), ulFramesAfterTeardown);
  EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0);
}

}  // namespace
