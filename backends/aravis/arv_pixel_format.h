/* Which Aravis pixel formats a frame buffer can hold, and how. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H
#define FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H

#include <arv.h>
#include <stdint.h>

/* The frame-buffer format ("SaperaBufferFormat") of a pixel format, or 0
 * when no frame buffer holds it. */
uint32_t _ArvBufferFormatOf(ArvPixelFormat ePixelFormat);

/* Bytes per pixel of a frame-buffer format; 0 for an unknown one. */
uint32_t _ArvBytesPerPixel(uint32_t ulFormat);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_PIXEL_FORMAT_H */
