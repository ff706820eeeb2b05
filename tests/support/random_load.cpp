// Helpers of the tests that drive the library with random calls.
#include "random_load.h"

#include <stdlib.h>

namespace {

// Reads numeric settings from the environment and makes weighted random choices.
constexpr int kiDecimal = 10;

}  // namespace

uint32_t EnvNumber(const char *szName, uint32_t ulDefault) {
  const char *szValue = getenv(szName);
  if (szValue == nullptr || szValue[0] == '\0') return ulDefault;
  return static_cast<uint32_t>(strtoul(szValue, nullptr, kiDecimal));
}

uint32_t PickWeighted(std::mt19937 &tRng, const uint32_t *aulWeights, uint32_t ulCount) {
  uint32_t ulTotal = 0;
  for (uint32_t e = 0; e < ulCount; ++e) ulTotal += aulWeights[e];
  // The weights must not sum to zero. With {2, 0, 3}, picks 0 and 1 give index 0 and picks 2 to 4
  // give index 2.
  uint32_t ulPick = static_cast<uint32_t>(tRng() % ulTotal);
  for (uint32_t e = 0; e < ulCount; ++e) {
    if (ulPick < aulWeights[e]) return e;
    ulPick -= aulWeights[e];
  }
  return ulCount - 1;
}
