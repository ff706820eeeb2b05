/* The picture the simulator writes into every landed frame. */
#ifndef FENNICK_SIM_PATTERN_H
#define FENNICK_SIM_PATTERN_H

#include <stdint.h>

/* Writes frame ulFrame of camera iCam into ulRows rows of ulRowBytes bytes
 * each, the rows following each other without gaps. */
void SimPatternFill(uint32_t iCam, uint32_t ulFrame, uint8_t *pData, uint32_t ulRowBytes, uint32_t ulRows);

#endif /* FENNICK_SIM_PATTERN_H */
