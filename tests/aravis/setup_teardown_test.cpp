// Set-up and teardown on real GigE Vision peers: set-up finds and opens
// every simulated camera with its own size, and teardown leaves nothing of
// the camera library open, the cameras' control channels included.
#include <arv.h>
#include <gtest/gtest.h>

#include <string>

#include "arv_suite.h"
#include "corarv.h"

namespace {

constexpr char kszSameMac[] = "00-00-00-00-00-00";  // every fake camera's, with set-up's separators

using SetupTeardown = ArvSuite;

TEST_F(SetupTeardown, OpensEveryCameraWithItsOwnSize) {
  int32_t iWidth = 0, iHeight = 0;
  ASSERT_EQ(ztGenieSetup(0, &iWidth, &iHeight, &m_tGenie), 0);
  m_bSetUp = true;

  const int iCameras = ExpectedCameras();
  ASSERT_EQ(m_tGenie.iNumCams, iCameras);
  EXPECT_EQ(m_tGenie.lMagic, GENIE_MAGIC);
  EXPECT_EQ(m_tGenie.lBufFormat, static_cast<int32_t>(CORARV_FORMAT_MONO8));
  for (int s = 0; s < iCameras; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s));
    const std::string sDeviceId = DeviceIdOfSlot(s);
    ASSERT_FALSE(sDeviceId.empty());
    const CameraSize tSize = SizeOfCamera(sDeviceId);
    const tCamInfo &tInfo = m_tGenie.atCamInfo[s];
    EXPECT_EQ(tInfo.iWidth, tSize.iWidth) << sDeviceId;
    EXPECT_EQ(tInfo.iHeight, tSize.iHeight) << sDeviceId;
    EXPECT_STREQ(tInfo.szMAC, kszSameMac);
    EXPECT_EQ(tInfo.bUse, 1);
    EXPECT_EQ(m_tGenie.atCamDev[s].bOpen, 1);
    EXPECT_EQ(m_tGenie.aiCamMap[s], s);
  }
  // The outputs report the camera on the highest server.
  const CameraSize tLast = SizeOfCamera(DeviceIdOfSlot(iCameras - 1));
  EXPECT_EQ(iWidth, tLast.iWidth);
  EXPECT_EQ(iHeight, tLast.iHeight);

  CorArvOpenCounts tOpen{};
  ASSERT_EQ(CorArvGetOpenCounts(&tOpen), 0u);
  EXPECT_EQ(tOpen.ulDevices, static_cast<uint32_t>(iCameras));
  EXPECT_EQ(tOpen.ulBuffers, static_cast<uint32_t>(iCameras));
  EXPECT_EQ(tOpen.ulTransfers, static_cast<uint32_t>(iCameras));
  EXPECT_EQ(tOpen.ulFeatures, 0u) << "set-up frees its feature objects";
  EXPECT_EQ(tOpen.ulConnections, static_cast<uint32_t>(iCameras));
}

TEST_F(SetupTeardown, TeardownLeavesNothingOpenAndFreesTheCameras) {
  SetUpFennick();
  // A frame on every camera first, so teardown has used streams to close.
  for (int s = 0; s < ExpectedCameras(); ++s) {
    HostObject *ptHost = NewObject(static_cast<int16_t>(s));
    int32_t iStatus = -1;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, s, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(iStatus, 0);
  }
  EXPECT_EQ(ztGenieTearDown(&m_tGenie), 0);
  m_bSetUp = false;

  CorArvOpenCounts tOpen{};
  ASSERT_EQ(CorArvGetOpenCounts(&tOpen), 0u);
  EXPECT_EQ(tOpen.ulDevices, 0u);
  EXPECT_EQ(tOpen.ulBuffers, 0u);
  EXPECT_EQ(tOpen.ulTransfers, 0u);
  EXPECT_EQ(tOpen.ulFeatures, 0u);
  EXPECT_EQ(tOpen.ulConnections, 0u);
  // With the connections closed, another application gets each camera's
  // control channel.
  for (const std::string &sDeviceId : m_asDeviceIds) {
    GError *ptError = nullptr;
    ArvCamera *ptCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
    ASSERT_NE(ptCamera, nullptr) << sDeviceId << ": " << (ptError != nullptr ? ptError->message : "");
    EXPECT_TRUE(arv_gv_device_is_controller(ARV_GV_DEVICE(arv_camera_get_device(ptCamera)))) << sDeviceId;
    g_object_unref(ptCamera);
  }
}

TEST_F(SetupTeardown, SetsUpAgainAfterTeardown) {
  SetUpFennick();
  ztGenieTearDown(&m_tGenie);
  m_bSetUp = false;
  SetUpFennick();
  ASSERT_EQ(m_tGenie.iNumCams, ExpectedCameras());
  HostObject *ptHost = NewObject(0);
  int32_t iStatus = -1;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, 0);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
}

}  // namespace
