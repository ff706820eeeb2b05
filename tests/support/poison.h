// Marks bytes of a host record that the library must never read or write.
// Under AddressSanitizer any access to them is reported at once; without it
// these do nothing, and the tests that use them still check every answer.
#ifndef FENNICK_TESTS_POISON_H
#define FENNICK_TESTS_POISON_H

#include <stddef.h>

#if __has_include(<sanitizer/asan_interface.h>)
#  include <sanitizer/asan_interface.h>
#endif

#ifndef ASAN_POISON_MEMORY_REGION
#  define ASAN_POISON_MEMORY_REGION(pAddr, ulSize) ((void)(pAddr), (void)(ulSize))
#  define ASAN_UNPOISON_MEMORY_REGION(pAddr, ulSize) ((void)(pAddr), (void)(ulSize))
#endif

// Poisons the object's bytes [ulFrom, ulTo) (byte offsets in the object).
template <typename T>
void PoisonBytes(T *ptRecord, size_t ulFrom, size_t ulTo) {
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<char *>(ptRecord) + ulFrom, ulTo - ulFrom);
}

// Makes the whole object accessible again, before it is freed.
template <typename T>
void UnpoisonAll(T *ptRecord) {
  ASAN_UNPOISON_MEMORY_REGION(ptRecord, sizeof(T));
}

#endif
