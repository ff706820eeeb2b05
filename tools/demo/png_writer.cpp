// Writes 8-bit grey images as PNG files through libpng.
#include "png_writer.h"

#include <png.h>
#include <stdio.h>

#include <vector>

// Builds a table of row pointers into the caller's pixels, so libpng reads the image in place, and
// returns any failure as text.
std::string WriteGreyPng(const std::string &sPath, const uint8_t *pPixels, int32_t iWidth, int32_t iHeight,
                         int32_t iPitch) {
  FILE *pFile = fopen(sPath.c_str(), "wb");
  if (pFile == nullptr) return "cannot open " + sPath + " for writing";
  png_structp ptPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop ptInfo = ptPng != nullptr ? png_create_info_struct(ptPng) : nullptr;
  // This one test covers both allocations, since ptInfo stays null when ptPng could not be made.
  if (ptInfo == nullptr) {
    png_destroy_write_struct(&ptPng, nullptr);
    fclose(pFile);
    return "libpng could not start";
  }
  // libpng reports errors by longjmp; nothing with a destructor lives
  // between here and the end of the write.
  std::vector<png_bytep> apRows(static_cast<size_t>(iHeight));
  for (int32_t r = 0; r < iHeight; ++r) {
    // Rows step by pitch, not width: with iWidth 5 and iPitch 8, row 2 starts at byte 16 and the
    // padding is never written.
    apRows[static_cast<size_t>(r)] = const_cast<png_bytep>(pPixels + static_cast<size_t>(r) * iPitch);
  }
  // Returns 0 when first called; an error in the libpng calls below jumps back here with a nonzero
  // value, so it must precede them.
  if (setjmp(png_jmpbuf(ptPng))) {
    png_destroy_write_struct(&ptPng, &ptInfo);
    fclose(pFile);
    return "libpng failed writing " + sPath;
  }
  png_init_io(ptPng, pFile);
  png_set_IHDR(ptPng, ptInfo, static_cast<png_uint_32>(iWidth), static_cast<png_uint_32>(iHeight), 8,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(ptPng, ptInfo);
  png_write_image(ptPng, apRows.data());
  png_write_end(ptPng, nullptr);
  png_destroy_write_struct(&ptPng, &ptInfo);
  fclose(pFile);
  return "";
}
