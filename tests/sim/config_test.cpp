/* The configuration a host gets without calling a control: the cameras of
 * settings text as the camera-library operations show them, the mode and
 * frame rates they set, and the message and empty simulator a setting that
 * cannot be read leaves.  The startup sources (the file and the
 * environment) are tested from outside, by tests/host/. */
#include <string.h>

#include <string>
#include <thread>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Feeds settings text to CorSimConfigure and checks what follows through host calls and the
// captured stderr output. CamerasSeen walks the server list and builds one tCameraSeen per camera,
// which the good cases compare with a written-out list; the bad cases compare the message and then
// count the servers. The timing tests open a camera, run a transfer and watch whether frames land.
// CorSimConfigure is refused while an object is open, so the helpers close what they opened before
// they return, in the order transfer, buffer, device.
struct tCameraSeen {
  std::string sMAC;
  int32_t lWidth;
  int32_t lHeight;
  int32_t lFormat;
  bool bOpens;  // CorAcqDeviceGetHandle gives a full device handle

  // The defaulted comparison covers each field, so a new field is compared at once, but PrintTo
  // must be extended by hand to show it.
  bool operator==(const tCameraSeen &tOther) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the namespace of tCameraSeen. Without it a mismatch would be printed as raw bytes.
void PrintTo(const tCameraSeen &tCam, std::ostream *pOut) {
  *pOut << tCam.sMAC << " " << tCam.lWidth << "x" << tCam.lHeight << " format 0x" << std::hex << tCam.lFormat
        << (tCam.bOpens ? "" : " fails to open");
}

/* Every camera as a host's calls find it, in server order. */
std::vector<tCameraSeen> CamerasSeen() {
  std::vector<tCameraSeen> vSeen;
  uint32_t ulServers = 0;
  EXPECT_EQ(CorManGetServerCount(&ulServers), 0u);
  // Starts at 1 because server 0 is the system and has no camera. With "cameras = 0" the count is
  // 1 and the list stays empty.
  for (uint32_t i = 1; i < ulServers; ++i) {
    char szName[COR_SERVER_NAME_SIZE] = "";
    CORHANDLE hServer = 0, hDevice = 0;
    EXPECT_EQ(CorManGetServerByIndex(static_cast<int32_t>(i), szName, &hServer), 0u);
    // The read-only handle is expected to work even for a camera set to fail = open, so its size
    // and format can still be compared when bOpens is false.
    EXPECT_EQ(CorAcqDeviceGetHandleReadOnly(hServer, kulDeviceIndex, &hDevice), 0u);
    tCameraSeen tSeen{};
    char szMAC[CORSIM_MAC_SIZE] = "";
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hDevice, "MACAddress", szMAC, CORSIM_MAC_SIZE), 0u);
    tSeen.sMAC = szMAC;
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hDevice, "Width", &tSeen.lWidth, sizeof(int32_t)), 0u);
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hDevice, "Height", &tSeen.lHeight, sizeof(int32_t)), 0u);
    EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hDevice, "SaperaBufferFormat", &tSeen.lFormat, sizeof(int32_t)), 0u);
    // Released before the full open is tried, so that bOpens tells of the camera's fail setting
    // and not of a handle still held here.
    CorAcqDeviceRelease(hDevice);
    CORHANDLE hFull = 0;
    tSeen.bOpens = CorAcqDeviceGetHandle(hServer, kulDeviceIndex, &hFull) == 0;
    // A refused open gives no handle to release. One that succeeded must be given back, or the
    // next CorSimConfigure would find an object open.
    if (tSeen.bOpens) CorAcqDeviceRelease(hFull);
    vSeen.push_back(tSeen);
  }
  return vSeen;
}

// Converted to signed here because lFormat is read from the feature as an int32_t.
constexpr int32_t klMono8 = static_cast<int32_t>(CORSIM_FORMAT_MONO8);
constexpr int32_t klMono16 = static_cast<int32_t>(CORSIM_FORMAT_MONO16);

// The four cameras a host gets with nothing configured, in server order.
const std::vector<tCameraSeen> kvOutOfBox = {
    {"00:01:0d:c2:7f:40", 1280, 720, klMono8, true},
    {"00:01:0d:c2:1a:07", 640, 480, klMono8, true},
    {"00:01:0d:c2:ff:13", 800, 600, klMono8, true},
    {"00:01:0d:c2:55:9e", 1024, 768, klMono8, true},
};

