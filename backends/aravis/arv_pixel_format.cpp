/* Pixel formats: a camera's GenICam pixel formats mapped onto the two
 * frame-buffer formats the library knows.  Monochrome eight-bit pixels are
 * one byte; the unpacked ten- to sixteen-bit monochrome formats all travel
 * as one little-endian 16-bit word per pixel, so they share the 16-bit
 * frame-buffer format.  Packed, colour and Bayer formats have none. */
#include "arv_pixel_format.h"

#include "corarv.h"
#include "corsim.h"

// The same codes as the simulator's, so a host cannot tell the libraries
// apart by the formats they report.
static_assert(CORARV_FORMAT_MONO8 == CORSIM_FORMAT_MONO8, "Mono8 has the simulator's code");
static_assert(CORARV_FORMAT_MONO16 == CORSIM_FORMAT_MONO16, "Mono16 has the simulator's code");

namespace {

struct tFormatPair {
  ArvPixelFormat ePixelFormat;
  uint32_t ulFormat;
};

constexpr tFormatPair katFormats[] = {
    {ARV_PIXEL_FORMAT_MONO_8, CORARV_FORMAT_MONO8},   {ARV_PIXEL_FORMAT_MONO_10, CORARV_FORMAT_MONO16},
    {ARV_PIXEL_FORMAT_MONO_12, CORARV_FORMAT_MONO16}, {ARV_PIXEL_FORMAT_MONO_14, CORARV_FORMAT_MONO16},
    {ARV_PIXEL_FORMAT_MONO_16, CORARV_FORMAT_MONO16},
};

constexpr uint32_t kulMono8Bytes = 1;
constexpr uint32_t kulMono16Bytes = 2;

}  // namespace

uint32_t _ArvBufferFormatOf(ArvPixelFormat ePixelFormat) {
  for (const tFormatPair &tPair : katFormats) {
    if (tPair.ePixelFormat == ePixelFormat) return tPair.ulFormat;
  }
  return 0;
}

uint32_t _ArvBytesPerPixel(uint32_t ulFormat) {
  switch (ulFormat) {
    case CORARV_FORMAT_MONO8:
      return kulMono8Bytes;
    case CORARV_FORMAT_MONO16:
      return kulMono16Bytes;
    default:
      return 0;
  }
}
