// Helpers of the tests that drive the library with random calls from many
// host threads: a number from the environment, and a weighted choice.
#ifndef FENNICK_TESTS_RANDOM_LOAD_H
#define FENNICK_TESTS_RANDOM_LOAD_H

#include <stdint.h>

#include <random>

// The decimal number in environment variable szName, or ulDefault when it
// is unset or empty.
uint32_t EnvNumber(const char *szName, uint32_t ulDefault);

// An index below ulCount, each chosen in proportion to its weight in
// aulWeights (whose sum must not be 0).
uint32_t PickWeighted(std::mt19937 &tRng, const uint32_t *aulWeights, uint32_t ulCount);

#endif