// The expected list for a count above the four: the usual cameras, then ulExtra cameras with the
// fixture's default configuration for the numbers that follow. OutOfBoxPlus(2) therefore gives six
// entries, the last two for cameras 4 and 5. It runs while katGoodCases is initialized, before any
// fixture exists, and so needs kvOutOfBox defined above that table.
std::vector<tCameraSeen> OutOfBoxPlus(uint32_t ulExtra) {
  std::vector<tCameraSeen> vCameras = kvOutOfBox;
  for (uint32_t i = 0; i < ulExtra; ++i) {
    const CorSimCameraConfig tDefault = Config(CORSIM_DEFAULT_CAMERAS + i);
    vCameras.push_back({tDefault.szMAC, static_cast<int32_t>(tDefault.ulWidth), static_cast<int32_t>(tDefault.ulHeight),
                        klMono8, true});
  }
  return vCameras;
}

// A text the simulator must accept, and the complete list of cameras it must then show, in server
// order.
struct tGoodCase {
  const char *szName;
  const char *szText;
  std::vector<tCameraSeen> vCameras;
};

// The last text packs many rules of the syntax together. Keys match in any case, CR LF ends a
// line, and a size may have spaces around its X. A semicolon separates settings, but not inside a
// comment: otherwise "all but one work" would be read as a setting without "=" and refused. A
// later setting replaces an earlier one, so camera 2 goes from fail = open to none and is expected
// to open. The MAC address in the case before keeps the mixed case it was written in.
const tGoodCase katGoodCases[] = {
    {"Empty", "", kvOutOfBox},
    {"FewerCameras", "cameras = 2", {kvOutOfBox[0], kvOutOfBox[1]}},
    {"MoreCamerasThanTheFour", "cameras=6", OutOfBoxPlus(2)},
    {"NoCameras", "cameras = 0", {}},
    {"OneCameraOfItsOwn",
     "cameras = 1; camera0.size = 320x240; camera0.format = MONO16; camera0.mac = AA:bb:00:11:22:33",
     {{"AA:bb:00:11:22:33", 320, 240, klMono16, true}}},
    {"FileWithCommentsCaseAndLineEnds",
     "# the line's cameras; all but one work\r\n cameras = 3   # three\r\n\r\nCAMERA2.Fail = open\r\n"
     "camera1.size = 2048 X 1536\r\ncamera2.fail = none # changed my mind; it works\r\ncamera0.fail=open",
     {{kvOutOfBox[0].sMAC, 1280, 720, klMono8, false},
      {kvOutOfBox[1].sMAC, 2048, 1536, klMono8, true},
      {kvOutOfBox[2].sMAC, 800, 600, klMono8, true}}},
};

class ConfigGoodTest : public SimTest, public ::testing::WithParamInterface<tGoodCase> {};

TEST_P(ConfigGoodTest, GivesTheCamerasItSays) {
  // Capturing must start before the configure call and ends with GetCapturedStderr. An accepted
  // text has to print nothing at all.
  testing::internal::CaptureStderr();
  EXPECT_EQ(CorSimConfigure(GetParam().szText), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(CamerasSeen(), GetParam().vCameras);
}

// The case name becomes part of the test name, so it must be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ConfigGoodTest, ::testing::ValuesIn(katGoodCases),
                         [](const auto &tInfo) { return std::string(tInfo.param.szName); });

// A text the simulator must refuse, and the one message it must print for it.
struct tBadCase {
  const char *szName;
  const char *szText;
  const char *szMessage;  // between the prefix and "; the simulator offers no cameras"
};

