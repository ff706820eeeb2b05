/* Buffers of the simulator: creation and refusals, reads in and out of
 * range, line reads. */
#include <string.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Checks buffer creation, reads and release in the simulator against one small 16-bit buffer,
// which the fixture makes anew for each test. Tests that need content first land a camera frame
// into that buffer, then compare what they read with the simulator's own pattern, byte by byte.
// Destinations are prefilled with a marker, so a refused call that wrote something, or a good one
// that wrote too far, shows up. The count of open buffers shows that refused and freed buffers are
// not held.
constexpr uint32_t kulWidth = 64;
constexpr uint32_t kulHeight = 8;
// 64 x 8 pixels of two bytes give 1024 bytes, so 1023 is the last offset that holds a byte.
constexpr uint32_t kulBytes = kulWidth * kulHeight * 2;  // MONO16
// Differs from the zeros of a new buffer, so a byte nobody wrote cannot pass for one that was
// read.
constexpr uint8_t kucUntouched = 0xA5;

class BufferTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    char szName[COR_SERVER_NAME_SIZE];
    ASSERT_EQ(CorManGetServerByIndex(0, szName, &hSystem), 0u);
    // This is the one buffer open when a test body starts, hence the counts of 1 expected further
    // down.
    ASSERT_EQ(CorBufferNew(hSystem, kulWidth, kulHeight, CORSIM_FORMAT_MONO16, COR_BUFFER_TYPE_CONTIGUOUS, &hBuffer),
              0u);
  }

  /* Lands one frame of camera 0 into hBuffer, so it holds known bytes. */
  void LandKnownFrame() {
    CORHANDLE hServer = 0, hDevice = 0, hXfer = 0;
    ASSERT_EQ(CorManGetServerByName("CorSimCamera1", &hServer), 0u);
    ASSERT_EQ(CorAcqDeviceGetHandle(hServer, kulDeviceIndex, &hDevice), 0u);
    ASSERT_EQ(CorXferNew(hServer, hDevice, hBuffer, nullptr, &hXfer), 0u);
    ASSERT_EQ(CorXferConnect(hXfer), 0u);
    ASSERT_EQ(CorXferStart(hXfer, kulOneFrame), 0u);
    // Nothing waits on the transfer here, so the callers depend on the frame being in hBuffer by
    // the time this call returns.
    ASSERT_EQ(CorSimLandFrame(0), 0u);
    // Only the transfer and the device go; hBuffer stays open and must keep the frame's bytes
    // without them.
    ASSERT_EQ(CorXferFree(hXfer), 0u);
    ASSERT_EQ(CorAcqDeviceRelease(hDevice), 0u);
  }

  /* The byte at ulOffset of the landed frame. */
  static uint8_t Expected(uint64_t ulOffset) {
    // Rows follow each other without padding, 128 bytes apart: offset 300 is row 2, byte 44.
    const uint32_t ulRowBytes = kulWidth * 2;
    return CorSimPatternByte(0, 0, static_cast<uint32_t>(ulOffset / ulRowBytes),
                             static_cast<uint32_t>(ulOffset % ulRowBytes));
  }

  CORHANDLE hSystem = 0;
  CORHANDLE hBuffer = 0;
};

TEST_F(BufferTest, NewBufferIsZeroedMemoryOfItsFullSize) {
  std::vector<uint8_t> vBytes(kulBytes, kucUntouched);
  ASSERT_EQ(CorBufferRead(hBuffer, 0, 0, vBytes.data(), kulBytes), 0u);
  for (const uint8_t ucByte : vBytes) ASSERT_EQ(ucByte, 0);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulBuffers, 1u);
}

TEST_F(BufferTest, CreationRefusals) {
  struct tCase {
    const char *szWhat;
    uint32_t ulWidth;
    uint32_t ulHeight;
    uint32_t ulFormat;
  };
  // In 32-bit arithmetic the size of the last case would wrap to 2 bytes, so the refusal needs a
  // wider calculation or a limit on the dimensions.
  const tCase atCases[] = {
      {"zero width", 0, kulHeight, CORSIM_FORMAT_MONO8},
      {"zero height", kulWidth, 0, CORSIM_FORMAT_MONO8},
      {"unknown format", kulWidth, kulHeight, 0},
      {"another unknown format", kulWidth, kulHeight, CORSIM_FORMAT_MONO16 + 1},
      {"too large to be a frame", 0xFFFFFFFFu, 0xFFFFFFFFu, CORSIM_FORMAT_MONO16},
  };
  for (const tCase &tC : atCases) {
    CORHANDLE hNew = 0;
    EXPECT_NE(CorBufferNew(hSystem, tC.ulWidth, tC.ulHeight, tC.ulFormat, COR_BUFFER_TYPE_CONTIGUOUS, &hNew), 0u)
        << tC.szWhat;
    // A refused creation must leave the caller's handle at 0.
    EXPECT_EQ(hNew, 0u) << tC.szWhat;
  }
  CORHANDLE hNew = 0;
  EXPECT_EQ(CorBufferNew(0, kulWidth, kulHeight, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &hNew),
            CORSIM_STATUS_INVALID_HANDLE);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  // Still the fixture's buffer alone: none of the refused calls left one behind.
  EXPECT_EQ(tCounts.ulBuffers, 1u);
}

