/* The picture in landed frames: known byte for byte, different for every
 * camera, frame and row, not fooled by shifted copies, and a picture. */
#include <string.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

constexpr uint32_t kulRowBytes = 3840;  // a 1920-pixel row of 16-bit pixels
constexpr uint8_t kucUpperBits = 0xF8;
// The lowest share of bytes that must differ between two rows or copies
// that should differ; unrelated bytes differ in 7 of 8 cases.
constexpr double kdMinDifferent = 0.7;

std::vector<uint8_t> Row(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint32_t ulBytes = kulRowBytes) {
  std::vector<uint8_t> vRow(ulBytes);
  CorSimPatternRow(iCam, ulFrame, ulRow, vRow.data(), ulBytes);
  return vRow;
}

double ShareDifferent(const uint8_t *pA, const uint8_t *pB, size_t ulBytes) {
  size_t ulDifferent = 0;
  for (size_t i = 0; i < ulBytes; ++i) ulDifferent += pA[i] != pB[i] ? 1 : 0;
  return static_cast<double>(ulDifferent) / static_cast<double>(ulBytes);
}

double ShareDifferent(const std::vector<uint8_t> &vA, const std::vector<uint8_t> &vB) {
  return ShareDifferent(vA.data(), vB.data(), vA.size());
}

struct tPoint {
  uint32_t iCam, ulFrame, ulRow;
};
// Rows through the digit box, through the bar only, and far down.
const tPoint katPoints[] = {{0, 0, 0}, {1, 0, 40}, {7, 3, 100}, {15, 1000, 1199}, {63, 0xFFFFFFFEu, 70000}};

TEST(Pattern, RowsAreTheBytesOneByOne) {
  for (const tPoint &tP : katPoints) {
    const std::vector<uint8_t> vRow = Row(tP.iCam, tP.ulFrame, tP.ulRow);
    for (uint32_t b = 0; b < kulRowBytes; ++b) {
      ASSERT_EQ(vRow[b], CorSimPatternByte(tP.iCam, tP.ulFrame, tP.ulRow, b)) << tP.iCam << " " << tP.ulRow << " " << b;
    }
  }
}

TEST(Pattern, DiffersBetweenCamerasFramesAndRows) {
  for (const tPoint &tP : katPoints) {
    const std::vector<uint8_t> vRow = Row(tP.iCam, tP.ulFrame, tP.ulRow);
    EXPECT_GT(ShareDifferent(vRow, Row(tP.iCam + 1, tP.ulFrame, tP.ulRow)), kdMinDifferent) << tP.iCam;
    EXPECT_GT(ShareDifferent(vRow, Row(tP.iCam, tP.ulFrame + 1, tP.ulRow)), kdMinDifferent) << tP.iCam;
    EXPECT_GT(ShareDifferent(vRow, Row(tP.iCam, tP.ulFrame, tP.ulRow + 1)), kdMinDifferent) << tP.iCam;
  }
}

TEST(Pattern, CopiesShiftedByAnyNumberOfBytesAreCaught) {
  // The top of a 640-pixel frame laid out flat, as a buffer holds it,
  // compared with itself shifted by every amount up to several rows.
  constexpr uint32_t kulWidth = 640, kulHeight = 16, kulShifts = 4 * kulWidth, kulCompared = 4096;
  std::vector<uint8_t> vFrame(kulWidth * kulHeight);
  for (uint32_t r = 0; r < kulHeight; ++r) CorSimPatternRow(2, 5, r, vFrame.data() + r * kulWidth, kulWidth);
  for (uint32_t ulShift = 1; ulShift <= kulShifts; ++ulShift) {
    ASSERT_GT(ShareDifferent(vFrame.data(), vFrame.data() + ulShift, kulCompared), kdMinDifferent)
        << "shift " << ulShift;
  }
}

