// Feature writes through Fennick's parameter programming reach the camera
// under the standard names and units, read back through Aravis past the
// library; features the camera does not have, and values it does not take,
// are refused with texts that say which and why.
#include <gtest/gtest.h>

#include <string>

#include "arv_suite.h"
#include "corarv.h"

namespace {

constexpr double kRateToleranceHz = 0.01;  // the fake camera keeps the rate as a period in microseconds
constexpr uint32_t kTextSize = 256;        // the status printer's buffers
constexpr double kSlowFrameTimeoutS = 5.0; // a camera at 1 Hz takes up to a second for a frame

struct ProgrammedCase {
  const char *szName;
  double dExposureMs;
  double dGain;
  double dWantExposureUs;  // ExposureTimeAbs: the camera has no ExposureTime
  double dWantRateHz;      // AcquisitionFrameRate: "FrameRate" in thousandths of a hertz
  int64_t llWantGainRaw;   // GainRaw: the camera has no Gain
};

class Programming : public ArvSuite, public ::testing::WithParamInterface<ProgrammedCase> {};

TEST_P(Programming, ReachesTheCameraUnderItsStandardNames) {
  const ProgrammedCase &tCase = GetParam();
  SetUpFennick();
  HostObject *ptHost = NewObject(0, kSlowFrameTimeoutS);
  ptHost->tSettings.dExposure = tCase.dExposureMs;
  ptHost->tSettings.dGain = tCase.dGain;
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(m_tGenie.lError, 0) << "a feature write failed";
  TearDownFennick();

  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(DeviceIdOfSlot(0), &tReadback, &sError)) << sError;
  EXPECT_DOUBLE_EQ(tReadback.dExposureUs, tCase.dWantExposureUs);
  EXPECT_NEAR(tReadback.dFrameRateHz, tCase.dWantRateHz, kRateToleranceHz);
  EXPECT_EQ(tReadback.llGainRaw, tCase.llWantGainRaw);
  EXPECT_EQ(tReadback.sTriggerMode, "Off");
}

// Fennick's frame period is the exposure plus 100 us, its rate in steps of
// 10 mHz and at most 60 Hz; its gain is 120 units per factor step above 1.
INSTANTIATE_TEST_SUITE_P(
    Settings, Programming,
    ::testing::Values(ProgrammedCase{"Exposure20ms", 20.0, 1.0, 20000.0, 49.75, 0},
                      ProgrammedCase{"Exposure33ms", 33.3, 1.0, 33300.0, 29.94, 0},
                      ProgrammedCase{"Exposure1s", 1000.0, 1.0, 1000000.0, 0.99, 0},
                      ProgrammedCase{"GainOneSixteenthUp", 10.0, 1.0625, 10000.0, 60.0, 7}),
    [](const ::testing::TestParamInfo<ProgrammedCase> &tInfo) { return tInfo.param.szName; });

struct RefusedCase {
  const char *szName;
  double dGain;
  double dBlack;
  const char *szWantInText;  // what the printed status must name
};

class Refusal : public ArvSuite, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refusal, IsPrintedWithItsReasonAndMarksTheRecord) {
  const RefusedCase &tCase = GetParam();
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.dGain = tCase.dGain;
  ptHost->tSettings.dBlack = tCase.dBlack;
  int32_t iStatus = -1;
  ::testing::internal::CaptureStdout();
  const int32_t iResult = ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie);
  const std::string sPrinted = ::testing::internal::GetCapturedStdout();
  // A refused write does not stop the frame.
  EXPECT_EQ(iResult, 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(m_tGenie.lError, -1);
  EXPECT_NE(sPrinted.find("Genie Error ID: "), std::string::npos) << sPrinted;
  EXPECT_NE(sPrinted.find(tCase.szWantInText), std::string::npos) << sPrinted;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, Refusal,
    ::testing::Values(
        // The fake camera has neither BlackLevel nor BlackLevelRaw.
        RefusedCase{"MissingFeature", 1.0, 10.0, "has no BlackLevel feature (neither BlackLevel nor BlackLevelRaw)"},
        // Gain 1.5 is 60 units; the fake camera's GainRaw goes to 10, and
        // Aravis's own message says so.
        RefusedCase{"OutOfRange", 1.5, 0.0, "[GainRaw] Value '60' greater than allowed maximum '10'"}),
    [](const ::testing::TestParamInfo<RefusedCase> &tInfo) { return tInfo.param.szName; });

TEST_F(ArvSuite, UnknownFeatureStatusNamesTheFeature) {
  SetUpFennick();
  const int32_t lValue = 3;
  const CORSTATUS ulStatus =
      CorAcqDeviceSetFeatureValueByName(m_tGenie.atCamDev[0].hAcqDevice, "BlackLevel", &lValue, sizeof(lValue));
  ASSERT_NE(ulStatus, 0u);
  EXPECT_EQ(ulStatus & CORARV_STATUS_KIND_MASK, CORARV_KIND_UNKNOWN_FEATURE);
  char szId[kTextSize] = {}, szInfo[kTextSize] = {}, szLevel[kTextSize] = {}, szModule[kTextSize] = {};
  CorManGetStatusTextEx(ulStatus, szId, kTextSize, szInfo, kTextSize, szLevel, kTextSize, szModule, kTextSize);
  EXPECT_NE(std::string(szInfo).find(DeviceIdOfSlot(0) + " has no BlackLevel feature"), std::string::npos) << szInfo;
  EXPECT_STREQ(szLevel, "Error");
  EXPECT_NE(std::string(szModule).find("Aravis"), std::string::npos) << szModule;
}

}  // namespace
