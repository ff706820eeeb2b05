// A lossy link (scripts/aravis-netns.sh --lost-ratio): frames that miss
// packets are counted and never delivered as landed, so a single frame
// without packet resend ends with the camera library's time-out; with
// resend, Aravis asks for the lost packets again and frames arrive whole.
#include <gtest/gtest.h>

#include <string>

#include "arv_suite.h"
#include "corarv.h"
#include "netns_guard.h"

namespace {

constexpr double kTimeoutS = 1.0;

class Lossy : public ArvSuite {
 protected:
  void SetUp() override {
    ArvSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_GT(_ArvNetnsEnvInt(FENNICK_ARAVIS_ENV_LOST, 0), 0)
        << "these tests need cameras that drop packets: scripts/aravis-netns.sh --lost-ratio";
  }
  void TearDown() override {
    ArvSuite::TearDown();
    CorArvSetPacketResend(1);
  }
};

TEST_F(Lossy, IncompleteFramesAreCountedAndNeverDelivered) {
  CorArvSetPacketResend(0);
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kTimeoutS);
  int32_t iStatus = -1;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 3, &iStatus, &m_tGenie), -1);
  EXPECT_EQ(iStatus, GENIE_STATUS_TIMEOUT);
  // The host still hears of the acquisition once, completed by force.
  EXPECT_EQ(DoneRecorder::Count(), 1u);
  CorArvXferCounts tCounts{};
  ASSERT_EQ(CorArvGetXferCounts(m_tGenie.atCamDev[0].hXfer, &tCounts), 0u);
  EXPECT_EQ(tCounts.ullDelivered, 0u);
  EXPECT_GT(tCounts.ullIncomplete, 0u);
}

TEST_F(Lossy, PacketResendMakesFramesWhole) {
  CorArvSetPacketResend(1);
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kTimeoutS);
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 4, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  int32_t iOffset = -1;
  std::string sWhy;
  EXPECT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                         ptHost->tImage.iPitch, &iOffset, &sWhy))
      << sWhy;
}

}  // namespace
