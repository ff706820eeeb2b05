/* The small conversions every export uses for a wait time. */
#include "genie.h"

#include <math.h>

int32_t TruncToInt32(double dValue) {
  if (isnan(dValue)) return 0;
  if (dValue >= 2147483647.0) return INT32_MAX;
  if (dValue <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(dValue);
}

uint32_t TimeoutMs(const tAcqObject *ptObj) {
  return static_cast<uint32_t>(TruncToInt32(ptObj->ptSettings->dTimeout * GENIE_MS_PER_SECOND));
}
