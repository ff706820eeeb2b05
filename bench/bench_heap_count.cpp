/* The counting replacement of the global operator new and its deletes.
 *
 * Defined in the same file as BenchHeapAllocations, so that every program
 * that reads the count also links the replacement.  Allocation goes to
 * malloc; a program that runs out of memory has nothing left to measure and
 * aborts, which is what the throwing forms would end in here anyway. */
#include "bench_heap_count.h"

#include <stdlib.h>

#include <atomic>
#include <new>

namespace {

std::atomic<uint64_t> s_ullAllocations{0};

void *CountedAlloc(size_t ulSize) {
  s_ullAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may answer null; operator new must not.
  return malloc(ulSize != 0 ? ulSize : 1);
}

void *CountedAllocOrAbort(size_t ulSize) {
  void *pMemory = CountedAlloc(ulSize);
  if (pMemory == nullptr) abort();
  return pMemory;
}

}  // namespace

uint64_t BenchHeapAllocations(void) { return s_ullAllocations.load(std::memory_order_relaxed); }

void *operator new(size_t ulSize) { return CountedAllocOrAbort(ulSize); }
void *operator new[](size_t ulSize) { return CountedAllocOrAbort(ulSize); }
void *operator new(size_t ulSize, const std::nothrow_t &) noexcept { return CountedAlloc(ulSize); }
void *operator new[](size_t ulSize, const std::nothrow_t &) noexcept { return CountedAlloc(ulSize); }
void operator delete(void *pMemory) noexcept { free(pMemory); }
void operator delete[](void *pMemory) noexcept { free(pMemory); }
void operator delete(void *pMemory, size_t) noexcept { free(pMemory); }
void operator delete[](void *pMemory, size_t) noexcept { free(pMemory); }
void operator delete(void *pMemory, const std::nothrow_t &) noexcept { free(pMemory); }
void operator delete[](void *pMemory, const std::nothrow_t &) noexcept { free(pMemory); }
