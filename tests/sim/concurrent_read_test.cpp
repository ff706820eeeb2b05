/* Buffer reads from several threads at once, as a host's callback and its
 * other threads make them: a read never sees a frame half written, a buffer
 * freed while others read it ends their reads cleanly, and calls are
 * counted on every thread, also on threads that have ended. */
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr uint32_t kulCam = 0;
constexpr uint32_t kulReaders = 3;
constexpr uint32_t kulReadsPerReader = 60;
// Frames counted but perhaps not yet written: the one being written and
// the one counted next.
constexpr uint32_t kulFramesInFlight = 2;
constexpr uint32_t kulFrameIntervalUs = 300;
constexpr uint32_t kulLinesPerReader = 20000;
constexpr uint32_t kulCountingThreads = 4;
constexpr uint32_t kulCallsPerThread = 1000;

class ConcurrentReadTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    OpenCamera(kulCam, nullptr, nullptr, true, &tCam);
    const CorSimCameraConfig tConfig = Config(kulCam);
    ulRowBytes = tConfig.ulWidth * CorSimBytesPerPixel(tConfig.ulFormat);
    ulRows = tConfig.ulHeight;
  }

  /* True when abFrame is frame ulFrame of the camera, byte for byte. */
  bool IsFrame(const std::vector<uint8_t> &abFrame, uint32_t ulFrame) const {
    std::vector<uint8_t> abRow(ulRowBytes);
    for (uint32_t r = 0; r < ulRows; ++r) {
      CorSimPatternRow(kulCam, ulFrame, r, abRow.data(), ulRowBytes);
      if (memcmp(abRow.data(), abFrame.data() + static_cast<size_t>(r) * ulRowBytes, ulRowBytes) != 0) return false;
    }
    return true;
  }

  tCamObjects tCam;
  uint32_t ulRowBytes = 0;
  uint32_t ulRows = 0;
};

TEST_F(ConcurrentReadTest, WholeFrameReadsWhileFramesLandNeverSeeOneHalfWritten) {
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(0, kulFrameIntervalUs, 0), 0u);
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  std::atomic<uint32_t> ulTorn{0};
  std::atomic<uint32_t> ulWhole{0};
  std::vector<std::thread> vReaders;
  for (uint32_t t = 0; t < kulReaders; ++t) {
    vReaders.emplace_back([&] {
      std::vector<uint8_t> abFrame(static_cast<size_t>(ulRowBytes) * ulRows);
      for (uint32_t i = 0; i < kulReadsPerReader; ++i) {
        // A frame is counted before it is written, so the one read lies
        // between the last but one counted before and the last counted after.
        const uint32_t ulBefore = CorSimFramesLanded(kulCam);
        if (CorBufferRead(tCam.hBuffer, 0, 0, abFrame.data(), static_cast<uint32_t>(abFrame.size())) != 0) {
          ++ulTorn;
          continue;
        }
        const uint32_t ulAfter = CorSimFramesLanded(kulCam);
        // Until then the buffer may still hold its zeros.
        if (ulBefore < kulFramesInFlight) continue;
        bool bWhole = false;
        for (uint32_t f = ulBefore - kulFramesInFlight; f < ulAfter && !bWhole; ++f) bWhole = IsFrame(abFrame, f);
        ++(bWhole ? ulWhole : ulTorn);
      }
    });
  }
  for (std::thread &thReader : vReaders) thReader.join();
  ASSERT_EQ(CorXferStop(tCam.hXfer), 0u);
  EXPECT_EQ(ulTorn.load(), 0u);
  EXPECT_GT(ulWhole.load(), 0u);
  EXPECT_GT(CorSimFramesLanded(kulCam), 1u) << "frames must land while the reads run";
}

TEST_F(ConcurrentReadTest, BufferFreedWhileOthersReadEndsTheirReadsCleanly) {
  ASSERT_EQ(CorXferFree(tCam.hXfer), 0u);
  std::atomic<uint32_t> ulStarted{0};
  std::atomic<uint32_t> ulWrong{0};
  std::vector<std::thread> vReaders;
  for (uint32_t t = 0; t < kulReaders; ++t) {
    vReaders.emplace_back([&] {
      std::vector<uint8_t> abRow(ulRowBytes);
      uint32_t ulCount = 0;
      bool bGone = false;
      ++ulStarted;
      for (uint32_t i = 0; i < kulLinesPerReader; ++i) {
        const uint32_t ulRow = i % ulRows;
        const CORSTATUS ulStatus =
            CorBufferReadLine(tCam.hBuffer, 0, ulRow, ulRowBytes - 1, ulRow, &ulCount, abRow.data(), ulRowBytes);
        // Once gone, the buffer stays gone; before, every read succeeds.
        if (ulStatus == CORSIM_STATUS_INVALID_HANDLE) {
          bGone = true;
        } else if (bGone || ulStatus != 0 || ulCount != ulRowBytes) {
          ++ulWrong;
        }
      }
    });
  }
  while (ulStarted.load() < kulReaders) std::this_thread::yield();
  EXPECT_EQ(CorBufferFree(tCam.hBuffer), 0u);
  for (std::thread &thReader : vReaders) thReader.join();
  EXPECT_EQ(ulWrong.load(), 0u);
  ASSERT_EQ(CorAcqDeviceRelease(tCam.hDevice), 0u);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulBuffers, 0u);
}

TEST_F(ConcurrentReadTest, CallsOfEndedThreadsStayCountedUntilReset) {
  const uint32_t ulBefore = CorSimOpCount("CorBufferRead");
  std::vector<std::thread> vThreads;
  for (uint32_t t = 0; t < kulCountingThreads; ++t) {
    vThreads.emplace_back([&] {
      uint8_t ucByte = 0;
      for (uint32_t i = 0; i < kulCallsPerThread; ++i) CorBufferRead(tCam.hBuffer, 0, 0, &ucByte, 1);
    });
  }
  for (std::thread &thCounting : vThreads) thCounting.join();
  EXPECT_EQ(CorSimOpCount("CorBufferRead") - ulBefore, kulCountingThreads * kulCallsPerThread);
  ASSERT_EQ(CorSimReset(), 0u);
  EXPECT_EQ(CorSimOpCount("CorBufferRead"), 0u);
  uint8_t ucByte = 0;
  EXPECT_EQ(CorBufferRead(tCam.hBuffer, 0, 0, &ucByte, 1), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorSimOpCount("CorBufferRead"), 1u);
}

}  // namespace
}  // namespace simtest
