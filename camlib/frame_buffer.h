/* The part of a frame buffer that both of our camera libraries keep alike:
 * its size and format as CorBufferNew was given them, and its bytes with
 * the lock that guards them.  Each library's buffer record derives from it
 * and adds what only it needs. */
#ifndef FENNICK_CAMLIB_FRAME_BUFFER_H
#define FENNICK_CAMLIB_FRAME_BUFFER_H

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <vector>

/* A buffer's size and format. */
struct tCamLibBufferShape {
  uint32_t ulWidth = 0;
  uint32_t ulHeight = 0;
  uint32_t ulFormat = 0;
  uint32_t ulBytesPerPixel = 0;
  uint32_t ulType = 0;
};

struct tCamLibFrameBuffer : tCamLibBufferShape {
  /* Guards vData, and what a library's buffer adds that frames change. */
  std::mutex mtxData;
  std::vector<uint8_t> vData;
};

/* A new buffer record T (derived from tCamLibFrameBuffer) of that shape
 * with ulBytes zeroed bytes.  The caller makes it without holding its
 * library's lock: a large allocation must not stall the other cameras. */
template <typename T>
std::shared_ptr<T> CamLibNewFrameBuffer(const tCamLibBufferShape &tShape, size_t ulBytes) {
  auto spBuffer = std::make_shared<T>();
  static_cast<tCamLibBufferShape &>(*spBuffer) = tShape;
  spBuffer->vData.assign(ulBytes, 0);
  return spBuffer;
}

#endif /* FENNICK_CAMLIB_FRAME_BUFFER_H */
