// Writes 8-bit grey images as PNG files through libpng.
#ifndef FENNICK_TOOLS_DEMO_PNG_WRITER_H
#define FENNICK_TOOLS_DEMO_PNG_WRITER_H

#include <stdint.h>

#include <string>

// Writes iWidth x iHeight grey pixels, rows iPitch bytes apart.  Returns an
// empty text on success, else what went wrong.
std::string WriteGreyPng(const std::string &sPath, const uint8_t *pPixels, int32_t iWidth, int32_t iHeight,
                         int32_t iPitch);

#endif
