// A fixture for tests of the library against the camera simulator: it
// configures simulated cameras in one line, sets up a context record, and
// checks after every test that teardown left no camera-library object open.
#ifndef FENNICK_TESTS_GENIE_FIXTURE_H
#define FENNICK_TESTS_GENIE_FIXTURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "corsim.h"
#include "fennick.h"
#include "host_objects.h"

struct SimCamera {
  std::string sMAC;           // as the camera reports it, with ':' separators
  uint32_t ulWidth = 640;
  uint32_t ulHeight = 480;
  bool bFailOpen = false;     // CorAcqDeviceGetHandle fails
  uint32_t ulFormat = CORSIM_FORMAT_MONO8;
};

// Runs fn with standard output captured and returns what it printed.
std::string CaptureStdout(const std::function<void()> &fn);

// The log's calls, and their operation names, in order.
std::vector<CorSimCall> LoggedCalls();
std::vector<std::string> LoggedOps();
// The logged calls of one operation.
std::vector<CorSimCall> LoggedCallsOf(const std::string &sOp);
// "name=value" of every logged feature write, in order.
std::vector<std::string> LoggedFeatureWrites();

class GenieFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Replaces the simulated cameras.
  void UseCameras(const std::vector<SimCamera> &atCameras);
  // n cameras of 640x480 with ascending MAC texts in server order.
  void UseDefaultCameras(uint32_t n);

  // ztGenieSetup on the fixture's record; stores its output in m_sSetupOut and
  // the width and height outputs.
  int32_t SetUpGenie();
  // ztGenieTearDown on the fixture's record; returns what it printed.
  std::string TearDownGenie();

  // The simulated camera whose transfer slot s holds, or -1.
  int32_t SimCameraOfSlot(int32_t s) const;

  // Checks that no device, buffer, transfer or feature object is open.
  static void ExpectNothingOpen();

  tGenie m_tGenie{};
  std::string m_sSetupOut;
  int32_t m_iWidth = -7;
  int32_t m_iHeight = -7;
  bool m_bSetUp = false;  // teardown runs at the end of the test
};

#endif