TEST_F(BufferTest, ReadCopiesFromAnyOffsetInside) {
  // An ASSERT inside a helper ends only the helper, so this wrapper is what stops the test when
  // landing fails.
  ASSERT_NO_FATAL_FAILURE(LandKnownFrame());
  struct tCase {
    uint32_t ulOffset;
    uint32_t ulSize;
  };
  // An empty read exactly at the end, offset 1024, is allowed. The last case crosses a row:
  // offsets 300 to 499 run from row 2, byte 44, to row 3, byte 115.
  const tCase atCases[] = {{0, kulBytes}, {1, 7}, {kulBytes - 1, 1}, {kulBytes, 0}, {300, 200}};
  for (const tCase &tC : atCases) {
    // The extra byte guards the end of the copy and keeps the vector from being empty when the
    // size is 0.
    std::vector<uint8_t> vBytes(tC.ulSize + 1, kucUntouched);
    ASSERT_EQ(CorBufferRead(hBuffer, tC.ulOffset, 0, vBytes.data(), tC.ulSize), 0u) << tC.ulOffset;
    for (uint32_t i = 0; i < tC.ulSize; ++i) ASSERT_EQ(vBytes[i], Expected(tC.ulOffset + i)) << tC.ulOffset;
    EXPECT_EQ(vBytes[tC.ulSize], kucUntouched);
  }
}

TEST_F(BufferTest, ReadOutsideIsRefusedAndCopiesNothing) {
  struct tCase {
    const char *szWhat;
    uint32_t ulOffsetLow;
    uint32_t ulOffsetHigh;
    uint32_t ulSize;
  };
  // The offset comes as two 32-bit words. Ignoring the high one would turn case five into a valid
  // read at 0. The wrapping sums would come out as 0x10 in 32 bits and 1 in 64 bits, both inside
  // the buffer. An empty read past the end is refused too, unlike one exactly at the end.
  const tCase atCases[] = {
      {"one byte too many", 0, 0, kulBytes + 1},
      {"starts at the end", kulBytes, 0, 1},
      {"ends one past", kulBytes - 4, 0, 5},
      {"starts past the end", kulBytes + 100, 0, 0},
      {"high offset word", 0, 1, 1},
      {"offset plus size wraps 32 bits", 0xFFFFFFF0u, 0, 0x20},
      {"offset plus size wraps 64 bits", 0xFFFFFFFFu, 0xFFFFFFFFu, 2},
  };
  for (const tCase &tC : atCases) {
    std::vector<uint8_t> vBytes(kulBytes + 16, kucUntouched);
    EXPECT_EQ(CorBufferRead(hBuffer, tC.ulOffsetLow, tC.ulOffsetHigh, vBytes.data(), tC.ulSize),
              CORSIM_STATUS_OUT_OF_RANGE)
        << tC.szWhat;
    for (const uint8_t ucByte : vBytes) ASSERT_EQ(ucByte, kucUntouched) << tC.szWhat;
  }
  EXPECT_EQ(CorBufferRead(hBuffer, 0, 0, nullptr, 1), CORSIM_STATUS_INVALID_ARGUMENT);
  uint8_t ucByte = 0;
  // An open handle of another kind, here a server's, counts as invalid for a buffer call.
  EXPECT_EQ(CorBufferRead(hSystem, 0, 0, &ucByte, 1), CORSIM_STATUS_INVALID_HANDLE);
}

