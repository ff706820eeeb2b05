// The backend's unpacking of packed 10- and 12-bit pixels, on known bytes:
// the simulated camera offers no packed format, so these layouts are only
// checked here, each against bytes worked out by hand from the layout's
// definition rather than from the code.
#include <gtest/gtest.h>
#include <stdint.h>

#include <vector>

#include "arv_pixel_format.h"
#include "corarv.h"

namespace {

struct UnpackCase {
  const char *szName;
  eArvPacking ePacking;
  std::vector<uint8_t> abPacked;
  uint64_t ullFirst;              // first pixel asked for
  size_t ulAsked;                 // pixels asked for
  std::vector<uint16_t> auWant;   // what comes out, as many as can be had
};

// Test names say the case; GoogleTest would print the bytes instead.
void PrintTo(const UnpackCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class Unpack : public ::testing::TestWithParam<UnpackCase> {};

TEST_P(Unpack, GivesEachPixelItsValue) {
  const UnpackCase &tCase = GetParam();
  constexpr uint8_t kbUntouched = 0xEE;
  std::vector<uint8_t> abOut((tCase.ulAsked + 1) * 2, kbUntouched);
  const size_t ulDone = ArvUnpackPixels(tCase.ePacking, tCase.abPacked.data(), tCase.abPacked.size(),
                                         tCase.ullFirst, tCase.ulAsked, abOut.data());
  ASSERT_EQ(ulDone, tCase.auWant.size());
  for (size_t i = 0; i < ulDone; ++i) {
    const uint16_t uHave = static_cast<uint16_t>(abOut[2 * i] | (abOut[2 * i + 1] << 8));
    EXPECT_EQ(uHave, tCase.auWant[i]) << "pixel " << tCase.ullFirst + i;
  }
  // Nothing is written past the pixels unpacked.
  for (size_t b = 2 * ulDone; b < abOut.size(); ++b) EXPECT_EQ(abOut[b], kbUntouched) << "byte " << b;
}

// GigE Vision Mono12Packed: byte 0 = p0 bits 11..4, byte 1 = p0 bits 3..0
// in its low nibble and p1 bits 3..0 in its high nibble, byte 2 = p1 bits
// 11..4.  Mono10Packed: the same with two low bits each, at bits 0..1 and
// 4..5 of the middle byte.  PFNC Mono10p and Mono12p: the pixels' bits one
// after the other, least significant first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Unpack,
    ::testing::Values(
        UnpackCase{"Gvsp12", kArvGvsp12, {0xAB, 0x3C, 0x12}, 0, 2, {0xABC, 0x123}},
        UnpackCase{"Gvsp12SecondPixelOnly", kArvGvsp12, {0xAB, 0x3C, 0x12}, 1, 1, {0x123}},
        UnpackCase{"Gvsp12TwoGroups", kArvGvsp12, {0x00, 0xF0, 0xFF, 0x80, 0x01, 0x00}, 0, 4, {0x000, 0xFFF, 0x801, 0x000}},
        UnpackCase{"Gvsp10", kArvGvsp10, {0xAA, 0x13, 0x55}, 0, 2, {0x2AB, 0x155}},
        UnpackCase{"Gvsp10HighBitsOnly", kArvGvsp10, {0xFF, 0x00, 0x80}, 0, 2, {0x3FC, 0x200}},
        UnpackCase{"Pfnc12p", kArvPfnc12p, {0xBC, 0x3A, 0x12, 0x56, 0x04}, 0, 3, {0xABC, 0x123, 0x456}},
        UnpackCase{"Pfnc12pFromOddPixel", kArvPfnc12p, {0xBC, 0x3A, 0x12, 0x56, 0x04, 0x00}, 1, 2, {0x123, 0x456}},
        UnpackCase{"Pfnc10p", kArvPfnc10p, {0xFF, 0x07, 0xA0, 0x6A, 0x55}, 0, 4, {0x3FF, 0x001, 0x2AA, 0x155}},
        UnpackCase{"Pfnc10pLastPixel", kArvPfnc10p, {0xFF, 0x07, 0xA0, 0x6A, 0x55}, 3, 1, {0x155}},
        // A source that ends early: the pixels it holds, and no read past it.
        UnpackCase{"TruncatedGvsp", kArvGvsp12, {0xAB, 0x3C, 0x12, 0x99}, 0, 4, {0xABC, 0x123}},
        UnpackCase{"TruncatedPfnc", kArvPfnc10p, {0xFF, 0x07, 0xA0, 0x6A}, 0, 4, {0x3FF, 0x001, 0x2AA}}),
    [](const ::testing::TestParamInfo<UnpackCase> &tInfo) { return tInfo.param.szName; });

TEST(PackedBytes, RoundUpToWholeGroups) {
  EXPECT_EQ(ArvPackedBytes(kArvGvsp12, 3), 6u);
  EXPECT_EQ(ArvPackedBytes(kArvGvsp10, 2), 3u);
  EXPECT_EQ(ArvPackedBytes(kArvPfnc10p, 3), 4u);
  EXPECT_EQ(ArvPackedBytes(kArvPfnc12p, 3), 5u);
}

struct FormatCase {
  ArvPixelFormat ePixelFormat;
  uint32_t ulWantFormat;        // 0: no frame buffer holds it
  eArvPacking eWantPacking;
};

TEST(PixelFormats, EachFormatHasItsFrameBufferFormatAndLayout) {
  const FormatCase atCases[] = {
      {ARV_PIXEL_FORMAT_MONO_8, CORARV_FORMAT_MONO8, kArvAsItComes},
      {ARV_PIXEL_FORMAT_BAYER_RG_8, CORARV_FORMAT_MONO8, kArvAsItComes},
      {ARV_PIXEL_FORMAT_BAYER_BG_8, CORARV_FORMAT_MONO8, kArvAsItComes},
      {ARV_PIXEL_FORMAT_MONO_12, CORARV_FORMAT_MONO16, kArvAsItComes},
      {ARV_PIXEL_FORMAT_BAYER_GR_16, CORARV_FORMAT_MONO16, kArvAsItComes},
      {ARV_PIXEL_FORMAT_MONO_12_PACKED, CORARV_FORMAT_MONO16, kArvGvsp12},
      {ARV_PIXEL_FORMAT_BAYER_RG_10_PACKED, CORARV_FORMAT_MONO16, kArvGvsp10},
      {ARV_PIXEL_FORMAT_BAYER_GB_12P, CORARV_FORMAT_MONO16, kArvPfnc12p},
      {0x010A0046u /* Mono10p */, CORARV_FORMAT_MONO16, kArvPfnc10p},
      {ARV_PIXEL_FORMAT_RGB_8_PACKED, 0, kArvAsItComes},
      {ARV_PIXEL_FORMAT_YUV_422_PACKED, 0, kArvAsItComes},
  };
  for (const FormatCase &tCase : atCases) {
    SCOPED_TRACE(testing::Message() << "pixel format 0x" << std::hex << tCase.ePixelFormat);
    EXPECT_EQ(ArvBufferFormatOf(tCase.ePixelFormat), tCase.ulWantFormat);
    const tArvPixelFormatInfo *ptInfo = ArvPixelFormatInfo(tCase.ePixelFormat);
    if (tCase.ulWantFormat == 0) {
      EXPECT_EQ(ptInfo, nullptr);
    } else {
      ASSERT_NE(ptInfo, nullptr);
      EXPECT_EQ(ptInfo->ePacking, tCase.eWantPacking);
    }
  }
}

}  // namespace
