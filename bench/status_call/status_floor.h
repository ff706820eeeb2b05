/* The floor of the status call: a function in a shared library of its own,
 * called across the same library boundary and with the same calling
 * convention and arguments as ztGenieAcquireStatus, that does nothing but
 * the two interlocked operations of a read hold on the record's lock word.
 * No status call can cost less than that. */
#ifndef FENNICK_BENCH_STATUS_FLOOR_H
#define FENNICK_BENCH_STATUS_FLOOR_H

#include <stdint.h>

#include "fennick.h"

#if defined(FENNICK_BENCH_FLOOR_BUILDING)
#  define FENNICK_BENCH_FLOOR_API FENNICK_SYMBOL_EXPORT
#else
#  define FENNICK_BENCH_FLOOR_API FENNICK_SYMBOL_IMPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Increments and decrements ptGenie->lRWState, returns 0; the other
 * arguments are not read. */
FENNICK_BENCH_FLOOR_API int32_t FENNICK_CDECL BenchStatusFloor(tAcqObject *ptObj, int32_t *piState, int32_t *piError,
                                                                tGenie *ptGenie);

#ifdef __cplusplus
}
#endif

#endif
