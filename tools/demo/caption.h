// Captions drawn into grey images, for the demo's contact sheet.
#ifndef FENNICK_TOOLS_DEMO_CAPTION_H
#define FENNICK_TOOLS_DEMO_CAPTION_H

#include <stdint.h>

#include <string>

// Height in pixels of one line of caption text.
int32_t CaptionHeight();

// Draws szText in grey level ucGrey with its top left corner at (iLeft, iTop)
// of an 8-bit image of iWidth x iHeight pixels whose rows are iPitch bytes
// apart; whatever falls outside the image is left out.
void DrawCaption(uint8_t *pPixels, int32_t iWidth, int32_t iHeight, int32_t iPitch, int32_t iLeft, int32_t iTop,
                 const std::string &sText, uint8_t ucGrey);

#endif