TEST_F(BufferTest, ReadLineCopiesThePixelsOfOneRowAndCountsThem) {
  ASSERT_NO_FATAL_FAILURE(LandKnownFrame());
  struct tCase {
    uint32_t ulX1;
    uint32_t ulX2;
    uint32_t ulY;
  };
  const tCase atCases[] = {{0, kulWidth - 1, 0}, {5, 5, 3}, {10, 20, kulHeight - 1}, {kulWidth - 1, kulWidth - 1, 2}};
  for (const tCase &tC : atCases) {
    // Both ends of the line are included: x 10 to 20 is 11 pixels, or 22 bytes. The call reports
    // pixels but takes the destination size in bytes.
    const uint32_t ulPixels = tC.ulX2 - tC.ulX1 + 1;
    std::vector<uint8_t> vBytes(ulPixels * 2 + 1, kucUntouched);
    uint32_t ulCount = 0;
    ASSERT_EQ(CorBufferReadLine(hBuffer, tC.ulX1, tC.ulY, tC.ulX2, tC.ulY, &ulCount, vBytes.data(), ulPixels * 2), 0u);
    EXPECT_EQ(ulCount, ulPixels);
    // For x 10 in row 7 this is (7 * 64 + 10) * 2 = 916.
    const uint64_t ullStart = (static_cast<uint64_t>(tC.ulY) * kulWidth + tC.ulX1) * 2;
    for (uint32_t i = 0; i < ulPixels * 2; ++i) ASSERT_EQ(vBytes[i], Expected(ullStart + i)) << tC.ulX1;
    EXPECT_EQ(vBytes[ulPixels * 2], kucUntouched);
  }
}

TEST_F(BufferTest, ReadLineOutsideOrMalformedIsRefusedAndCopiesNothing) {
  struct tCase {
    const char *szWhat;
    uint32_t ulX1, ulY1, ulX2, ulY2, ulSize;
  };
  const uint32_t ulRow = kulWidth * 2;
  // Mostly one thing is wrong per case. The first line needs 65 pixels, and its 130 bytes of room
  // suffice, so only x2 can be the reason. Pixels 0 to 9 need 20 bytes, not 19. Going from 5 to 4
  // gives a pixel count of 0, and in the last case x2 + 1 wraps to 0.
  const tCase atCases[] = {
      {"x2 at the width", 0, 0, kulWidth, 0, ulRow + 2},
      {"y at the height", 0, kulHeight, 1, kulHeight, ulRow},
      {"two rows", 0, 1, 3, 2, ulRow},
      {"right to left", 5, 0, 4, 0, ulRow},
      {"destination one byte short", 0, 0, 9, 0, 19},
      {"destination of one pixel for two", 3, 1, 4, 1, 2},
      {"huge x", 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0, ulRow},
  };
  for (const tCase &tC : atCases) {
    std::vector<uint8_t> vBytes(ulRow + 16, kucUntouched);
    // An arbitrary start value that shows whether a refused call touched the count.
    uint32_t ulCount = 12345;
    EXPECT_NE(CorBufferReadLine(hBuffer, tC.ulX1, tC.ulY1, tC.ulX2, tC.ulY2, &ulCount, vBytes.data(), tC.ulSize), 0u)
        << tC.szWhat;
    EXPECT_EQ(ulCount, 12345u) << tC.szWhat;
    for (const uint8_t ucByte : vBytes) ASSERT_EQ(ucByte, kucUntouched) << tC.szWhat;
  }
  uint32_t ulCount = 0;
  uint8_t aucBytes[4];
  // Two pixels of two bytes fit the 4 given, so the null pointer is the only fault in each call.
  EXPECT_EQ(CorBufferReadLine(hBuffer, 0, 0, 1, 0, &ulCount, nullptr, 4), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorBufferReadLine(hBuffer, 0, 0, 1, 0, nullptr, aucBytes, 4), CORSIM_STATUS_INVALID_ARGUMENT);
}

TEST_F(BufferTest, FreedBufferIsGoneForGood) {
  ASSERT_EQ(CorBufferFree(hBuffer), 0u);
  uint8_t ucByte = 0;
  EXPECT_EQ(CorBufferRead(hBuffer, 0, 0, &ucByte, 1), CORSIM_STATUS_INVALID_HANDLE);
  EXPECT_EQ(CorBufferFree(hBuffer), CORSIM_STATUS_INVALID_HANDLE);
  // A new buffer does not bring the old handle back.
  CORHANDLE hNew = 0;
  ASSERT_EQ(CorBufferNew(hSystem, kulWidth, kulHeight, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &hNew), 0u);
  // Were the number reused, a stale copy of the old handle would reach the new buffer.
  EXPECT_NE(hNew, hBuffer);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulBuffers, 1u);
}

}  // namespace
}  // namespace simtest
