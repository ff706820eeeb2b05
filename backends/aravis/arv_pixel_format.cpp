/* Pixel formats: a camera's GenICam pixel formats mapped onto the two
 * frame-buffer formats the library knows, and the unpacking of the packed
 * ones.
 *
 * Eight-bit monochrome and eight-bit Bayer pixels are one byte: a Bayer
 * camera's frame is its raw mosaic, which the host demosaics if it wants
 * colour.  The unpacked 10- to 16-bit monochrome and Bayer formats travel
 * as one little-endian 16-bit word per pixel, as the frame buffer holds
 * them.  The packed 10- and 12-bit formats are unpacked into such words,
 * each pixel keeping its value (a 12-bit pixel stays 0..4095).  Colour
 * formats (RGB, YUV) have no frame-buffer format. */
#include "arv_pixel_format.h"

#include "corapi.h"
#include "corarv.h"

// The same codes as the simulator's, so a host cannot tell the libraries
// apart by the formats they report.
static_assert(CORARV_FORMAT_MONO8 == CORSIM_FORMAT_MONO8, "Mono8 has the simulator's code");
static_assert(CORARV_FORMAT_MONO16 == CORSIM_FORMAT_MONO16, "Mono16 has the simulator's code");

namespace {

// The PFNC codes of the little-endian packed monochrome formats, which
// Aravis 0.8 has no names for.
constexpr ArvPixelFormat keMono10p = 0x010A0046u;
constexpr ArvPixelFormat keMono12p = 0x010C0047u;

constexpr uint32_t kulMono8Bytes = 1;
constexpr uint32_t kulMono16Bytes = 2;

constexpr tArvPixelFormatInfo katFormats[] = {
    {ARV_PIXEL_FORMAT_MONO_8, "Mono8", CORARV_FORMAT_MONO8, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GR_8, "BayerGR8", CORARV_FORMAT_MONO8, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_RG_8, "BayerRG8", CORARV_FORMAT_MONO8, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GB_8, "BayerGB8", CORARV_FORMAT_MONO8, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_BG_8, "BayerBG8", CORARV_FORMAT_MONO8, kArvAsItComes},
    {ARV_PIXEL_FORMAT_MONO_10, "Mono10", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_MONO_12, "Mono12", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_MONO_14, "Mono14", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_MONO_16, "Mono16", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GR_10, "BayerGR10", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_RG_10, "BayerRG10", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GB_10, "BayerGB10", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_BG_10, "BayerBG10", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GR_12, "BayerGR12", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_RG_12, "BayerRG12", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GB_12, "BayerGB12", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_BG_12, "BayerBG12", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GR_16, "BayerGR16", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_RG_16, "BayerRG16", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_GB_16, "BayerGB16", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_BAYER_BG_16, "BayerBG16", CORARV_FORMAT_MONO16, kArvAsItComes},
    {ARV_PIXEL_FORMAT_MONO_10_PACKED, "Mono10Packed", CORARV_FORMAT_MONO16, kArvGvsp10},
    {ARV_PIXEL_FORMAT_MONO_12_PACKED, "Mono12Packed", CORARV_FORMAT_MONO16, kArvGvsp12},
    {ARV_PIXEL_FORMAT_BAYER_GR_10_PACKED, "BayerGR10Packed", CORARV_FORMAT_MONO16, kArvGvsp10},
    {ARV_PIXEL_FORMAT_BAYER_RG_10_PACKED, "BayerRG10Packed", CORARV_FORMAT_MONO16, kArvGvsp10},
    {ARV_PIXEL_FORMAT_BAYER_GB_10_PACKED, "BayerGB10Packed", CORARV_FORMAT_MONO16, kArvGvsp10},
    {ARV_PIXEL_FORMAT_BAYER_BG_10_PACKED, "BayerBG10Packed", CORARV_FORMAT_MONO16, kArvGvsp10},
    {ARV_PIXEL_FORMAT_BAYER_GR_12_PACKED, "BayerGR12Packed", CORARV_FORMAT_MONO16, kArvGvsp12},
    {ARV_PIXEL_FORMAT_BAYER_RG_12_PACKED, "BayerRG12Packed", CORARV_FORMAT_MONO16, kArvGvsp12},
    {ARV_PIXEL_FORMAT_BAYER_GB_12_PACKED, "BayerGB12Packed", CORARV_FORMAT_MONO16, kArvGvsp12},
    {ARV_PIXEL_FORMAT_BAYER_BG_12_PACKED, "BayerBG12Packed", CORARV_FORMAT_MONO16, kArvGvsp12},
    {keMono10p, "Mono10p", CORARV_FORMAT_MONO16, kArvPfnc10p},
    {keMono12p, "Mono12p", CORARV_FORMAT_MONO16, kArvPfnc12p},
    {ARV_PIXEL_FORMAT_BAYER_GR_10P, "BayerGR10p", CORARV_FORMAT_MONO16, kArvPfnc10p},
    {ARV_PIXEL_FORMAT_BAYER_RG_10P, "BayerRG10p", CORARV_FORMAT_MONO16, kArvPfnc10p},
    {ARV_PIXEL_FORMAT_BAYER_GB_10P, "BayerGB10p", CORARV_FORMAT_MONO16, kArvPfnc10p},
    {ARV_PIXEL_FORMAT_BAYER_BG_10P, "BayerBG10p", CORARV_FORMAT_MONO16, kArvPfnc10p},
    {ARV_PIXEL_FORMAT_BAYER_GR_12P, "BayerGR12p", CORARV_FORMAT_MONO16, kArvPfnc12p},
    {ARV_PIXEL_FORMAT_BAYER_RG_12P, "BayerRG12p", CORARV_FORMAT_MONO16, kArvPfnc12p},
    {ARV_PIXEL_FORMAT_BAYER_GB_12P, "BayerGB12p", CORARV_FORMAT_MONO16, kArvPfnc12p},
    {ARV_PIXEL_FORMAT_BAYER_BG_12P, "BayerBG12p", CORARV_FORMAT_MONO16, kArvPfnc12p},
};

constexpr char kszDeliverable[] =
    "frame buffers hold Mono8 and 8-bit Bayer (as the raw mosaic), and Mono10 to Mono16 and 10- to 16-bit Bayer, "
    "unpacked or packed (as 16-bit words)";

// The packed layouts: a group of pixels in a group of bytes.
constexpr size_t kulGvspPixelsPerGroup = 2;
constexpr size_t kulGvspBytesPerGroup = 3;
constexpr uint32_t kulBitsPerByte = 8;
constexpr uint32_t kul10Bits = 10;
constexpr uint32_t kul12Bits = 12;
constexpr uint32_t kulLow2Mask = 0x3u;
constexpr uint32_t kulLow4Mask = 0xFu;
constexpr uint32_t kulByteMask = 0xFFu;
constexpr uint32_t kulGvsp10SecondShift = 4;  // the second pixel's two low bits sit at bits 4..5
constexpr uint32_t kulGvsp12SecondShift = 4;  // the second pixel's four low bits sit at bits 4..7

uint32_t BitsOf(eArvPacking ePacking) { return ePacking == kArvPfnc10p || ePacking == kArvGvsp10 ? kul10Bits : kul12Bits; }

/* Pixel i of a GigE Vision packed image: pairs of pixels in three bytes,
 * the first and third byte the high eight bits of each pixel, the middle
 * byte their low bits. */
uint16_t GvspPixel(eArvPacking ePacking, const uint8_t *pGroup, size_t ulInPair) {
  const uint32_t ulHigh = pGroup[ulInPair == 0 ? 0 : 2];
  const uint32_t ulMiddle = pGroup[1];
  if (ePacking == kArvGvsp10) {
    const uint32_t ulLow = (ulInPair == 0 ? ulMiddle : ulMiddle >> kulGvsp10SecondShift) & kulLow2Mask;
    return static_cast<uint16_t>((ulHigh << 2) | ulLow);
  }
  const uint32_t ulLow = (ulInPair == 0 ? ulMiddle : ulMiddle >> kulGvsp12SecondShift) & kulLow4Mask;
  return static_cast<uint16_t>((ulHigh << 4) | ulLow);
}

/* Pixel i of a PFNC packed image: the bits of every pixel one after the
 * other, least significant first; a pixel spans two bytes at most. */
uint16_t PfncPixel(const uint8_t *pSource, uint64_t ullBit, uint32_t ulBits) {
  const size_t ulByte = static_cast<size_t>(ullBit / kulBitsPerByte);
  const uint32_t ulShift = static_cast<uint32_t>(ullBit % kulBitsPerByte);
  const uint32_t ulWord = pSource[ulByte] | (static_cast<uint32_t>(pSource[ulByte + 1]) << kulBitsPerByte);
  return static_cast<uint16_t>((ulWord >> ulShift) & ((1u << ulBits) - 1u));
}

void PutWord(uint8_t *pDest, uint16_t uValue) {
  pDest[0] = static_cast<uint8_t>(uValue & kulByteMask);
  pDest[1] = static_cast<uint8_t>(uValue >> kulBitsPerByte);
}

}  // namespace

