/* Counting heap allocations, to show that a measured path allocates
 * nothing.  The benchmark programs replace the global operator new (every
 * C++ allocation in the process, the simulator's included, goes through it)
 * with one that counts, so a benchmark reads the count before and after its
 * loop. */
#ifndef FENNICK_BENCH_HEAP_COUNT_H
#define FENNICK_BENCH_HEAP_COUNT_H

#include <stdint.h>

/* Allocations made through operator new since the process started. */
uint64_t BenchHeapAllocations(void);

#endif
