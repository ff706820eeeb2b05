// Captions drawn into grey images: stb_easy_font (Debian's libstb-dev) gives
// each character as axis-aligned quads, which are filled here, scaled up so
// the text can be read on a contact sheet of large pictures.
#include "caption.h"

#include <stb_easy_font.h>
#include <string.h>

#include <algorithm>
#include <vector>

namespace {

// Screen pixels per font unit.
constexpr int32_t kiScale = 3;
// The font's cell height in its own units, for one line.
constexpr int32_t kiFontLineHeight = 12;
// stb_easy_font needs about 270 bytes of vertices per character.
constexpr size_t kulVertexBytesPerChar = 300;

// One vertex as stb_easy_font writes it.
struct tFontVertex {
  float fX;
  float fY;
  float fZ;
  uint8_t aucColour[4];
};
constexpr int kiVerticesPerQuad = 4;

}  // namespace

int32_t CaptionHeight() { return kiFontLineHeight * kiScale; }

void DrawCaption(uint8_t *pPixels, int32_t iWidth, int32_t iHeight, int32_t iPitch, int32_t iLeft, int32_t iTop,
                 const std::string &sText, uint8_t ucGrey) {
  std::vector<char> acText(sText.begin(), sText.end());
  acText.push_back('\0');
  std::vector<tFontVertex> atVertices((acText.size() * kulVertexBytesPerChar) / sizeof(tFontVertex) + 1u);
  const int iQuads = stb_easy_font_print(0.0f, 0.0f, acText.data(), nullptr, atVertices.data(),
                                         static_cast<int>(atVertices.size() * sizeof(tFontVertex)));
  for (int q = 0; q < iQuads; ++q) {
    const tFontVertex *ptQuad = &atVertices[static_cast<size_t>(q) * kiVerticesPerQuad];
    float fX0 = ptQuad[0].fX, fX1 = ptQuad[0].fX, fY0 = ptQuad[0].fY, fY1 = ptQuad[0].fY;
    for (int v = 1; v < kiVerticesPerQuad; ++v) {
      fX0 = std::min(fX0, ptQuad[v].fX);
      fX1 = std::max(fX1, ptQuad[v].fX);
      fY0 = std::min(fY0, ptQuad[v].fY);
      fY1 = std::max(fY1, ptQuad[v].fY);
    }
    const int32_t iX0 = std::max(0, iLeft + static_cast<int32_t>(fX0) * kiScale);
    const int32_t iX1 = std::min(iWidth, iLeft + static_cast<int32_t>(fX1) * kiScale);
    const int32_t iY0 = std::max(0, iTop + static_cast<int32_t>(fY0) * kiScale);
    const int32_t iY1 = std::min(iHeight, iTop + static_cast<int32_t>(fY1) * kiScale);
    for (int32_t y = iY0; y < iY1; ++y) {
      if (iX1 > iX0) memset(pPixels + static_cast<size_t>(y) * iPitch + iX0, ucGrey, static_cast<size_t>(iX1 - iX0));
    }
  }
}
