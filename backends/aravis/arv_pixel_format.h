/* Which Aravis pixel formats a frame buffer can hold, and how: as they
 * come, or unpacked from the packed 10- and 12-bit layouts into one 16-bit
 * word per pixel. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H
#define FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H

#include <arv.h>
#include <stddef.h>
#include <stdint.h>

#include <string>

/* How a pixel format's bytes become the frame buffer's. */
enum eArvPacking : uint32_t {
  kArvAsItComes = 0, /* the frame's bytes are the frame buffer's */
  kArvGvsp10 = 1,    /* GigE Vision Mono10Packed: two pixels in three bytes, high bits first */
  kArvGvsp12 = 2,    /* GigE Vision Mono12Packed: two pixels in three bytes, high bits first */
  kArvPfnc10p = 3,   /* PFNC Mono10p: a little-endian bit stream of 10 bits per pixel */
  kArvPfnc12p = 4,   /* PFNC Mono12p: a little-endian bit stream of 12 bits per pixel */
};

/* One pixel format this backend delivers. */
struct tArvPixelFormatInfo {
  ArvPixelFormat ePixelFormat;
  const char *szName;   /* the GenICam name, as PixelFormat's entries are called */
  uint32_t ulFormat;    /* the frame-buffer format ("SaperaBufferFormat") */
  eArvPacking ePacking;
};

/* The entry of a pixel format, or null when no frame buffer holds it. */
const tArvPixelFormatInfo *ArvPixelFormatInfo(ArvPixelFormat ePixelFormat);

/* The frame-buffer format of a pixel format, or 0 when no frame buffer
 * holds it. */
uint32_t ArvBufferFormatOf(ArvPixelFormat ePixelFormat);

/* Bytes per pixel of a frame-buffer format; 0 for an unknown one. */
uint32_t ArvBytesPerPixel(uint32_t ulFormat);

/* Bytes that ulPixels pixels of that packing take in a frame, rounded up. */
size_t ArvPackedBytes(eArvPacking ePacking, size_t ulPixels);

/* Unpacks ulPixels pixels, starting at pixel ullFirst of the packed image
 * pSource (ulSourceBytes long), into one little-endian 16-bit word each at
 * pDest.  Pixels past the end of the source are left as they are; the
 * count unpacked is returned. */
size_t ArvUnpackPixels(eArvPacking ePacking, const uint8_t *pSource, size_t ulSourceBytes, uint64_t ullFirst,
                        size_t ulPixels, uint8_t *pDest);

/* What a frame buffer can hold, in words, for status texts. */
const char *ArvDeliverableFormatsText();

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H */