const tArvPixelFormatInfo *ArvPixelFormatInfo(ArvPixelFormat ePixelFormat) {
  for (const tArvPixelFormatInfo &tInfo : katFormats) {
    if (tInfo.ePixelFormat == ePixelFormat) return &tInfo;
  }
  return nullptr;
}

uint32_t ArvBufferFormatOf(ArvPixelFormat ePixelFormat) {
  const tArvPixelFormatInfo *ptInfo = ArvPixelFormatInfo(ePixelFormat);
  return ptInfo != nullptr ? ptInfo->ulFormat : 0;
}

uint32_t ArvBytesPerPixel(uint32_t ulFormat) {
  switch (ulFormat) {
    case CORARV_FORMAT_MONO8:
      return kulMono8Bytes;
    case CORARV_FORMAT_MONO16:
      return kulMono16Bytes;
    default:
      return 0;
  }
}

size_t ArvPackedBytes(eArvPacking ePacking, size_t ulPixels) {
  switch (ePacking) {
    case kArvGvsp10:
    case kArvGvsp12:
      return (ulPixels + kulGvspPixelsPerGroup - 1) / kulGvspPixelsPerGroup * kulGvspBytesPerGroup;
    case kArvPfnc10p:
    case kArvPfnc12p:
      return (ulPixels * BitsOf(ePacking) + kulBitsPerByte - 1) / kulBitsPerByte;
    case kArvAsItComes:
      break;
  }
  return 0;
}

