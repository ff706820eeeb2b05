// Pixel formats on real GigE Vision peers: each format the simulated camera
// offers is delivered with the camera's own pixels (8-bit Bayer as its raw
// mosaic in an 8-bit frame buffer, Mono16 as 16-bit words), a format no
// frame buffer holds is refused with a text that names the camera, its
// format and what would work, and the backend's pixel-format setting fixes
// such a camera before set-up reads its format.
#include <arv.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "arv_suite.h"
#include "corarv.h"

namespace {

constexpr char kszPixelFormatVariable[] = "FENNICK_ARAVIS_PIXEL_FORMAT";
constexpr int32_t kRampModulus = 255;
constexpr int32_t kMono16Step = 256;      // the fake camera's 16-bit ramp rises by 256 a pixel
constexpr int32_t kMono16Modulus = 65535;
constexpr char kszReferenceSerial[] = "FNKREF";

struct Rgb {
  uint8_t abChannel[3];  // red, green, blue
};
constexpr int kRed = 0, kGreen = 1, kBlue = 2;

/* The colour map the fake camera's Bayer and RGB pictures index with the
 * ramp value (x + y + frame id) % 255: rendered by an in-process copy of
 * the fake camera as one RGB8 row of 255 pixels, whose pixel x has index
 * (x + its frame id) % 255. */
const std::vector<Rgb> &JetColours() {
  static const std::vector<Rgb> s_atColours = [] {
    std::vector<Rgb> atColours(kRampModulus);
    ArvFakeCamera *ptFake = arv_fake_camera_new(kszReferenceSerial);
    arv_fake_camera_write_register(ptFake, ARV_FAKE_CAMERA_REGISTER_WIDTH, kRampModulus);
    arv_fake_camera_write_register(ptFake, ARV_FAKE_CAMERA_REGISTER_HEIGHT, 1);
    arv_fake_camera_write_register(ptFake, ARV_FAKE_CAMERA_REGISTER_PIXEL_FORMAT, ARV_PIXEL_FORMAT_RGB_8_PACKED);
    arv_fake_camera_write_register(ptFake, ARV_FAKE_CAMERA_REGISTER_GAIN_RAW, 0);
    arv_fake_camera_write_register(ptFake, ARV_FAKE_CAMERA_REGISTER_EXPOSURE_TIME_US, 10000);
    ArvBuffer *ptBuffer = arv_buffer_new(arv_fake_camera_get_payload(ptFake), nullptr);
    arv_fake_camera_fill_buffer(ptFake, ptBuffer, nullptr);
    size_t ulBytes = 0;
    const uint8_t *pRow = static_cast<const uint8_t *>(arv_buffer_get_data(ptBuffer, &ulBytes));
    const guint64 ullFrameId = arv_buffer_get_frame_id(ptBuffer);
    for (int32_t x = 0; x < kRampModulus && static_cast<size_t>(3 * x + 2) < ulBytes; ++x) {
      Rgb &tColour = atColours[(x + ullFrameId) % kRampModulus];
      for (int c = 0; c < 3; ++c) tColour.abChannel[c] = pRow[3 * x + c];
    }
    g_object_unref(ptBuffer);
    g_object_unref(ptFake);
    return atColours;
  }();
  return s_atColours;
}

/* Which channel of the colour map each pixel of a 2x2 cell holds, in the
 * fake camera's picture of that Bayer order: [y & 1][x & 1]. */
struct BayerCell {
  int aaiChannel[2][2];
};

/* Pixel (x, y) of the fake camera's Bayer picture whose ramp has offset
 * iOffset. */
uint8_t BayerPixel(const BayerCell &tCell, int32_t x, int32_t y, int32_t iOffset) {
  return JetColours()[(x + y + iOffset) % kRampModulus].abChannel[tCell.aaiChannel[y & 1][x & 1]];
}

using Checker = std::function<bool(const uint8_t *pImage, int32_t iWidth, int32_t iHeight, std::string *psWhy)>;

Checker BayerChecker(BayerCell tCell) {
  return [tCell](const uint8_t *pImage, int32_t iWidth, int32_t iHeight, std::string *psWhy) {
    // The offset is the frame's: the one whose first row matches.
    for (int32_t iOffset = 0; iOffset < kRampModulus; ++iOffset) {
      bool bRow = true;
      for (int32_t x = 0; x < iWidth && bRow; ++x) bRow = pImage[x] == BayerPixel(tCell, x, 0, iOffset);
      if (!bRow) continue;
      for (int32_t y = 0; y < iHeight; ++y) {
        for (int32_t x = 0; x < iWidth; ++x) {
          const uint8_t bWant = BayerPixel(tCell, x, y, iOffset);
          const uint8_t bHave = pImage[static_cast<size_t>(y) * iWidth + x];
          if (bHave != bWant) {
            *psWhy = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(bHave) +
                     ", the mosaic with offset " + std::to_string(iOffset) + " has " + std::to_string(bWant);
            return false;
          }
        }
      }
      return true;
    }
    *psWhy = "the first row is no offset of the fake camera's mosaic";
    return false;
  };
}

bool IsMono8Ramp(const uint8_t *pImage, int32_t iWidth, int32_t iHeight, std::string *psWhy) {
  int32_t iOffset = 0;
  return IsFakeRamp(pImage, iWidth, iHeight, iWidth, &iOffset, psWhy);
}

/* The fake camera's 16-bit ramp: (256 * (x + y + frame id)) % 65535, as
 * little-endian words. */
bool IsMono16Ramp(const uint8_t *pImage, int32_t iWidth, int32_t iHeight, std::string *psWhy) {
  auto fnWord = [&](int32_t x, int32_t y) {
    const size_t ulAt = 2 * (static_cast<size_t>(y) * iWidth + x);
    return static_cast<int32_t>(pImage[ulAt] | (pImage[ulAt + 1] << 8));
  };
  const int32_t iFirst = fnWord(0, 0);
  for (int32_t y = 0; y < iHeight; ++y) {
    for (int32_t x = 0; x < iWidth; ++x) {
      const int32_t iWant = static_cast<int32_t>((iFirst + static_cast<int64_t>(kMono16Step) * (x + y)) % kMono16Modulus);
      if (fnWord(x, y) != iWant) {
        *psWhy = "word (" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(fnWord(x, y)) +
                 ", the ramp has " + std::to_string(iWant);
        return false;
      }
    }
  }
  return true;
}

struct FormatCase {
  const char *szName;
  const char *szPixelFormat;
  uint32_t ulBufferFormat;
  int32_t iBytesPerPixel;
  Checker fnCheck;
  bool bBySetting;  // given through the backend's setting rather than to the camera beforehand
};

void PrintTo(const FormatCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class PixelFormats : public ArvSuite {
 protected:
  void TearDown() override {
    ArvSuite::TearDown();
    unsetenv(kszPixelFormatVariable);
  }
  void SetAllCameras(const char *szFormat) {
    for (const std::string &sDeviceId : m_asDeviceIds) {
      std::string sError;
      ASSERT_TRUE(SetPixelFormat(sDeviceId, szFormat, &sError)) << sError;
    }
  }
  // Set-up, whatever it returns, and what it printed.  Teardown follows
  // either way, for what a failed set-up left open.
  int32_t SetUpPrinting(std::string *psPrinted) {
    int32_t iWidth = 0, iHeight = 0;
    ::testing::internal::CaptureStdout();
    const int32_t iResult = ztGenieSetup(0, &iWidth, &iHeight, &m_tGenie);
    *psPrinted = ::testing::internal::GetCapturedStdout();
    m_bSetUp = true;
    return iResult;
  }
  // One frame from slot iSlot into a contiguous image of its size.
  void TakeFrame(int32_t iSlot, int32_t iBytesPerPixel, HostObject **pptHost) {
    HostObject *ptHost = NewObject(static_cast<int16_t>(iSlot));
    const int32_t iRowLen = ptHost->tImage.iRowLen * iBytesPerPixel;
    ptHost->SetImage(iRowLen, ptHost->tImage.iRows, iRowLen);
    int32_t iStatus = -1;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(iStatus, 0);
    ASSERT_EQ(m_tGenie.lError, 0);
    *pptHost = ptHost;
  }
};

class EachFormat : public PixelFormats, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(EachFormat, IsDeliveredWithTheCamerasOwnPixels) {
  const FormatCase &tCase = GetParam();
  if (tCase.bBySetting) {
    setenv(kszPixelFormatVariable, tCase.szPixelFormat, 1);
  } else {
    SetAllCameras(tCase.szPixelFormat);
  }
  SetUpFennick();
  EXPECT_EQ(m_tGenie.lBufFormat, static_cast<int32_t>(tCase.ulBufferFormat));
  for (int32_t iSlot : {0, ExpectedCameras() - 1}) {
    SCOPED_TRACE("slot " + std::to_string(iSlot) + ", " + DeviceIdOfSlot(iSlot));
    HostObject *ptHost = nullptr;
    TakeFrame(iSlot, tCase.iBytesPerPixel, &ptHost);
    if (ptHost == nullptr) return;
    std::string sWhy;
    const tCamInfo &tInfo = m_tGenie.atCamInfo[iSlot];
    EXPECT_TRUE(tCase.fnCheck(ptHost->abPixels.data(), tInfo.iWidth, tInfo.iHeight, &sWhy)) << sWhy;
  }
  TearDownFennick();
  CameraReadback tReadback;
  std::string sError;
  ASSERT_TRUE(ReadBack(DeviceIdOfSlot(0), &tReadback, &sError)) << sError;
  EXPECT_EQ(tReadback.sPixelFormat, tCase.szPixelFormat);
}

// The fake camera's Bayer pictures, cell by cell (its own layout for each
// order name).
constexpr BayerCell ktBayerGR = {{{kGreen, kRed}, {kBlue, kGreen}}};
constexpr BayerCell ktBayerRG = {{{kBlue, kGreen}, {kGreen, kRed}}};
constexpr BayerCell ktBayerGB = {{{kGreen, kBlue}, {kRed, kGreen}}};
constexpr BayerCell ktBayerBG = {{{kRed, kGreen}, {kGreen, kBlue}}};

INSTANTIATE_TEST_SUITE_P(
    Formats, EachFormat,
    ::testing::Values(FormatCase{"Mono8", "Mono8", CORARV_FORMAT_MONO8, 1, IsMono8Ramp, false},
                      FormatCase{"Mono16", "Mono16", CORARV_FORMAT_MONO16, 2, IsMono16Ramp, false},
                      FormatCase{"BayerGR8", "BayerGR8", CORARV_FORMAT_MONO8, 1, BayerChecker(ktBayerGR), false},
                      FormatCase{"BayerRG8", "BayerRG8", CORARV_FORMAT_MONO8, 1, BayerChecker(ktBayerRG), false},
                      FormatCase{"BayerGB8", "BayerGB8", CORARV_FORMAT_MONO8, 1, BayerChecker(ktBayerGB), false},
                      FormatCase{"BayerBG8", "BayerBG8", CORARV_FORMAT_MONO8, 1, BayerChecker(ktBayerBG), false},
                      // The setting reaches every camera before set-up reads its format.
                      FormatCase{"Mono16BySetting", "Mono16", CORARV_FORMAT_MONO16, 2, IsMono16Ramp, true},
                      FormatCase{"BayerRG8BySetting", "BayerRG8", CORARV_FORMAT_MONO8, 1, BayerChecker(ktBayerRG),
                                 true}),
    [](const ::testing::TestParamInfo<FormatCase> &tInfo) { return tInfo.param.szName; });

TEST_F(PixelFormats, UndeliverableFormatIsRefusedWithWhatWouldWork) {
  std::string sError;
  ASSERT_TRUE(SetPixelFormat(m_asDeviceIds[0], "RGB8", &sError)) << sError;
  std::string sPrinted;
  const int32_t iResult = SetUpPrinting(&sPrinted);
  EXPECT_NE(iResult, 0);
  for (const std::string &sWant :
       {m_asDeviceIds[0] + " delivers PixelFormat RGB8", std::string("which no frame buffer holds"),
        std::string("Mono8"), std::string("BayerRG8"), std::string("FENNICK_ARAVIS_PIXEL_FORMAT=")}) {
    EXPECT_NE(sPrinted.find(sWant), std::string::npos) << "missing \"" << sWant << "\" in:\n" << sPrinted;
  }
  // The camera offers RGB8 but no frame buffer holds it, so it is not
  // among the formats that would work.
  EXPECT_EQ(sPrinted.find("works (RGB8"), std::string::npos) << sPrinted;
  EXPECT_EQ(sPrinted.find(", RGB8"), std::string::npos) << sPrinted;
}

TEST_F(PixelFormats, SettingFixesACameraOfAnUndeliverableFormat) {
  std::string sError;
  ASSERT_TRUE(SetPixelFormat(m_asDeviceIds[0], "RGB8", &sError)) << sError;
  setenv(kszPixelFormatVariable, "Mono8", 1);
  SetUpFennick();
  HostObject *ptHost = nullptr;
  TakeFrame(0, 1, &ptHost);
  ASSERT_NE(ptHost, nullptr);
  std::string sWhy;
  EXPECT_TRUE(IsMono8Ramp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows, &sWhy)) << sWhy;
}

TEST_F(PixelFormats, SettingACameraDoesNotHaveIsRefusedByName) {
  setenv(kszPixelFormatVariable, "Mono12Packed", 1);
  std::string sPrinted;
  const int32_t iResult = SetUpPrinting(&sPrinted);
  EXPECT_NE(iResult, 0);
  EXPECT_NE(sPrinted.find(m_asDeviceIds[0] + ": FENNICK_ARAVIS_PIXEL_FORMAT=Mono12Packed"), std::string::npos)
      << sPrinted;
}

}  // namespace
