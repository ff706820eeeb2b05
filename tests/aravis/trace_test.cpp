// The backend's trace: with FENNICK_ARAVIS_TRACE set, discovery, every
// connection, every feature write with its value, each stream's settings
// and, when it closes, its statistics appear on standard error; without
// it, the backend prints nothing there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "arv_suite.h"
#include "corapi.h"

namespace {

constexpr char kszTraceVariable[] = "FENNICK_ARAVIS_TRACE";
constexpr char kszPrefix[] = "fennick-aravis: ";

struct TraceCase {
  const char *szName;
  const char *szValue;  // null: unset
  bool bWantTrace;
};

void PrintTo(const TraceCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class Trace : public ArvSuite, public ::testing::WithParamInterface<TraceCase> {
 protected:
  void TearDown() override {
    ArvSuite::TearDown();
    unsetenv(kszTraceVariable);
  }
};

TEST_P(Trace, FollowsTheBackendsOperations) {
  const TraceCase &tCase = GetParam();
  if (tCase.szValue != nullptr) setenv(kszTraceVariable, tCase.szValue, 1);
  ::testing::internal::CaptureStderr();
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  ptHost->tSettings.dExposure = 20.0;  // a write the trace must show with its value
  int32_t iStatus = -1;
  const int32_t iResult = ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie);
  // A refused write: the camera has no black level.
  const int32_t lBlack = 1;
  CorAcqDeviceSetFeatureValueByName(m_tGenie.atCamDev[0].hAcqDevice, "BlackLevel", &lBlack, sizeof(lBlack));
  TearDownFennick();
  const std::string sPrinted = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(iResult, 0);
  ASSERT_EQ(iStatus, 0);

  if (!tCase.bWantTrace) {
    EXPECT_EQ(sPrinted.find(kszPrefix), std::string::npos) << sPrinted;
    return;
  }
  const std::string sId = DeviceIdOfSlot(0);
  const std::string sLine = kszPrefix;
  const std::vector<std::string> asWant = {
      sLine + "discovery: " + sId + " at 169.254.77.",
      sLine + "discovery: " + std::to_string(ExpectedCameras()) + " GigE Vision camera(s)",
      sLine + "connect " + sId + ": opened, with the control channel",
      sLine + sId + ": write ExposureTimeAbs = 20000",
      sLine + sId + ": write AcquisitionFrameRate = 49.75",
      sLine + sId + ": execute AcquisitionStart",
      sLine + "stream " + sId + ": payload ",
      ", socket buffer auto (one frame, ",
      ", packet resend on,",
      sLine + "failed (status 0xA7",
      sId + " has no BlackLevel feature",
      sLine + "stream " + sId + " closed: Aravis completed ",
  };
  for (const std::string &sWant : asWant) {
    EXPECT_NE(sPrinted.find(sWant), std::string::npos) << "missing \"" << sWant << "\" in:\n" << sPrinted;
  }
  // The closing statistics count the frame that was delivered.
  const size_t ulClosed = sPrinted.find("stream " + sId + " closed: ");
  ASSERT_NE(ulClosed, std::string::npos);
  const std::string sClosed = sPrinted.substr(ulClosed, sPrinted.find('\n', ulClosed) - ulClosed);
  EXPECT_NE(sClosed.find("failed 0, underrun 0 frames"), std::string::npos) << sClosed;
  EXPECT_NE(sClosed.find("delivered 1"), std::string::npos) << sClosed;
  EXPECT_EQ(sClosed.find("completed 0,"), std::string::npos) << sClosed;
}

INSTANTIATE_TEST_SUITE_P(Switch, Trace,
                         ::testing::Values(TraceCase{"On", "1", true}, TraceCase{"Unset", nullptr, false},
                                           TraceCase{"Off", "0", false}),
                         [](const ::testing::TestParamInfo<TraceCase> &tInfo) { return tInfo.param.szName; });

}  // namespace