const tBadCase katBadCases[] = {
    {"TooManyCameras", "cameras = 65", "configuration text line 1: 'cameras = 65': cameras is a number 0..64"},
    {"CountNotANumber", "cameras = four", "configuration text line 1: 'cameras = four': cameras is a number 0..64"},
    {"UnknownKey", "camra0.size = 640x480", "configuration text line 1: 'camra0.size = 640x480': unknown setting"},
    {"UnknownCameraField", "camera0.colour = red",
     "configuration text line 1: 'camera0.colour = red': unknown setting"},
    {"CameraNumberTooLarge", "camera64.size = 8x8",
     "configuration text line 1: 'camera64.size = 8x8': unknown setting"},
    {"NoAssignment", "cameras 4", "configuration text line 1: 'cameras 4': a setting is key = value"},
    {"ZeroHeight", "camera0.size = 640x0",
     "configuration text line 1: 'camera0.size = 640x0': a size is WIDTHxHEIGHT, each 1..65535"},
    {"ShortMAC", "camera0.mac = 00:01:0d:c2:1a",
     "configuration text line 1: 'camera0.mac = 00:01:0d:c2:1a': a MAC address is six pairs of hex digits, "
     "00:01:0d:c2:1a:07"},
    {"MACWithDashes", "camera0.mac = 00-01-0d-c2-1a-07",
     "configuration text line 1: 'camera0.mac = 00-01-0d-c2-1a-07': a MAC address is six pairs of hex digits, "
     "00:01:0d:c2:1a:07"},
    {"UnknownFormat", "camera0.format = rgb",
     "configuration text line 1: 'camera0.format = rgb': the format is mono8 or mono16"},
    {"UnknownMode", "mode = fast", "configuration text line 1: 'mode = fast': the mode is timed or manual"},
    {"ZeroFrameRate", "frame_rate = 0",
     "configuration text line 1: 'frame_rate = 0': a frame rate is 0.1 .. 1000 hertz"},
    {"FrameRateTooPrecise", "camera0.frame_rate = 7.1234",
     "configuration text line 1: 'camera0.frame_rate = 7.1234': a frame rate is 0.1 .. 1000 hertz"},
    {"FrameRateWithComma", "camera0.frame_rate = 7,5",
     "configuration text line 1: 'camera0.frame_rate = 7,5': a frame rate is 0.1 .. 1000 hertz"},
    {"UnknownFailure", "camera0.fail = sometimes",
     "configuration text line 1: 'camera0.fail = sometimes': fail is open or none"},
    {"ErrorOnALaterLine", "cameras = 2\n\n# next\nmode = later",
     "configuration text line 4: 'mode = later': the mode is timed or manual"},
    {"CameraBeyondTheCount", "cameras = 2\ncamera3.size = 10x10",
     "configuration text line 2: camera3 is set, but cameras = 2"},
    {"SameMACTwice", "camera2.mac = 00:01:0d:c2:7f:40", "camera2: has the MAC address 00:01:0d:c2:7f:40 of camera0"},
    {"FrameTooLarge", "camera1.size = 65535x65535; camera1.format = mono16",
     "camera1: its frames are larger than the 256 MiB a frame buffer may have"},
    {"UnknownStoppedWait", "stopped_wait = never",
     "configuration text line 1: 'stopped_wait = never': stopped_wait is prompt, timeout_at_once or timeout_at_deadline"},
    {"TimeoutStatusNotHex", "timeout_status = 98",
     "configuration text line 1: 'timeout_status = 98': timeout_status is a non-zero status in hex, 0x80000062"},
    {"TimeoutStatusZero", "timeout_status = 0x0",
     "configuration text line 1: 'timeout_status = 0x0': timeout_status is a non-zero status in hex, 0x80000062"},
    {"FeatureNotWritable", "feature.Width = missing",
     "configuration text line 1: 'feature.Width = missing': no such writable feature"},
    {"FeatureRangeBackwards", "feature.Gain = 10..-10",
     "configuration text line 1: 'feature.Gain = 10..-10': a feature is present, missing or MIN..MAX"},
    {"CameraFileNotANumber", "camera_file.Gain = high",
     "configuration text line 1: 'camera_file.Gain = high': a camera file value is a whole number or none"},
    {"UnknownCallbackThread", "callback_thread = any",
     "configuration text line 1: 'callback_thread = any': callback_thread is worker or caller"},
    {"ProfileThatIsNotThere", "profile = /nonexistent/site.cfg",
     "configuration text line 1: 'profile = /nonexistent/site.cfg': the profile /nonexistent/site.cfg cannot be read: "
     "No such file or directory"},
};

class ConfigBadTest : public SimTest, public ::testing::WithParamInterface<tBadCase> {};

TEST_P(ConfigBadTest, SaysWhatItCannotReadAndOffersNoCameras) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(CorSimConfigure(GetParam().szText), CORSIM_STATUS_INVALID_ARGUMENT);
  // Comparing the entire output, line end included, also catches a second message or stray text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("CorAPI simulator: ") + GetParam().szMessage + "; the simulator offers no cameras\n");
  // A refused text does not bring the earlier cameras back: only server 0 is left. A refused
  // CorSimSetCameras differs, as it keeps the cameras there were.
  uint32_t ulServers = 0;
  ASSERT_EQ(CorManGetServerCount(&ulServers), 0u);
  EXPECT_EQ(ulServers, 1u) << "only the system server";
}

// The same naming rule holds as for the good cases.
INSTANTIATE_TEST_SUITE_P(Texts, ConfigBadTest, ::testing::ValuesIn(katBadCases),
                         [](const auto &tInfo) { return std::string(tInfo.param.szName); });

using ConfigTest = SimTest;

