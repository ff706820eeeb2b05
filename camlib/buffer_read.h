/* The checks of a frame-buffer read, shared by our two camera libraries:
 * which bytes a CorBufferRead or a CorBufferReadLine may copy, or why it
 * may copy none.  Each library turns a refusal into its own status (and the
 * Aravis backend into its own message), finds the buffer and copies the
 * bytes under its own lock; what a read may touch is decided here only, so
 * the two libraries cannot disagree on a range.  Every check is written so
 * that no sum or product can overflow. */
#ifndef FENNICK_CAMLIB_BUFFER_READ_H
#define FENNICK_CAMLIB_BUFFER_READ_H

#include <stdint.h>

#include "frame_buffer.h"

/* Why a read copies nothing, in the order the checks are made. */
enum eCamLibReadRefusal : uint32_t {
  kCamLibReadAllowed,       /* the read may copy */
  kCamLibReadNoDestination, /* a null destination (or count address of a line) */
  kCamLibReadNotOneRow,     /* a line's two points are not left to right on one row */
  kCamLibReadOutside,       /* the bytes or pixels asked for lie outside the buffer */
  kCamLibReadTooSmall,      /* a line's pixels do not fit the destination's size */
};

/* A read's verdict, and when it is allowed, what it copies: ullBytes bytes
 * from byte ullOffset of the buffer's contents (and, for a line, ulPixels
 * pixels). */
struct tCamLibRead {
  eCamLibReadRefusal eRefusal = kCamLibReadAllowed;
  uint64_t ullOffset = 0;
  uint64_t ullBytes = 0;
  uint32_t ulPixels = 0;
};

/* The shift of CorBufferRead's high offset word. */
constexpr int kiCamLibHighOffsetShift = 32;

/* CorBufferRead's 64-bit offset from its two 32-bit words. */
inline uint64_t CamLibReadOffset(uint32_t ulOffsetLow, uint32_t ulOffsetHigh) {
  return (static_cast<uint64_t>(ulOffsetHigh) << kiCamLibHighOffsetShift) | ulOffsetLow;
}

/* CorBufferRead of ulSize bytes at ullOffset from a buffer of ullBufferBytes. */
inline tCamLibRead CamLibCheckRead(uint64_t ullBufferBytes, uint64_t ullOffset, const void *pDest, uint32_t ulSize) {
  tCamLibRead tRead;
  if (pDest == nullptr) {
    tRead.eRefusal = kCamLibReadNoDestination;
  } else if (ullOffset > ullBufferBytes || ulSize > ullBufferBytes - ullOffset) {
    // Offset first, then what is left after it: no sum to overflow.
    tRead.eRefusal = kCamLibReadOutside;
  } else {
    tRead.ullOffset = ullOffset;
    tRead.ullBytes = ulSize;
  }
  return tRead;
}

/* CorBufferReadLine of the pixels (ulX1, ulY1) to (ulX2, ulY2), both
 * included, into ulSize bytes: one row at a time, left to right. */
inline tCamLibRead CamLibCheckReadLine(const tCamLibBufferShape &tShape, uint32_t ulX1, uint32_t ulY1, uint32_t ulX2,
                                       uint32_t ulY2, const uint32_t *pulCount, const void *pDest, uint32_t ulSize) {
  tCamLibRead tRead;
  if (pDest == nullptr || pulCount == nullptr) {
    tRead.eRefusal = kCamLibReadNoDestination;
    return tRead;
  }
  if (ulY2 != ulY1 || ulX1 > ulX2) {
    tRead.eRefusal = kCamLibReadNotOneRow;
    return tRead;
  }
  if (ulX2 >= tShape.ulWidth || ulY1 >= tShape.ulHeight) {
    tRead.eRefusal = kCamLibReadOutside;
    return tRead;
  }
  const uint32_t ulPixels = ulX2 - ulX1 + 1u;
  const uint64_t ullRowBytes = static_cast<uint64_t>(tShape.ulWidth) * tShape.ulBytesPerPixel;
  const uint64_t ullBytes = static_cast<uint64_t>(ulPixels) * tShape.ulBytesPerPixel;
  if (ullBytes > ulSize) {
    tRead.eRefusal = kCamLibReadTooSmall;
    tRead.ullBytes = ullBytes;
    return tRead;
  }
  tRead.ullOffset = ulY1 * ullRowBytes + static_cast<uint64_t>(ulX1) * tShape.ulBytesPerPixel;
  tRead.ullBytes = ullBytes;
  tRead.ulPixels = ulPixels;
  return tRead;
}

#endif /* FENNICK_CAMLIB_BUFFER_READ_H */
