// A lossy link (scripts/aravis-netns.sh --lost-ratio, a tenth of all
// packets lost): frames that miss packets are counted and never delivered
// as landed, whether Aravis gives up on them at once (no packet resend) or
// after waiting for packets sent again (resend on; the simulated camera
// never sends any).  A single frame then ends with the camera library's
// time-out, and the host still hears of it once.
#include <gtest/gtest.h>

#include <string>

#include "arv_suite.h"
#include "corarv.h"
#include "netns_guard.h"

namespace {

constexpr double kTimeoutS = 1.0;

struct LossCase {
  const char *szName;
  int32_t bPacketResend;
};

class Lossy : public ArvSuite, public ::testing::WithParamInterface<LossCase> {
 protected:
  void SetUp() override {
    ArvSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_GT(ArvNetnsEnvInt(FENNICK_ARAVIS_ENV_LOST, 0), 0)
        << "these tests need cameras that drop packets: scripts/aravis-netns.sh --lost-ratio";
  }
  void TearDown() override {
    ArvSuite::TearDown();
    CorArvSetPacketResend(1);
  }
};

TEST_P(Lossy, IncompleteFramesAreCountedAndNeverDelivered) {
  CorArvSetPacketResend(GetParam().bPacketResend);
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kTimeoutS);
  int32_t iStatus = -1;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(DoneRecorder::Count(), 1u) << "completed by force, once";
  CorArvXferCounts tCounts{};
  ASSERT_EQ(CorArvGetXferCounts(m_tGenie.atCamDev[0].hXfer, &tCounts), 0u);
  EXPECT_EQ(tCounts.ullDelivered, 0u);
  EXPECT_GT(tCounts.ullIncomplete, 0u);
  // No frame reached the image.
  for (uint8_t bPixel : ptHost->abPixels) ASSERT_EQ(bPixel, kUntouchedByte);
}

INSTANTIATE_TEST_SUITE_P(Resend, Lossy,
                         ::testing::Values(LossCase{"Off", 0}, LossCase{"On", 1}),
                         [](const ::testing::TestParamInfo<LossCase> &tInfo) { return tInfo.param.szName; });

}  // namespace
