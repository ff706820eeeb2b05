// Stream settings from the environment reach Aravis: each is read back
// from the transfer's own stream object and camera once set-up has
// connected it, frames still arrive whole with them, and malformed values
// give a notice and the default.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "arv_suite.h"
#include "corarv.h"
#include "stream_env.h"

namespace {

constexpr uint32_t kFakePacketSize = 1400;  // the simulated camera's own, which it cannot negotiate
constexpr int64_t kFakePacketDelayNs = 0;

struct SettingsCase {
  const char *szName;
  std::vector<EnvValue> atEnv;
  CorArvStreamSettings tWantFirst;         // slot 0, the camera FNK1
  int64_t llWantOtherDelayNs;              // the last slot's inter-packet delay
  std::vector<std::string> asWantNotices;  // on standard error during set-up
};

void PrintTo(const SettingsCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class StreamSettings : public ArvSuite, public ::testing::WithParamInterface<SettingsCase> {
 protected:
  void TearDown() override {
    ArvSuite::TearDown();
    ClearStreamVariables();
  }
};

TEST_P(StreamSettings, ReachTheStreamAndTheCamera) {
  const SettingsCase &tCase = GetParam();
  SetEnvValues(tCase.atEnv);
  ::testing::internal::CaptureStderr();
  SetUpFennick();
  const std::string sPrinted = ::testing::internal::GetCapturedStderr();
  for (const std::string &sNotice : tCase.asWantNotices) {
    EXPECT_NE(sPrinted.find(sNotice), std::string::npos) << "missing \"" << sNotice << "\" in:\n" << sPrinted;
  }
  if (tCase.asWantNotices.empty()) {
    EXPECT_EQ(sPrinted.find("fennick-aravis:"), std::string::npos) << sPrinted;
  }

  ASSERT_EQ(DeviceIdOfSlot(0).substr(DeviceIdOfSlot(0).size() - 4), "FNK1");
  CorArvStreamSettings tHave{};
  ASSERT_EQ(CorArvGetStreamSettings(m_tGenie.atCamDev[0].hXfer, &tHave), 0u);
  const CorArvStreamSettings &tWant = tCase.tWantFirst;
  EXPECT_EQ(tHave.bSocketBufferAuto, tWant.bSocketBufferAuto);
  EXPECT_EQ(tHave.lSocketBufferBytes, tWant.lSocketBufferBytes);
  EXPECT_EQ(tHave.ulPacketTimeoutUs, tWant.ulPacketTimeoutUs);
  EXPECT_EQ(tHave.ulFrameRetentionUs, tWant.ulFrameRetentionUs);
  EXPECT_EQ(tHave.bPacketResend, tWant.bPacketResend);
  EXPECT_EQ(tHave.ulPacketSize, tWant.ulPacketSize);
  EXPECT_EQ(tHave.llPacketDelayNs, tWant.llPacketDelayNs);
  CorArvStreamSettings tOther{};
  ASSERT_EQ(CorArvGetStreamSettings(m_tGenie.atCamDev[ExpectedCameras() - 1].hXfer, &tOther), 0u);
  EXPECT_EQ(tOther.llPacketDelayNs, tCase.llWantOtherDelayNs);

  // Frames come whole with these settings, in packets of that size.
  HostObject *ptHost = NewObject(0);
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  int32_t iOffset = 0;
  std::string sWhy;
  EXPECT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows, ptHost->tImage.iPitch,
                         &iOffset, &sWhy))
      << sWhy;
  CorArvStreamStatistics tStats{};
  ASSERT_EQ(CorArvGetStreamStatistics(m_tGenie.atCamDev[0].hXfer, &tStats), 0u);
  EXPECT_GE(tStats.ullCompleted, 1u);
  EXPECT_EQ(tStats.ullFailures, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StreamSettings,
    ::testing::Values(
        // The simulated camera's inter-packet delay goes to 1000 ns.
        // Automatic socket buffer (one frame), Aravis's time-outs, resend on,
        // the packet size the camera has, and its own delay.
        SettingsCase{"Defaults", {}, {1, 0, 20000, 100000, 1, kFakePacketSize, kFakePacketDelayNs}, kFakePacketDelayNs, {}},
        SettingsCase{"Fixed",
                     {{"FENNICK_ARAVIS_SOCKET_BUFFER", "2M"},
                      {"FENNICK_ARAVIS_PACKET_TIMEOUT_US", "5000"},
                      {"FENNICK_ARAVIS_FRAME_RETENTION_US", "40000"},
                      {"FENNICK_ARAVIS_PACKET_RESEND", "off"},
                      {"FENNICK_ARAVIS_PACKET_SIZE", "1000"},
                      {"FENNICK_ARAVIS_PACKET_DELAY_NS", "FNK1=800"}},
                     {0, 2 << 20, 5000, 40000, 0, 1000, 800},
                     kFakePacketDelayNs,
                     {}},
        SettingsCase{"AutomaticBufferAndDelayForAll",
                     {{"FENNICK_ARAVIS_PACKET_DELAY_NS", "500"}, {"FENNICK_ARAVIS_SOCKET_BUFFER", "auto"}},
                     {1, 0, 20000, 100000, 1, kFakePacketSize, 500},
                     500,
                     {}},
        // A value the camera refuses leaves the camera's own, with a notice.
        SettingsCase{"DelayTheCameraRefuses",
                     {{"FENNICK_ARAVIS_PACKET_DELAY_NS", "4000"}},
                     {1, 0, 20000, 100000, 1, kFakePacketSize, kFakePacketDelayNs},
                     kFakePacketDelayNs,
                     {"does not take FENNICK_ARAVIS_PACKET_DELAY_NS=4000", "it keeps its own inter-packet delay"}},
        SettingsCase{"Malformed",
                     {{"FENNICK_ARAVIS_SOCKET_BUFFER", "big"},
                      {"FENNICK_ARAVIS_PACKET_TIMEOUT_US", "fast"},
                      {"FENNICK_ARAVIS_PACKET_RESEND", "2"},
                      {"FENNICK_ARAVIS_PACKET_SIZE", "jumbo"}},
                     {1, 0, 20000, 100000, 1, kFakePacketSize, kFakePacketDelayNs},
                     kFakePacketDelayNs,
                     {"fennick-aravis: FENNICK_ARAVIS_SOCKET_BUFFER=big is neither \"auto\" nor a size",
                      "fennick-aravis: FENNICK_ARAVIS_PACKET_TIMEOUT_US=fast is not a whole number",
                      "fennick-aravis: FENNICK_ARAVIS_PACKET_RESEND=2 is neither \"on\" nor \"off\"; using on",
                      "fennick-aravis: FENNICK_ARAVIS_PACKET_SIZE=jumbo is neither \"auto\" nor a size"}}),
    [](const ::testing::TestParamInfo<SettingsCase> &tInfo) { return tInfo.param.szName; });

// The control interface refuses a transfer that has no stream.
TEST_F(ArvSuite, StreamSettingsNeedAConnectedTransfer) {
  SetUpFennick();
  const CORHANDLE hXfer = m_tGenie.atCamDev[0].hXfer;
  ASSERT_EQ(CorXferDisconnect(hXfer), 0u);
  CorArvStreamSettings tSettings{};
  CorArvStreamStatistics tStats{};
  EXPECT_EQ(CorArvGetStreamSettings(hXfer, &tSettings) & CORARV_STATUS_KIND_MASK, CORARV_KIND_NOT_CONNECTED);
  EXPECT_EQ(CorArvGetStreamStatistics(hXfer, &tStats) & CORARV_STATUS_KIND_MASK, CORARV_KIND_NOT_CONNECTED);
  EXPECT_EQ(CorArvGetStreamSettings(hXfer, nullptr) & CORARV_STATUS_KIND_MASK, CORARV_KIND_INVALID_ARGUMENT);
  ASSERT_EQ(CorXferConnect(hXfer), 0u);
}

}  // namespace
