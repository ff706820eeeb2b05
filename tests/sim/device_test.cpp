/* Acquisition devices and feature objects of the simulator: opening,
 * refusals, feature reads and writes, and readback of what was written. */
#include <string.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Checks how the simulator opens cameras, reads and writes their features, and counts feature
// objects. The fixture replaces one default camera with a special one and holds a read-only handle
// to it, which most tests work through. Values go in through the device calls and are read back by
// camera number with CorSimGetFeature, which needs no handle and so shows what the camera itself
// holds. Refused calls are checked for their status and, where there is an output or a stored
// value, for leaving it alone.
constexpr uint32_t kiCam = 1;
constexpr uint32_t kulWidth = 1920;
constexpr uint32_t kulHeight = 1200;
constexpr char kszMAC[] = "00:0C:DF:04:A1:7E";

// Camera and server numbers differ by one, because server 0 is the system server: camera kiCam,
// number 1, is server 2, and server 1 is camera 0, a default camera.
class DeviceTest : public SimTest {
 protected:
  void SetUp() override {
    // Camera kiCam is large, 16-bit and refuses a full handle; the others
    // are defaults.
    std::vector<CorSimCameraConfig> vConfig;
    for (uint32_t i = 0; i < kulCameras; ++i) vConfig.push_back(Config(i));
    CorSimCameraConfig &tSpecial = vConfig[kiCam];
    // The text has 17 characters, and szMAC must also have room for the terminator.
    strcpy(tSpecial.szMAC, kszMAC);
    tSpecial.ulWidth = kulWidth;
    tSpecial.ulHeight = kulHeight;
    tSpecial.ulFormat = CORSIM_FORMAT_MONO16;
    tSpecial.bFailGetHandle = 1;
    // The base class's SetUp is not called, so the reset is done here; it also makes handles from
    // before invalid. The camera list must be in place before the servers are looked up below.
    ASSERT_EQ(CorSimReset(), 0u);
    ASSERT_EQ(CorSimSetCameras(kulCameras, vConfig.data()), 0u);
    char szName[COR_SERVER_NAME_SIZE];
    ASSERT_EQ(CorManGetServerByIndex(kiCam + 1, szName, &hServer), 0u);
    ASSERT_EQ(CorManGetServerByIndex(0, szName, &hSystem), 0u);
    // Must succeed although bFailGetHandle is set, as that setting stops only the full handle.
    ASSERT_EQ(CorAcqDeviceGetHandleReadOnly(hServer, kulDeviceIndex, &hReadOnly), 0u);
  }

  CORHANDLE hServer = 0;
  CORHANDLE hSystem = 0;
  CORHANDLE hReadOnly = 0;
};

TEST_F(DeviceTest, CameraThatRefusesAFullHandleStillOpensReadOnly) {
  CORHANDLE hDevice = 0;
  EXPECT_EQ(CorAcqDeviceGetHandle(hServer, kulDeviceIndex, &hDevice), CORSIM_STATUS_DEVICE_OPEN);
  EXPECT_EQ(hDevice, 0u);
  EXPECT_NE(hReadOnly, 0u);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  // The one device counted is the fixture's hReadOnly; the refused open added none.
  EXPECT_EQ(tCounts.ulDevices, 1u);
  // Another camera gives a full handle.
  char szName[COR_SERVER_NAME_SIZE];
  CORHANDLE hOther = 0;
  ASSERT_EQ(CorManGetServerByIndex(1, szName, &hOther), 0u);
  ASSERT_EQ(CorAcqDeviceGetHandle(hOther, kulDeviceIndex, &hDevice), 0u);
  EXPECT_EQ(CorAcqDeviceRelease(hDevice), 0u);
  // A released handle is no longer valid, so a second release is refused and not ignored.
  EXPECT_EQ(CorAcqDeviceRelease(hDevice), CORSIM_STATUS_INVALID_HANDLE);
}

TEST_F(DeviceTest, DeviceOpeningRefusals) {
  CORHANDLE hDevice = 0;
  // The system server is a valid server without an acquisition device, so the argument is refused,
  // not the handle.
  EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(hSystem, kulDeviceIndex, &hDevice), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorAcqDeviceGetHandle(hSystem, kulDeviceIndex, &hDevice), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(hServer, 1, &hDevice), CORSIM_STATUS_OUT_OF_RANGE);
  EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(0, kulDeviceIndex, &hDevice), CORSIM_STATUS_INVALID_HANDLE);
  // A device handle is open but is not a server, which counts as an invalid handle.
  EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(hReadOnly, kulDeviceIndex, &hDevice), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(hServer, kulDeviceIndex, nullptr), CORSIM_STATUS_INVALID_ARGUMENT);
  // One check covers all the refusals above, since they share hDevice and none may write to it.
  EXPECT_EQ(hDevice, 0u);
}