TEST(Pattern, RowShiftedWithinItselfIsCaught) {
  // Shifts inside one row of the widest frame, past every period of the
  // picture (gradient and bar).
  constexpr uint32_t kulCompared = 2048;
  const std::vector<uint8_t> vRow = Row(4, 9, 300, kulRowBytes + kulCompared);
  for (uint32_t ulShift = 1; ulShift <= kulRowBytes; ++ulShift) {
    ASSERT_GT(ShareDifferent(vRow.data(), vRow.data() + ulShift, kulCompared), kdMinDifferent) << "shift " << ulShift;
  }
}

TEST(Pattern, ShowsTheCameraNumberAndABarThatMovesWithTheFrame) {
  // Row 40 crosses the top glyph row of the digit box, row 300 is below the
  // box; byte 60 is in the second glyph column, where "1" has no ink and
  // "7" has.
  constexpr uint32_t kulGlyphRow = 40, kulPlainRow = 300, kulInkByte = 60, kulBytes = 200;
  constexpr uint8_t kucInk = 0x00;
  auto fnHas = [](const std::vector<uint8_t> &vRow, uint8_t ucPicture) {
    for (const uint8_t ucByte : vRow) {
      if ((ucByte & kucUpperBits) == ucPicture) return true;
    }
    return false;
  };
  EXPECT_TRUE(fnHas(Row(1, 0, kulGlyphRow, kulBytes), kucInk));
  EXPECT_FALSE(fnHas(Row(1, 0, kulPlainRow, kulBytes), kucInk));
  EXPECT_NE(Row(1, 0, kulGlyphRow, kulBytes)[kulInkByte] & kucUpperBits,
            Row(7, 0, kulGlyphRow, kulBytes)[kulInkByte] & kucUpperBits);

  // The bar is the first run of this many bright bytes.
  constexpr uint32_t kulBarRun = 32, kulSearched = 1024, kulNoBar = 0xFFFFFFFFu;
  auto fnBarStart = [](uint32_t ulFrame) {
    const std::vector<uint8_t> vRow = Row(0, ulFrame, kulPlainRow, kulSearched);
    uint32_t ulRun = 0;
    for (uint32_t b = 0; b < vRow.size(); ++b) {
      ulRun = (vRow[b] & kucUpperBits) == kucUpperBits ? ulRun + 1 : 0;
      if (ulRun == kulBarRun) return b + 1 - kulBarRun;
    }
    return kulNoBar;
  };
  const uint32_t ulBar0 = fnBarStart(0), ulBar1 = fnBarStart(1);
  ASSERT_NE(ulBar0, kulNoBar);
  ASSERT_NE(ulBar1, kulNoBar);
  EXPECT_GT(ulBar1, ulBar0);
}

class PatternFillTest : public SimTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(CorSimReset(), 0u);
    CorSimCameraConfig tConfig = Config(0);
    tConfig.ulWidth = kulRowBytes / 2;
    tConfig.ulHeight = 1200;
    tConfig.ulFormat = CORSIM_FORMAT_MONO16;
    ASSERT_EQ(CorSimSetCameras(1, &tConfig), 0u);
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, true, &tCam));
  }

  tCamObjects tCam;
};

TEST_F(PatternFillTest, FullSixteenBitFrameLandsAsThePatternAndFillingCanBeSwitchedOff) {
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  std::vector<uint8_t> vRow(kulRowBytes);
  for (uint32_t r = 0; r < 1200; ++r) {
    ASSERT_EQ(CorBufferRead(tCam.hBuffer, r * kulRowBytes, 0, vRow.data(), kulRowBytes), 0u);
    ASSERT_EQ(vRow, Row(0, 0, r)) << "row " << r;
  }
  // With filling off the next frame lands and leaves frame 0 in the buffer.
  CorSimSetFill(0);
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(CorSimFramesLanded(0), 2u);
  uint32_t iCam = 9, ulFrame = 9;
  ASSERT_EQ(CorSimBufferFrame(tCam.hBuffer, &iCam, &ulFrame), 1);
  EXPECT_EQ(ulFrame, 0u);
  ASSERT_EQ(CorBufferRead(tCam.hBuffer, 0, 0, vRow.data(), kulRowBytes), 0u);
  EXPECT_EQ(vRow, Row(0, 0, 0));
}

}  // namespace
}  // namespace simtest