// The text itself is valid, so the open camera is the only reason to refuse it. The unchanged
// server count shows that this refusal, unlike that of an unreadable text, leaves the cameras in
// place.
TEST_F(ConfigTest, IsRefusedWhileAnObjectIsOpenAndChangesNothing) {
  tCamObjects tCam;
  // A failed ASSERT inside a helper only returns from that helper; this wrapper stops the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, false, &tCam));
  EXPECT_EQ(CorSimConfigure("cameras = 1"), CORSIM_STATUS_NOT_READY);
  uint32_t ulServers = 0;
  ASSERT_EQ(CorManGetServerCount(&ulServers), 0u);
  EXPECT_EQ(ulServers, kulCameras + 1u);
}

/* Whether a one-frame start on camera iCam lands with nobody landing it. */
bool FrameLandsByItself(uint32_t iCam) {
  tCamObjects tCam;
  OpenCamera(iCam, nullptr, nullptr, true, &tCam);
  EXPECT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  // The result is kept until everything is closed, so a time-out takes the same way out as a
  // landed frame. Returning early would leave objects open and make the next CorSimConfigure fail.
  const CORSTATUS ulWait = CorXferWait(tCam.hXfer, kulLongWaitMs);
  CorXferStop(tCam.hXfer);
  CorXferDisconnect(tCam.hXfer);
  CorXferFree(tCam.hXfer);
  CorBufferFree(tCam.hBuffer);
  CorAcqDeviceRelease(tCam.hDevice);
  return ulWait == 0;
}

TEST_F(ConfigTest, TimedByDefaultAndManualWhenItSaysSo) {
  ASSERT_EQ(CorSimConfigure(""), 0u);
  EXPECT_TRUE(FrameLandsByItself(0));
  ASSERT_EQ(CorSimConfigure("mode = manual"), 0u);
  // A manual camera's frame waits for someone to land it: this wait is short.
  tCamObjects tCam;
  // Opening camera 0 again works because FrameLandsByItself has released it.
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, true, &tCam));
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  // A wait that times out does not end the transfer: the frame landed by hand next completes the
  // same start, and the second wait succeeds.
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulShortWaitMs), CORSIM_STATUS_TIMEOUT);
  EXPECT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), 0u);
}

/* Frames a continuous transfer of camera iCam lands, with the host's own
 * "FrameRate" first when lHostRate is not 0: it runs until ulWanted frames
 * have landed (or the long wait is over), or, for ulWanted 0, for a short
 * while only.  Only "nothing landed yet" is judged by the clock, which a
 * slow machine cannot break. */
uint32_t LiveFrames(uint32_t iCam, uint32_t ulWanted, int32_t lHostRate = 0) {
  // The callback is given the address of this local recorder, so the transfer must be stopped and
  // freed before the function returns.
  tCallbackRecorder tRecorder;
  tCamObjects tCam;
  OpenCamera(iCam, RecordCallback, &tRecorder, true, &tCam);
  // Set before the start, so that the first frame already comes at the host's rate.
  if (lHostRate != 0) SetFeature(tCam.hDevice, "FrameRate", lHostRate);
  EXPECT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  if (ulWanted == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kulShortWaitMs));
  } else {
    // Returns without a verdict of its own; the caller judges the count returned below.
    WaitForCalls(&tRecorder, ulWanted);
  }
  CorXferStop(tCam.hXfer);
  // Waits for the stopped transfer to finish before the transfer and its buffer are taken away.
  CorXferWait(tCam.hXfer, kulLongWaitMs);
  CorXferDisconnect(tCam.hXfer);
  CorXferFree(tCam.hXfer);
  CorBufferFree(tCam.hBuffer);
  CorAcqDeviceRelease(tCam.hDevice);
  return Calls(&tRecorder);
}

// 0.2 hertz is one frame in five seconds, so none may land on camera 0 during the short sleep,
// which must stay well below that. Camera 1's own rate overrides the general one: at 1000 hertz
// three frames need about 3 ms. The last call programs 1,000,000 thousandths of a hertz, also 1000
// hertz, where the configured rate would need about 15 seconds for three frames.
TEST_F(ConfigTest, FrameRatesPaceEachCameraUntilTheHostProgramsOne) {
  // Every camera at one frame per five seconds, but camera 1 at a thousand
  // a second; then camera 0 again, at the rate the host programs.
  ASSERT_EQ(CorSimConfigure("frame_rate = 0.2; camera1.frame_rate = 1000"), 0u);
  constexpr uint32_t kulFastFrames = 3;
  constexpr int32_t klHostFastRate = 1000000;  // thousandths of a hertz
  EXPECT_EQ(LiveFrames(0, 0), 0u);
  EXPECT_GE(LiveFrames(1, kulFastFrames), kulFastFrames);
  EXPECT_GE(LiveFrames(0, kulFastFrames, klHostFastRate), kulFastFrames);
}

}  // namespace
}  // namespace simtest
