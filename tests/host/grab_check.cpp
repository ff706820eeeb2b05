/* Checks the images the grab example wrote: each file must decode (PNG or
 * PGM) to the camera's size, and every row must be exactly the simulator's
 * picture of that camera in one frame, so an image from the wrong camera,
 * frame or row, a shifted or partial copy all fail.
 *
 * Usage: grab_check FILE:CAMERA:WIDTHxHEIGHT:FRAME[:16] ...
 *   CAMERA is the simulator's camera number (server order), FRAME the frame
 *   number the image must be, or '*' for any one frame; ":16" says the
 *   camera is a 16-bit one, whose image file holds the high byte of each
 *   little-endian pixel; "!FILE" requires that no such file was written.
 *   Exit status 0 when all hold. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_PNM
#include <stb_image.h>

#include "corsim.h"

namespace {

// The frames a '*' image is looked for among.
constexpr uint32_t kulFramesSearched = 10000;
constexpr int kiGreyChannels = 1;
constexpr int kiExpectationNumbers = 4;  // camera, width, height, frame

struct tExpected {
  std::string sFile;
  uint32_t iCam = 0;
  int iWidth = 0;
  int iHeight = 0;
  bool bAnyFrame = false;
  uint32_t ulFrame = 0;
  uint32_t ulBytesPerPixel = 1;  // of the camera's frames
};

constexpr char kszSixteenBits[] = ":16";

bool ParseExpectation(const char *szExpectation, tExpected *ptExpected) {
  const char *szColon = strchr(szExpectation, ':');
  if (szColon == nullptr) return false;
  ptExpected->sFile.assign(szExpectation, szColon);
  unsigned uCam = 0;
  char szFrame[16] = "";
  if (sscanf(szColon + 1, "%u:%dx%d:%15s", &uCam, &ptExpected->iWidth, &ptExpected->iHeight, szFrame) !=
      kiExpectationNumbers) {
    return false;
  }
  ptExpected->iCam = uCam;
  char *szBits = strchr(szFrame, ':');
  if (szBits != nullptr) {
    if (strcmp(szBits, kszSixteenBits) != 0) return false;
    ptExpected->ulBytesPerPixel = 2;
    *szBits = '\0';
  }
  ptExpected->bAnyFrame = strcmp(szFrame, "*") == 0;
  if (!ptExpected->bAnyFrame) ptExpected->ulFrame = static_cast<uint32_t>(strtoul(szFrame, nullptr, 10));
  return true;
}

bool RowIs(const uint8_t *pRow, const tExpected &tExp, uint32_t ulFrame, uint32_t ulRow, std::vector<uint8_t> *pvWant) {
  const uint32_t ulPixels = static_cast<uint32_t>(tExp.iWidth);
  CorSimPatternRow(tExp.iCam, ulFrame, ulRow, pvWant->data(), ulPixels * tExp.ulBytesPerPixel);
  // A 16-bit pixel's high byte is the second of its two.
  if (tExp.ulBytesPerPixel == 2) {
    for (uint32_t i = 0; i < ulPixels; ++i) (*pvWant)[i] = (*pvWant)[2 * i + 1];
  }
  return memcmp(pRow, pvWant->data(), ulPixels) == 0;
}

bool CheckImage(const tExpected &tExp) {
  int iWidth = 0, iHeight = 0, iChannels = 0;
  uint8_t *pPixels = stbi_load(tExp.sFile.c_str(), &iWidth, &iHeight, &iChannels, kiGreyChannels);
  if (pPixels == nullptr) {
    printf("%s: cannot be read: %s\n", tExp.sFile.c_str(), stbi_failure_reason());
    return false;
  }
  bool bGood = iWidth == tExp.iWidth && iHeight == tExp.iHeight && iChannels == kiGreyChannels;
  if (!bGood) {
    printf("%s: %dx%d with %d channels, expected %dx%d grey\n", tExp.sFile.c_str(), iWidth, iHeight, iChannels,
           tExp.iWidth, tExp.iHeight);
  }
  std::vector<uint8_t> vWant(static_cast<size_t>(tExp.iWidth) * tExp.ulBytesPerPixel);
  uint32_t ulFrame = tExp.ulFrame;
  if (bGood && tExp.bAnyFrame) {
    // The first row tells the frame; the rest must then agree with it.
    for (ulFrame = 0; ulFrame < kulFramesSearched && !RowIs(pPixels, tExp, ulFrame, 0, &vWant); ++ulFrame) {
    }
  }
  for (int r = 0; bGood && r < iHeight; ++r) {
    if (!RowIs(pPixels + static_cast<size_t>(r) * iWidth, tExp, ulFrame, static_cast<uint32_t>(r), &vWant)) {
      printf("%s: row %d is not row %d of frame %u of camera %u\n", tExp.sFile.c_str(), r, r,
             static_cast<unsigned>(ulFrame), static_cast<unsigned>(tExp.iCam));
      bGood = false;
    }
  }
  if (bGood)
    printf("%s: frame %u of camera %u, %dx%d\n", tExp.sFile.c_str(), static_cast<unsigned>(ulFrame),
           static_cast<unsigned>(tExp.iCam), iWidth, iHeight);
  stbi_image_free(pPixels);
  return bGood;
}

}  // namespace

int main(int argc, char **argv) {
  bool bAllGood = argc > 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '!') {
      FILE *pFile = fopen(argv[i] + 1, "rb");
      if (pFile != nullptr) {
        fclose(pFile);
        printf("%s: written, but should not be\n", argv[i] + 1);
        bAllGood = false;
      }
      continue;
    }
    tExpected tExp;
    if (!ParseExpectation(argv[i], &tExp)) {
      printf("grab_check: cannot read the expectation %s\n", argv[i]);
      return 2;
    }
    bAllGood = CheckImage(tExp) && bAllGood;
  }
  return bAllGood ? 0 : 1;
}