TEST_F(DeviceTest, ReadsGiveTheCameraConfiguration) {
  int32_t lValue = 0;
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, "Width", &lValue, sizeof(lValue)), 0u);
  EXPECT_EQ(lValue, static_cast<int32_t>(kulWidth));
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, "Height", &lValue, sizeof(lValue)), 0u);
  EXPECT_EQ(lValue, static_cast<int32_t>(kulHeight));
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, "SaperaBufferFormat", &lValue, sizeof(lValue)), 0u);
  // The format travels as a signed 32-bit feature value and is cast back before it is compared or
  // used.
  EXPECT_EQ(static_cast<uint32_t>(lValue), CORSIM_FORMAT_MONO16);
  EXPECT_EQ(CorSimBytesPerPixel(static_cast<uint32_t>(lValue)), 2u);
  char szMAC[CORSIM_MAC_SIZE];
  ASSERT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, "MACAddress", szMAC, sizeof(szMAC)), 0u);
  EXPECT_STREQ(szMAC, kszMAC);
}

TEST_F(DeviceTest, BadReadsAreRefusedAndWriteNothing) {
  struct tCase {
    const char *szName;
    uint32_t ulSize;
    CORSTATUS ulStatus;
  };
  // Sizes must fit the feature: the integers take exactly 4 bytes, so 8 is refused as well as 2.
  // For the MAC address, 17 bytes hold the characters but not the terminator. Names are
  // case-sensitive, so "width" is unknown.
  const tCase atCases[] = {
      {"Width", 2, CORSIM_STATUS_WRONG_SIZE},
      {"Height", 8, CORSIM_STATUS_WRONG_SIZE},
      {"SaperaBufferFormat", 0, CORSIM_STATUS_WRONG_SIZE},
      {"MACAddress", 4, CORSIM_STATUS_WRONG_SIZE},
      {"MACAddress", 17, CORSIM_STATUS_WRONG_SIZE},
      {"width", 4, CORSIM_STATUS_UNKNOWN_FEATURE},
      {"PixelFormat", 4, CORSIM_STATUS_UNKNOWN_FEATURE},
      {"", 4, CORSIM_STATUS_UNKNOWN_FEATURE},
  };
  for (const tCase &tC : atCases) {
    // Larger than any size asked for in the table, so a write past the stated size is seen as
    // well.
    uint8_t aucValue[32];
    memset(aucValue, 0xA5, sizeof(aucValue));
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, tC.szName, aucValue, tC.ulSize), tC.ulStatus)
        << tC.szName << " " << tC.ulSize;
    for (const uint8_t ucByte : aucValue) ASSERT_EQ(ucByte, 0xA5) << tC.szName;
  }
  int32_t lValue = 0;
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, nullptr, &lValue, 4), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hReadOnly, "Width", nullptr, 4), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hServer, "Width", &lValue, 4), CORSIM_STATUS_INVALID_HANDLE);
}

TEST_F(DeviceTest, EveryWritableFeatureIsStoredPerCamera) {
  const char *const aszFeatures[] = {"ExposureTime",  "FrameRate",     "Gain",           "BlackLevel",
                                     "TriggerEnable", "TriggerSource", "TriggerSoftware"};
  // Counting up gives each feature its own value, 101 to 107, so two features sharing one store
  // would be noticed.
  int32_t lValue = 100;
  for (const char *szFeature : aszFeatures) {
    // A return of 0 means nothing is stored. The call must then leave lValue alone, or the values
    // written next would not match those expected in the second loop.
    EXPECT_EQ(CorSimGetFeature(kiCam, szFeature, &lValue), 0) << szFeature << " before any write";
    ++lValue;
    // The write goes through the read-only handle, which still accepts features.
    ASSERT_NO_FATAL_FAILURE(SetFeature(hReadOnly, szFeature, lValue));
  }
  lValue = 100;
  for (const char *szFeature : aszFeatures) {
    int32_t lRead = 0;
    ASSERT_EQ(CorSimGetFeature(kiCam, szFeature, &lRead), 1) << szFeature;
    // Counts through the same 101 to 107 again, in the order of the writes.
    EXPECT_EQ(lRead, ++lValue) << szFeature;
    // Another camera's value is its own.
    EXPECT_EQ(CorSimGetFeature(kiCam + 1, szFeature, &lRead), 0) << szFeature;
  }
}

