// The fixture for tests against the camera simulator.
#include "genie_fixture.h"

#include <string.h>

// Runs the library against the simulator and checks that it cleans up. SetUp resets the simulator
// and prepares the context record and the completion recorder; a test then chooses its cameras and
// calls SetUpGenie, and TearDown undoes that set-up if the test has not. The free functions turn
// the simulator's call log into lists that tests can compare, each built on a copy of the log
// taken by LoggedCalls.
std::string CaptureStdout(const std::function<void()> &fn) {
  testing::internal::CaptureStdout();
  fn();
  return testing::internal::GetCapturedStdout();
}

std::vector<CorSimCall> LoggedCalls() {
  // The size is fixed here, so calls logged during the copy are left out.
  std::vector<CorSimCall> atCalls(CorSimCallCount());
  for (uint32_t i = 0; i < atCalls.size(); ++i) CorSimGetCall(i, &atCalls[i]);
  return atCalls;
}

std::vector<std::string> LoggedOps() {
  std::vector<std::string> asOps;
  for (const CorSimCall &tCall : LoggedCalls()) asOps.emplace_back(tCall.szOp);
  return asOps;
}

std::vector<CorSimCall> LoggedCallsOf(const std::string &sOp) {
  std::vector<CorSimCall> atCalls;
  for (const CorSimCall &tCall : LoggedCalls()) {
    if (sOp == tCall.szOp) atCalls.push_back(tCall);
  }
  return atCalls;
}

std::vector<std::string> LoggedFeatureWrites() {
  std::vector<std::string> asWrites;
  for (const CorSimCall &tCall : LoggedCallsOf("CorAcqDeviceSetFeatureValueByName")) {
    asWrites.push_back(std::string(tCall.szName) + "=" + std::to_string(tCall.lValue));
  }
  return asWrites;
}

void GenieFixture::SetUp() {
  ASSERT_EQ(CorSimReset(), 0u);
  HostGenieInit(&m_tGenie, &DoneRecorder::OnDone);
  DoneRecorder::Clear();
}

void GenieFixture::TearDown() {
  if (m_bSetUp) TearDownGenie();
  // Counted before the simulator is reset, so the numbers show what the library's own teardown
  // left.
  ExpectNothingOpen();
  CorSimReset();
}

void GenieFixture::UseCameras(const std::vector<SimCamera> &atCameras) {
  std::vector<CorSimCameraConfig> atConfig(atCameras.size());
  for (uint32_t i = 0; i < atCameras.size(); ++i) {
    // The defaults for position i come first; an empty sMAC therefore keeps the simulator's own
    // address text.
    CorSimDefaultCamera(i, &atConfig[i]);
    const SimCamera &tCam = atCameras[i];
    if (!tCam.sMAC.empty()) {
      // Strictly less, which leaves room for the terminating NUL. The whole field is then zeroed
      // so that no tail of a longer default text remains.
      ASSERT_LT(tCam.sMAC.size(), sizeof(atConfig[i].szMAC));
      memset(atConfig[i].szMAC, 0, sizeof(atConfig[i].szMAC));
      memcpy(atConfig[i].szMAC, tCam.sMAC.data(), tCam.sMAC.size());
    }
    atConfig[i].ulWidth = tCam.ulWidth;
    atConfig[i].ulHeight = tCam.ulHeight;
    atConfig[i].ulFormat = tCam.ulFormat;
    atConfig[i].bFailGetHandle = tCam.bFailOpen ? 1 : 0;
  }
  ASSERT_EQ(CorSimSetCameras(static_cast<uint32_t>(atConfig.size()), atConfig.data()), 0u);
}

void GenieFixture::UseDefaultCameras(uint32_t n) { UseCameras(std::vector<SimCamera>(n)); }

int32_t GenieFixture::SetUpGenie() {
  int32_t iResult = 0;
  m_sSetupOut = CaptureStdout([&] { iResult = ztGenieSetup(0, &m_iWidth, &m_iHeight, &m_tGenie); });
  // Set whatever ztGenieSetup returned, so teardown also runs after a failed set-up.
  m_bSetUp = true;
  return iResult;
}

std::string GenieFixture::TearDownGenie() {
  // Cleared so that TearDown does not tear the record down a second time when a test has called
  // this itself.
  m_bSetUp = false;
  return CaptureStdout([&] { EXPECT_EQ(ztGenieTearDown(&m_tGenie), 0); });
}

int32_t GenieFixture::SimCameraOfSlot(int32_t s) const { return CorSimXferCamera(m_tGenie.atCamDev[s].hXfer); }

void GenieFixture::ExpectNothingOpen() {
  CorSimOpenCounts tCounts{};
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulDevices, 0u) << "devices left open";
  EXPECT_EQ(tCounts.ulBuffers, 0u) << "buffers left open";
  EXPECT_EQ(tCounts.ulTransfers, 0u) << "transfers left open";
  EXPECT_EQ(tCounts.ulFeatures, 0u) << "feature objects left open";
}