size_t ArvUnpackPixels(eArvPacking ePacking, const uint8_t *pSource, size_t ulSourceBytes, uint64_t ullFirst,
                        size_t ulPixels, uint8_t *pDest) {
  if (ePacking == kArvAsItComes || pSource == nullptr || pDest == nullptr) return 0;
  size_t ulDone = 0;
  for (; ulDone < ulPixels; ++ulDone) {
    const uint64_t ullPixel = ullFirst + ulDone;
    uint16_t uValue = 0;
    if (ePacking == kArvGvsp10 || ePacking == kArvGvsp12) {
      const uint64_t ullGroup = ullPixel / kulGvspPixelsPerGroup * kulGvspBytesPerGroup;
      if (ullGroup + kulGvspBytesPerGroup > ulSourceBytes) break;
      uValue = GvspPixel(ePacking, pSource + ullGroup, static_cast<size_t>(ullPixel % kulGvspPixelsPerGroup));
    } else {
      const uint32_t ulBits = BitsOf(ePacking);
      const uint64_t ullBit = ullPixel * ulBits;
      // A pixel of 10 or 12 bits always spans two bytes, which must both
      // lie in the source.
      if (ullBit / kulBitsPerByte + 2 > ulSourceBytes) break;
      uValue = PfncPixel(pSource, ullBit, ulBits);
    }
    PutWord(pDest + ulDone * kulMono16Bytes, uValue);
  }
  return ulDone;
}

const char *ArvDeliverableFormatsText() { return kszDeliverable; }