TEST_F(DeviceTest, BadWritesAreRefusedAndStoreNothing) {
  const int32_t lValue = 7;
  const int64_t llValue = 7;
  // The value really is 8 bytes long, so the refusal is about the size the feature takes, not
  // about missing data.
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hReadOnly, "Gain", &llValue, sizeof(llValue)), CORSIM_STATUS_WRONG_SIZE);
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hReadOnly, "Gain", &lValue, 2), CORSIM_STATUS_WRONG_SIZE);
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hReadOnly, "Gain", nullptr, 4), CORSIM_STATUS_INVALID_ARGUMENT);
  // Width can be read but not written, and a write to it is answered as if the name were unknown.
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hReadOnly, "Width", &lValue, 4), CORSIM_STATUS_UNKNOWN_FEATURE);
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hReadOnly, "gain", &lValue, 4), CORSIM_STATUS_UNKNOWN_FEATURE);
  EXPECT_EQ(CorAcqDeviceSetFeatureValueByName(hSystem, "Gain", &lValue, 4), CORSIM_STATUS_INVALID_HANDLE);
  int32_t lRead = 0;
  // Every write above failed, so the camera must still report that it holds neither value.
  EXPECT_EQ(CorSimGetFeature(kiCam, "Gain", &lRead), 0);
  EXPECT_EQ(CorSimGetFeature(kiCam, "Width", &lRead), 0);
}

TEST_F(DeviceTest, FeatureValuesBelongToTheCameraNotToTheHandle) {
  ASSERT_NO_FATAL_FAILURE(SetFeature(hReadOnly, "ExposureTime", 5000));
  // Leaves the camera without an open handle, so the 5000 must outlive the handle that wrote it.
  ASSERT_EQ(CorAcqDeviceRelease(hReadOnly), 0u);
  // The full handle of a default camera, then the same camera again.
  CORHANDLE hOther = 0, hFull = 0;
  char szName[COR_SERVER_NAME_SIZE];
  ASSERT_EQ(CorManGetServerByIndex(1, szName, &hOther), 0u);
  ASSERT_EQ(CorAcqDeviceGetHandle(hOther, kulDeviceIndex, &hFull), 0u);
  ASSERT_NO_FATAL_FAILURE(SetFeature(hFull, "ExposureTime", 800));
  ASSERT_EQ(CorAcqDeviceRelease(hFull), 0u);

  // Opening the camera again must not clear its features either.
  ASSERT_EQ(CorAcqDeviceGetHandleReadOnly(hServer, kulDeviceIndex, &hReadOnly), 0u);
  int32_t lRead = 0;
  ASSERT_EQ(CorSimGetFeature(kiCam, "ExposureTime", &lRead), 1);
  EXPECT_EQ(lRead, 5000);
  // Server 1, opened above, is camera 0; its 800 must not have replaced the 5000 of camera 1.
  ASSERT_EQ(CorSimGetFeature(0, "ExposureTime", &lRead), 1);
  EXPECT_EQ(lRead, 800);
}

TEST_F(DeviceTest, LoadFeaturesNeedsADeviceAndAFileName) {
  EXPECT_EQ(CorAcqDeviceLoadFeatures(hReadOnly, "C:/Genie.ccf"), 0u);
  // The same handle as in the call above, so only the null name can cause the refusal.
  EXPECT_EQ(CorAcqDeviceLoadFeatures(hReadOnly, nullptr), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorAcqDeviceLoadFeatures(hServer, "C:/Genie.ccf"), CORSIM_STATUS_INVALID_HANDLE);
}

TEST_F(DeviceTest, FeatureObjectsAreCountedUntilFreed) {
  CORHANDLE ahFeature[3] = {};
  ASSERT_EQ(CorFeatureNew(hServer, &ahFeature[0]), 0u);
  ASSERT_EQ(CorFeatureNew(hServer, &ahFeature[1]), 0u);
  // The system server can own feature objects, though it has no device to open.
  ASSERT_EQ(CorFeatureNew(hSystem, &ahFeature[2]), 0u);
  EXPECT_NE(ahFeature[0], ahFeature[1]);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulFeatures, 3u);
  // The output is a handle still in use: had the refused call overwritten it, the loop below could
  // not free the first object.
  EXPECT_EQ(CorFeatureNew(hReadOnly, &ahFeature[0]), CORSIM_STATUS_INVALID_HANDLE);
  for (const CORHANDLE hFeature : ahFeature) EXPECT_EQ(CorFeatureFree(hFeature), 0u);
  EXPECT_EQ(CorFeatureFree(ahFeature[0]), CORSIM_STATUS_INVALID_HANDLE);
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulFeatures, 0u);
}

}  // namespace
}  // namespace simtest
