// The fixture of the integration suite: Fennick, unchanged, on the Aravis
// implementation of the camera-library operations, against Aravis's own
// simulated GigE Vision cameras (arv-fake-gv-camera-0.8) that
// scripts/aravis-netns.sh starts in network namespaces of their own.
//
// Before every test the fixture puts each camera back into a known state
// through a connection of its own (size, exposure, gain, trigger), then
// sets Fennick up; after it, Fennick is torn down.  It also reads features
// back through Aravis, past the library under test, and checks images
// against the fake camera's picture.
#ifndef FENNICK_TESTS_ARAVIS_ARV_SUITE_H
#define FENNICK_TESTS_ARAVIS_ARV_SUITE_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fennick.h"
#include "host_objects.h"

// The size each simulated camera is given, by its serial number FNK<k>:
// all different, so a frame that went to the wrong camera's buffer shows.
struct CameraSize {
  int32_t iWidth;
  int32_t iHeight;
};
CameraSize SizeOfCamera(const std::string &sDeviceId);

// The fake camera's picture is a diagonal ramp, (x + y + frame id) % 255,
// scaled by 1 + gain + log10(exposure / 10 ms); the fixture leaves exposure
// at 10 ms and gain at 0, so the scale is 1.
constexpr double kFakeUnitExposureMs = 10.0;

// The value CameraReadback::ulAcquisition has before it is read; the
// register itself holds 0 or 1.
constexpr uint32_t kFakeAcquisitionUnread = 0xFFFFFFFFu;

// What a camera's features read back through a connection of the test's
// own.  Read after Fennick's teardown: while Fennick holds a camera's
// control channel, Aravis takes seconds to open and close a second
// connection, and the camera keeps what it was given either way.
struct CameraReadback {
  double dExposureUs = 0.0;
  double dFrameRateHz = 0.0;
  int64_t llGainRaw = -1;
  std::string sTriggerMode;
  std::string sTriggerSource;
  std::string sPixelFormat;
  uint32_t ulAcquisition = kFakeAcquisitionUnread;  // the camera's acquisition register: 1 while it acquires
};
bool ReadBack(const std::string &sDeviceId, CameraReadback *ptReadback, std::string *psError);

// Gives a camera a pixel format through a connection of the test's own
// (the fixture gives every camera Mono8 before each test).
bool SetPixelFormat(const std::string &sDeviceId, const char *szFormat, std::string *psError);

// True when the first iRows rows of an image (iRowLen bytes each, iPitch
// apart) are the fake camera's ramp for one frame; *piOffset gets that
// frame's offset (frame id % 255).  *psWhy says where it differs.
bool IsFakeRamp(const uint8_t *pRows, int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t *piOffset,
                std::string *psWhy);

class ArvSuite : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs ztGenieSetup; the test fails when it does not return 0.
  void SetUpFennick();
  // Runs ztGenieTearDown now rather than after the test.
  void TearDownFennick();

  // A host object for host camera nHostCam with a contiguous image of that
  // slot's camera size, settings as set-up caches them except the fake
  // camera's unit exposure, owned by the fixture until after teardown.
  HostObject *NewObject(int16_t nHostCam, double dTimeout = 2.0);

  // The size the fixture gives a camera before each test.
  virtual CameraSize SizeFor(const std::string &sDeviceId) const { return SizeOfCamera(sDeviceId); }

  // The device id of the camera behind a slot: its server's name.
  std::string DeviceIdOfSlot(int32_t iSlot) const;

  // The cameras the script started, by the environment it left.
  static int ExpectedCameras();

  tGenie m_tGenie{};
  bool m_bSetUp = false;
  std::vector<std::string> m_asDeviceIds;  // in Aravis's discovery order
  std::vector<std::unique_ptr<HostObject>> m_atHosts;
};

#endif
