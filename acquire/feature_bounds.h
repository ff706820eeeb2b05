/* The camera features _ProgramCamera writes and the bounds of the values it
 * writes to them, in one place for the programming and for corapi-probe,
 * which checks that a site's cameras take them. */
#ifndef FENNICK_ACQUIRE_FEATURE_BOUNDS_H
#define FENNICK_ACQUIRE_FEATURE_BOUNDS_H

#include <stdint.h>

constexpr char kszFeatureGain[] = "Gain";
constexpr char kszFeatureBlackLevel[] = "BlackLevel";
constexpr char kszFeatureFrameRate[] = "FrameRate";
constexpr char kszFeatureExposureTime[] = "ExposureTime";

// Bounds of gain and black level.  The same numbers bound the host's
// settings in place (so the host reads back what the camera was given) and
// the camera units written for them.
constexpr int32_t kiGainMin = -60;
constexpr int32_t kiGainMax = 120;
constexpr int32_t kiBlackMin = -128;
constexpr int32_t kiBlackMax = 127;
constexpr double kdExposureMinMs = 0.1;
constexpr double kdExposureMaxMs = 4000.0;

// A gain factor of 1.0 is camera gain 0; each factor step is 120 units.
constexpr double kdGainUnitsPerFactor = 120.0;

// The frame rate is written in thousandths of a hertz, in steps of 10,
// between 0.1 and 60 Hz.
constexpr int32_t kiRateMinMilliHz = 100;
constexpr int32_t kiRateMaxMilliHz = 60000;

#endif /* FENNICK_ACQUIRE_FEATURE_BOUNDS_H */
