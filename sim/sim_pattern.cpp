/* The picture every landed frame carries, byte by byte and row by row.
 *
 * Each byte is a picture in its upper five bits and noise in its lower
 * three.  The picture is meant for eyes (a diagonal gradient, the camera
 * number in block digits on a white box, a bright bar moving right frame by
 * frame); the noise is meant for tests: it is derived from camera, frame,
 * row and byte position, so a byte copied from the wrong place differs with
 * probability 7/8, and a row copied wrongly differs almost surely.
 *
 * Everything a row shares is worked out once per row (tRowContext), and the
 * per-byte part uses only additions, shifts, masks and one multiplication,
 * so filling a large frame stays cheap.  CorSimPatternByte defines every
 * byte; the fill takes a faster path to the same bytes for all but the
 * digit box, and the tests check that the two agree.
 */
#include "sim_pattern.h"

#include <stddef.h>
#include <stdint.h>

#include "corsim.h"

namespace {

constexpr uint32_t kulPictureMask = 0xF8u;  // the picture's five bits
constexpr int kiNoiseShift = 29;            // the noise is the hash's top three bits

// The gradient rises by one level every four bytes along the diagonal and
// starts at a different level on every camera.
constexpr int kiGradientShift = 2;
constexpr uint32_t kulCameraLevelStep = 37u;

// The bar: kulBarWidth bytes bright out of every kulBarPeriodMask + 1,
// moving kulBarStep bytes right per frame.
constexpr uint32_t kulBarPeriodMask = 511u;
constexpr uint32_t kulBarWidth = 48u;
constexpr uint32_t kulBarStep = 16u;
constexpr uint8_t kucBright = 0xF8u;
constexpr uint8_t kucDark = 0x00u;

// The digits: drawn in cells of 16x16 bytes on a white box whose top left
// corner is kulDigitLeft, kulDigitTop.  Each digit takes 8 cells across (a
// margin cell, 5 glyph cells, 2 gap cells) and the box 9 cells down (a
// margin cell, 7 glyph cells, a margin cell).
constexpr int kiCellShift = 4;
constexpr uint32_t kulDigitLeft = 16u;
constexpr uint32_t kulDigitTop = 16u;
constexpr int kiDigitPitchShift = 3;  // 8 cells per digit
constexpr uint32_t kulDigitPitchMask = 7u;
constexpr uint32_t kulGlyphWidth = 5u;
constexpr uint32_t kulGlyphHeight = 7u;
constexpr uint32_t kulBoxCellsDown = kulGlyphHeight + 2u;
constexpr uint32_t kulMarginCells = 1u;
constexpr uint32_t kulMaxDigits = 2u;  // camera numbers are shown modulo 100
constexpr uint32_t kulDecimal = 10u;
constexpr uint32_t kulGlyphLeftBit = 1u << (kulGlyphWidth - 1u);

// 5x7 glyphs of 0..9, one byte per row, the leftmost cell in bit 4.
constexpr uint8_t kaaucGlyphs[kulDecimal][kulGlyphHeight] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// Hash constants (odd multipliers from MurmurHash3's finaliser and the
// golden ratio); any other odd constants would do as well.
constexpr uint32_t kulKeyCamera = 0x9E3779B1u;
constexpr uint32_t kulKeyFrame = 0x85EBCA77u;
constexpr uint32_t kulKeyRow = 0xC2B2AE3Du;
constexpr uint32_t kulKeyByte = 0x27D4EB2Fu;
constexpr uint32_t kulMixMul1 = 0x85EBCA6Bu;
constexpr uint32_t kulMixMul2 = 0xC2B2AE35u;
constexpr int kiMixShift1 = 16;
constexpr int kiMixShift2 = 13;

struct tRowContext {
  uint32_t ulNoiseKey;
  uint32_t ulGradientBase;  // row + what the camera adds, before the shift
  uint32_t ulCameraLevel;
  uint32_t ulBarStart;  // the bar's offset within its period
  bool bBoxRow;         // the row crosses the digit box
  uint32_t ulBoxRight;  // first byte right of the box
  uint32_t ulDigits;
  uint8_t aucGlyphRow[kulMaxDigits];  // this row of each digit's glyph, 0 on margin rows
};

uint32_t Mix(uint32_t ulValue) {
  ulValue ^= ulValue >> kiMixShift1;
  ulValue *= kulMixMul1;
  ulValue ^= ulValue >> kiMixShift2;
  ulValue *= kulMixMul2;
  return ulValue ^ (ulValue >> kiMixShift1);
}

tRowContext RowContext(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow) {
  tRowContext tRow{};
  tRow.ulNoiseKey = Mix(iCam * kulKeyCamera ^ Mix(ulFrame * kulKeyFrame ^ Mix(ulRow * kulKeyRow)));
  tRow.ulGradientBase = ulRow;
  tRow.ulCameraLevel = iCam * kulCameraLevelStep;
  tRow.ulBarStart = (ulFrame * kulBarStep) & kulBarPeriodMask;

  const uint32_t ulShown = iCam % (kulDecimal * kulDecimal);
  tRow.ulDigits = ulShown >= kulDecimal ? kulMaxDigits : 1u;
  const uint32_t aulDigit[kulMaxDigits] = {ulShown >= kulDecimal ? ulShown / kulDecimal : ulShown,
                                           ulShown % kulDecimal};
  tRow.ulBoxRight = kulDigitLeft + ((tRow.ulDigits << kiDigitPitchShift) << kiCellShift);
  if (ulRow >= kulDigitTop) {
    const uint32_t ulCellRow = (ulRow - kulDigitTop) >> kiCellShift;
    tRow.bBoxRow = ulCellRow < kulBoxCellsDown;
    if (tRow.bBoxRow && ulCellRow >= kulMarginCells && ulCellRow < kulMarginCells + kulGlyphHeight) {
      for (uint32_t d = 0; d < tRow.ulDigits; ++d) {
        tRow.aucGlyphRow[d] = kaaucGlyphs[aulDigit[d]][ulCellRow - kulMarginCells];
      }
    }
  }
  return tRow;
}

uint8_t Picture(const tRowContext &tRow, uint32_t ulByte) {
  if (tRow.bBoxRow && ulByte >= kulDigitLeft && ulByte < tRow.ulBoxRight) {
    const uint32_t ulCellCol = (ulByte - kulDigitLeft) >> kiCellShift;
    const uint32_t ulGlyphCol = (ulCellCol & kulDigitPitchMask) - kulMarginCells;  // wraps on the margin
    const uint8_t ucGlyphRow = tRow.aucGlyphRow[ulCellCol >> kiDigitPitchShift];
    const bool bInk = ulGlyphCol < kulGlyphWidth && (ucGlyphRow & (kulGlyphLeftBit >> ulGlyphCol)) != 0;
    return bInk ? kucDark : kucBright;
  }
  if (((ulByte - tRow.ulBarStart) & kulBarPeriodMask) < kulBarWidth) return kucBright;
  return static_cast<uint8_t>(((tRow.ulGradientBase + ulByte) >> kiGradientShift) + tRow.ulCameraLevel);
}

/* The top bits of the square of a sequence that steps by an odd constant.
 * Squaring mixes the position in, so that bytes any distance apart along a
 * row get unrelated noise (the tests check every shift up to a full row),
 * at the cost of one multiplication per byte. */
uint8_t NoiseOf(uint32_t ulNoiseKey, uint32_t ulByte) {
  const uint32_t ulStep = ulNoiseKey + ulByte * kulKeyByte;
  return static_cast<uint8_t>((ulStep * ulStep) >> kiNoiseShift);
}

uint8_t Noise(const tRowContext &tRow, uint32_t ulByte) { return NoiseOf(tRow.ulNoiseKey, ulByte); }

inline uint8_t Byte(const tRowContext &tRow, uint32_t ulByte) {
  return static_cast<uint8_t>((Picture(tRow, ulByte) & kulPictureMask) | Noise(tRow, ulByte));
}

/* Rewrites bytes llFirst..llEnd-1 (clipped to the row) through Byte. */
void ExactBytes(const tRowContext &tRow, int64_t llFirst, int64_t llEnd, uint8_t *pDest, uint32_t ulBytes) {
  const int64_t llStop = llEnd < ulBytes ? llEnd : ulBytes;
  for (int64_t b = llFirst < 0 ? 0 : llFirst; b < llStop; ++b) {
    pDest[b] = Byte(tRow, static_cast<uint32_t>(b));
  }
}

/* The row in three passes: gradient and noise everywhere, in a loop without
 * branches, then the bars, then the few bytes of the digit box through the
 * exact per-byte routine.  The result is byte for byte what Byte gives,
 * which the tests check. */
void FillRow(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint8_t *pDest, uint32_t ulBytes) {
  const tRowContext tRow = RowContext(iCam, ulFrame, ulRow);
  // Copied out, because pDest could alias tRow for all the compiler knows.
  const uint32_t ulGradientBase = tRow.ulGradientBase;
  const uint32_t ulCameraLevel = tRow.ulCameraLevel;
  const uint32_t ulNoiseKey = tRow.ulNoiseKey;
  for (uint32_t b = 0; b < ulBytes; ++b) {
    const uint32_t ulGradient = ((ulGradientBase + b) >> kiGradientShift) + ulCameraLevel;
    pDest[b] = static_cast<uint8_t>((ulGradient & kulPictureMask) | NoiseOf(ulNoiseKey, b));
  }
  // The bars are bright whatever else is there, but the box; the bar that
  // starts before byte 0 shows as the period's wrapped tail.
  const int64_t llPeriod = int64_t{kulBarPeriodMask} + 1;
  for (int64_t llBar = int64_t{tRow.ulBarStart} - llPeriod; llBar < ulBytes; llBar += llPeriod) {
    const int64_t llStop = llBar + kulBarWidth < ulBytes ? llBar + kulBarWidth : ulBytes;
    for (int64_t b = llBar < 0 ? 0 : llBar; b < llStop; ++b) {
      pDest[b] = static_cast<uint8_t>((kucBright & kulPictureMask) | NoiseOf(ulNoiseKey, static_cast<uint32_t>(b)));
    }
  }
  // The box last: it covers gradient and bar alike.
  if (tRow.bBoxRow) ExactBytes(tRow, kulDigitLeft, tRow.ulBoxRight, pDest, ulBytes);
}

}  // namespace

void SimPatternFill(uint32_t iCam, uint32_t ulFrame, uint8_t *pData, uint32_t ulRowBytes, uint32_t ulRows) {
  for (uint32_t r = 0; r < ulRows; ++r) {
    FillRow(iCam, ulFrame, r, pData + static_cast<size_t>(r) * ulRowBytes, ulRowBytes);
  }
}

extern "C" {

uint8_t CorSimPatternByte(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint32_t ulByteInRow) {
  return Byte(RowContext(iCam, ulFrame, ulRow), ulByteInRow);
}

void CorSimPatternRow(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint8_t *pDest, uint32_t ulBytes) {
  if (pDest == nullptr) return;
  FillRow(iCam, ulFrame, ulRow, pDest, ulBytes);
}

}  // extern "C"
