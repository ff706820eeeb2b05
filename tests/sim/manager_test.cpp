/* The simulator's servers, camera configuration and status texts. */
#include <string.h>

#include <string>

#include "sim_fixture.h"

namespace simtest {
namespace {

using ManagerTest = SimTest;

// Checks how the simulator lists servers, accepts or refuses a new set of cameras, and words its
// statuses. The fixture supplies kulCameras cameras, and server 0 is the system, so camera n is
// found at server index n + 1. CorSimSetCameras replaces the whole set, but only while no object
// is open, and a refused call must leave the old set as it was. Status texts come from defaults
// built from the status value until CorSimSetStatusText replaces them, and CorSimReset brings the
// defaults back.
TEST_F(ManagerTest, ServerZeroIsTheSystemAndEachCameraHasItsOwnNamedServer) {
  EXPECT_EQ(CorManOpen(), 0u);
  uint32_t ulCount = 0;
  ASSERT_EQ(CorManGetServerCount(&ulCount), 0u);
  ASSERT_EQ(ulCount, kulCameras + 1);

  // Holds the handles seen so far; each new one is compared with all of them, so every pair of
  // servers is checked for distinct handles.
  std::vector<CORHANDLE> vhServers;
  for (uint32_t i = 0; i < ulCount; ++i) {
    char szName[COR_SERVER_NAME_SIZE] = "";
    CORHANDLE hServer = 0;
    ASSERT_EQ(CorManGetServerByIndex(static_cast<int32_t>(i), szName, &hServer), 0u);
    EXPECT_NE(hServer, 0u);
    // The number in a default name is the server index, not the camera number: camera 0 is
    // "CorSimCamera1".
    const std::string sExpected = i == 0 ? "System" : "CorSimCamera" + std::to_string(i);
    EXPECT_EQ(std::string(szName), sExpected);
    CORHANDLE hByName = 0;
    // Looking the name up again must lead to the same handle, so a host may use either way.
    ASSERT_EQ(CorManGetServerByName(szName, &hByName), 0u);
    EXPECT_EQ(hByName, hServer) << szName;
    for (const CORHANDLE hOther : vhServers) EXPECT_NE(hOther, hServer);
    vhServers.push_back(hServer);
  }
}

// Valid indices run from 0 to kulCameras, so kulCameras + 1 is the first one past the end. The
// name buffer and the handle start with known values to show that a refused call writes to
// neither.
TEST_F(ManagerTest, UnknownServerIndexOrNameIsRefused) {
  char szName[COR_SERVER_NAME_SIZE] = "untouched";
  CORHANDLE hServer = 0;
  for (const int32_t iIndex : {-1, static_cast<int32_t>(kulCameras + 1), 1000}) {
    EXPECT_EQ(CorManGetServerByIndex(iIndex, szName, &hServer), CORSIM_STATUS_OUT_OF_RANGE) << iIndex;
  }
  EXPECT_STREQ(szName, "untouched");
  // Only a non-zero status is required here; which one an unknown, empty or null name gives is
  // left open.
  EXPECT_NE(CorManGetServerByName("NoSuchCamera", &hServer), 0u);
  EXPECT_NE(CorManGetServerByName("", &hServer), 0u);
  EXPECT_NE(CorManGetServerByName(nullptr, &hServer), 0u);
  // Still zero after all six refused calls, three by index and three by name.
  EXPECT_EQ(hServer, 0u);
}

TEST_F(ManagerTest, SixteenCamerasWithTheirOwnServerNames) {
  constexpr uint32_t kulMany = 16;
  ASSERT_EQ(CorSimReset(), 0u);
  std::vector<CorSimCameraConfig> vConfig;
  for (uint32_t i = 0; i < kulMany; ++i) {
    vConfig.push_back(Config(i));
    // Replaces only the name; the rest of each configuration stays the fixture's own for that
    // camera number.
    snprintf(vConfig.back().szServerName, COR_SERVER_NAME_SIZE, "Line%u", static_cast<unsigned>(i));
  }
  ASSERT_EQ(CorSimSetCameras(kulMany, vConfig.data()), 0u);
  uint32_t ulCount = 0;
  ASSERT_EQ(CorManGetServerCount(&ulCount), 0u);
  EXPECT_EQ(ulCount, kulMany + 1);
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hByIndex = 0, hByName = 0;
  // Index 16 is the last of 17 servers and belongs to camera 15, hence "Line15".
  ASSERT_EQ(CorManGetServerByIndex(static_cast<int32_t>(kulMany), szName, &hByIndex), 0u);
  EXPECT_STREQ(szName, "Line15");
  ASSERT_EQ(CorManGetServerByName("Line15", &hByName), 0u);
  EXPECT_EQ(hByName, hByIndex);
}

TEST_F(ManagerTest, BadCameraConfigurationsAreRefusedAndLeaveTheCamerasAlone) {
  struct tCase {
    const char *szWhat;
    // Spoils one field of a configuration that is otherwise valid, so a refusal can only come from
    // that field. The lambdas capture nothing, which lets them convert to this plain function
    // pointer.
    void (*pfnSpoil)(CorSimCameraConfig *);
  };
  // Filling a whole array with 'A' leaves no terminating NUL within it. "CorSimCamera1" is the
  // name Config(0) already has, so giving it to the second camera makes a duplicate.
  const tCase atCases[] = {
      {"zero width", [](CorSimCameraConfig *p) { p->ulWidth = 0; }},
      {"zero height", [](CorSimCameraConfig *p) { p->ulHeight = 0; }},
      {"unknown format", [](CorSimCameraConfig *p) { p->ulFormat = 0x1234; }},
      {"MAC without NUL", [](CorSimCameraConfig *p) { memset(p->szMAC, 'A', sizeof(p->szMAC)); }},
      {"name without NUL", [](CorSimCameraConfig *p) { memset(p->szServerName, 'A', sizeof(p->szServerName)); }},
      {"system name", [](CorSimCameraConfig *p) { strcpy(p->szServerName, "System"); }},
      {"name used twice", [](CorSimCameraConfig *p) { strcpy(p->szServerName, "CorSimCamera1"); }},
  };
  for (const tCase &tC : atCases) {
    // Built afresh for each case, so that one case's damage does not carry over to the next. The
    // spoiled camera comes second: checking the first alone would not find it.
    CorSimCameraConfig atConfig[2] = {Config(0), Config(1)};
    tC.pfnSpoil(&atConfig[1]);
    EXPECT_EQ(CorSimSetCameras(2, atConfig), CORSIM_STATUS_INVALID_ARGUMENT) << tC.szWhat;
  }
  // The count is judged before the pointer: too many cameras with a null array is out of range,
  // while one camera with a null array is an invalid argument.
  EXPECT_EQ(CorSimSetCameras(CORSIM_MAX_CAMERAS + 1, nullptr), CORSIM_STATUS_OUT_OF_RANGE);
  EXPECT_EQ(CorSimSetCameras(1, nullptr), CORSIM_STATUS_INVALID_ARGUMENT);
  uint32_t ulCount = 0;
  ASSERT_EQ(CorManGetServerCount(&ulCount), 0u);
  EXPECT_EQ(ulCount, kulCameras + 1);
}

// The open object is a feature on the system server and belongs to no camera, yet it blocks the
// change. The same call succeeds once the feature is freed, which shows that the object was the
// only obstacle.
TEST_F(ManagerTest, CamerasCannotChangeUnderOpenObjects) {
  CORHANDLE hServer = 0, hFeature = 0;
  ASSERT_EQ(CorManGetServerByName("System", &hServer), 0u);
  ASSERT_EQ(CorFeatureNew(hServer, &hFeature), 0u);
  const CorSimCameraConfig tConfig = Config(0);
  EXPECT_EQ(CorSimSetCameras(1, &tConfig), CORSIM_STATUS_NOT_READY);
  ASSERT_EQ(CorFeatureFree(hFeature), 0u);
  EXPECT_EQ(CorSimSetCameras(1, &tConfig), 0u);
}

// One status with the id and the description expected for it; level and module are the same for
// all cases.
struct StatusTextCase {
  CORSTATUS ulStatus;
  const char *szId;
  const char *szInfo;
};

// Joins the fixture with the parameter, so each status runs as a test of its own with a fresh
// SetUp.
class StatusTextTest : public ManagerTest, public testing::WithParamInterface<StatusTextCase> {};

// A status without texts of its own is named in hex and says what happened
// in words a person reading a log searches for.
TEST_P(StatusTextTest, StatusWithoutTextsGetsDefaultTextsNamingItInHex) {
  char szId[64], szInfo[64], szLevel[64], szModule[64];
  ASSERT_EQ(CorManGetStatusTextEx(GetParam().ulStatus, szId, sizeof(szId), szInfo, sizeof(szInfo), szLevel,
                                  sizeof(szLevel), szModule, sizeof(szModule)),
            0u);
  EXPECT_STREQ(szId, GetParam().szId);
  EXPECT_STREQ(szInfo, GetParam().szInfo);
  EXPECT_STREQ(szLevel, "Error");
  EXPECT_STREQ(szModule, "CorSim");
}

// The ids have eight hex digits with capital letters, as 0x8000001A shows. The last case has a
// value outside the simulator's own set and gets a general description, but the same level and
// module.
INSTANTIATE_TEST_SUITE_P(
    EachStatus, StatusTextTest,
    testing::Values(StatusTextCase{CORSIM_STATUS_INVALID_HANDLE, "0x80000010", "invalid handle"},
                    StatusTextCase{CORSIM_STATUS_INVALID_ARGUMENT, "0x80000011", "invalid argument"},
                    StatusTextCase{CORSIM_STATUS_OUT_OF_RANGE, "0x80000012", "out of range"},
                    StatusTextCase{CORSIM_STATUS_UNKNOWN_FEATURE, "0x80000013", "no such feature"},
                    StatusTextCase{CORSIM_STATUS_WRONG_SIZE, "0x80000014", "wrong size"},
                    StatusTextCase{CORSIM_STATUS_DEVICE_OPEN, "0x80000015", "device busy"},
                    StatusTextCase{CORSIM_STATUS_NOT_CONNECTED, "0x80000016", "not connected"},
                    StatusTextCase{CORSIM_STATUS_TRANSFER_BUSY, "0x80000017", "busy"},
                    StatusTextCase{CORSIM_STATUS_NOT_READY, "0x80000018", "not ready"},
                    StatusTextCase{CORSIM_STATUS_INJECTED, "0x80000019", "injected failure"},
                    StatusTextCase{CORSIM_STATUS_RESOURCES, "0x8000001A", "out of resources"},
                    StatusTextCase{CORSIM_STATUS_TIMEOUT, "0x80000062", "time-out"},
                    // Not one of the simulator's own.
                    StatusTextCase{0xC0005678u, "0xC0005678", "simulated camera-library status"}));

TEST_F(ManagerTest, SetStatusTextsReplaceTheDefaultsUntilReset) {
  constexpr CORSTATUS kulStatus = 0xC0001234u;
  ASSERT_EQ(CorSimSetStatusText(kulStatus, "CORSTATUS_TEST", "a test status", "Warning", "Acq"), 0u);
  char szId[64], szInfo[64], szLevel[64], szModule[64];
  ASSERT_EQ(CorManGetStatusTextEx(kulStatus, szId, sizeof(szId), szInfo, sizeof(szInfo), szLevel, sizeof(szLevel),
                                  szModule, sizeof(szModule)),
            0u);
  EXPECT_STREQ(szId, "CORSTATUS_TEST");
  EXPECT_STREQ(szInfo, "a test status");
  EXPECT_STREQ(szLevel, "Warning");
  EXPECT_STREQ(szModule, "Acq");

  // After the reset the id is in hex again, so texts set by one host run do not reach the next.
  ASSERT_EQ(CorSimReset(), 0u);
  ASSERT_EQ(CorManGetStatusTextEx(kulStatus, szId, sizeof(szId), szInfo, sizeof(szInfo), szLevel, sizeof(szLevel),
                                  szModule, sizeof(szModule)),
            0u);
  EXPECT_STREQ(szId, "0xC0001234");
}

TEST_F(ManagerTest, StatusTextsAreCutToEachBufferAndNulTerminated) {
  // szId is larger than the size passed: its tail shows nothing is written past it.
  char szId[8], szInfo[4], szLevel[2], szModule[1];
  memset(szId, 'x', sizeof(szId));
  memset(szInfo, 'x', sizeof(szInfo));
  memset(szLevel, 'x', sizeof(szLevel));
  memset(szModule, 'x', sizeof(szModule));
  // Passes 5 for an 8-byte array: four characters and the NUL fill bytes 0 to 4, so byte 5 must
  // still hold its 'x'. A size of 2 leaves room for one character, and a size of 1 for the NUL
  // alone.
  ASSERT_EQ(CorManGetStatusTextEx(CORSIM_STATUS_TIMEOUT, szId, 5, szInfo, sizeof(szInfo), szLevel, sizeof(szLevel),
                                  szModule, sizeof(szModule)),
            0u);
  EXPECT_STREQ(szId, "0x80");
  EXPECT_EQ(szId[5], 'x');
  EXPECT_STREQ(szInfo, "tim");  // "time-out", cut
  EXPECT_STREQ(szLevel, "E");
  EXPECT_STREQ(szModule, "");
  // Buffers of size 0, or absent, are left alone.
  EXPECT_EQ(CorManGetStatusTextEx(CORSIM_STATUS_TIMEOUT, szId, 0, nullptr, 64, nullptr, 0, nullptr, 64), 0u);
  // The text of the call before is still there, so a size of 0 does not even write a NUL.
  EXPECT_STREQ(szId, "0x80");
}

// A plain TEST without the fixture, since it looks at constants and needs no simulator state.
TEST(SimStatuses, AreDistinctAndOnlyTheTimeoutEndsInItsByte) {
  const CORSTATUS aulStatuses[] = {
      CORSIM_STATUS_INVALID_HANDLE,  CORSIM_STATUS_INVALID_ARGUMENT, CORSIM_STATUS_OUT_OF_RANGE,
      CORSIM_STATUS_UNKNOWN_FEATURE, CORSIM_STATUS_WRONG_SIZE,       CORSIM_STATUS_DEVICE_OPEN,
      CORSIM_STATUS_NOT_CONNECTED,   CORSIM_STATUS_TRANSFER_BUSY,    CORSIM_STATUS_NOT_READY,
      CORSIM_STATUS_INJECTED,        CORSIM_STATUS_RESOURCES,        CORSIM_STATUS_TIMEOUT,
  };
  for (const CORSTATUS ulA : aulStatuses) {
    EXPECT_NE(ulA, 0u);
    // Comparing two truth values checks both directions: the time-out must end in the byte, and no
    // other status may. 0x80000062 ends in 0x62, 0x80000010 in 0x10.
    EXPECT_EQ((ulA & 0xFFu) == COR_STATUS_TIMEOUT_BYTE, ulA == CORSIM_STATUS_TIMEOUT) << std::hex << ulA;
    int iSame = 0;
    // Each status meets itself once in the inner loop, so a count of 1 means that no other entry
    // has its value.
    for (const CORSTATUS ulB : aulStatuses) iSame += ulA == ulB ? 1 : 0;
    EXPECT_EQ(iSame, 1) << std::hex << ulA;
  }
}

}  // namespace
}  // namespace simtest
