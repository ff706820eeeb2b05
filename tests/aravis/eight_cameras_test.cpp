// Eight cameras at once, each on a link of its own shaped to 1 Gbit/s
// (scripts/aravis-netns.sh --cameras 8 --link-rate 1gbit): set-up opens all
// eight, and while camera 0 runs live the other seven each take single
// frames from a host thread of their own.  Every camera delivers whole
// frames of its own size and picture into its own host image, and on clean
// links no frame is incomplete.  The rates themselves are the eight-camera
// benchmark's to measure.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "arv_suite.h"
#include "corarv.h"

namespace {

constexpr int kCameras = 8;
constexpr int kFramesEach = 3;
constexpr double kTimeoutS = 5.0;

using EightCameras = ArvSuite;

TEST_F(EightCameras, AllDeliverTheirOwnFramesAtOnce) {
  ASSERT_EQ(ExpectedCameras(), kCameras) << "run with scripts/aravis-netns.sh --cameras 8";
  SetUpFennick();
  ASSERT_EQ(m_tGenie.iNumCams, kCameras);
  std::vector<HostObject *> aptHosts;
  for (int s = 0; s < kCameras; ++s) aptHosts.push_back(NewObject(static_cast<int16_t>(s), kTimeoutS));

  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieLiveAcquire(&aptHosts[0]->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  std::vector<int> aiDelivered(kCameras, 0);
  std::vector<std::string> asWhy(kCameras);
  std::vector<std::thread> athTakers;
  for (int s = 1; s < kCameras; ++s) {
    athTakers.emplace_back([&, s] {
      HostObject *ptHost = aptHosts[s];
      for (int k = 0; k < kFramesEach; ++k) {
        int32_t iFrameStatus = -1;
        if (ztGenieAcquire(&ptHost->tObj, 1, s, &iFrameStatus, &m_tGenie) != 0 || iFrameStatus != 0) {
          asWhy[s] = "frame " + std::to_string(k) + " ended with status " + std::to_string(iFrameStatus);
          return;
        }
        int32_t iOffset = 0;
        if (!IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                        ptHost->tImage.iPitch, &iOffset, &asWhy[s])) {
          return;
        }
        ++aiDelivered[s];
      }
    });
  }
  for (std::thread &thTaker : athTakers) thTaker.join();
  CorArvXferCounts tLive{};
  ASSERT_EQ(CorArvGetXferCounts(m_tGenie.atCamDev[0].hXfer, &tLive), 0u);
  ASSERT_EQ(ztGenieLiveAcquire(&aptHosts[0]->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_GE(tLive.ullDelivered, static_cast<uint64_t>(kFramesEach)) << "the live camera";

  for (int s = 0; s < kCameras; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s) + ", " + DeviceIdOfSlot(s));
    const CameraSize tSize = SizeOfCamera(DeviceIdOfSlot(s));
    EXPECT_EQ(m_tGenie.atCamInfo[s].iWidth, tSize.iWidth);
    EXPECT_EQ(m_tGenie.atCamInfo[s].iHeight, tSize.iHeight);
    if (s > 0) {
      EXPECT_EQ(aiDelivered[s], kFramesEach) << asWhy[s];
    }
    CorArvXferCounts tCounts{};
    ASSERT_EQ(CorArvGetXferCounts(m_tGenie.atCamDev[s].hXfer, &tCounts), 0u);
    EXPECT_EQ(tCounts.ullIncomplete, 0u);
    EXPECT_EQ(tCounts.ullRejected, 0u);
  }
}

}  // namespace
