/* Names of the features a camera takes writes of. */
#ifndef FENNICK_SIM_DEVICE_H
#define FENNICK_SIM_DEVICE_H

#include <stdint.h>

/* The eSimFeature of a writable feature's name, or -1. */
int32_t SimFeatureIndex(const char *szName);

#endif /* FENNICK_SIM_DEVICE_H */
