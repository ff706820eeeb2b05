/* Stand-in of the Win32 interlocked operations on 32-bit words.
 *
 * Like their Windows namesakes they are full barriers (sequentially
 * consistent), wrap around on overflow, and return what Windows returns:
 * Increment and Decrement the new value, CompareExchange and ExchangeAdd the
 * value the word held before.  They are defined here, inline, as the
 * Windows headers define theirs: each is one locked instruction, and an
 * uncontended lock hold is one of them, so a call of its own would cost
 * more than the operation.  Included by platform/win32_services.h alone.
 */
#ifndef FENNICK_PLATFORM_POSIX_INTERLOCKED_H
#define FENNICK_PLATFORM_POSIX_INTERLOCKED_H

inline LONG InterlockedIncrement(LONG volatile *plAddend) { return __atomic_add_fetch(plAddend, 1, __ATOMIC_SEQ_CST); }

inline LONG InterlockedDecrement(LONG volatile *plAddend) { return __atomic_sub_fetch(plAddend, 1, __ATOMIC_SEQ_CST); }

inline LONG InterlockedCompareExchange(LONG volatile *plDest, LONG lExchange, LONG lComparand) {
  // On failure the builtin stores the value it found into lPrevious; on
  // success lPrevious already equals it.  Either way it is the old value.
  LONG lPrevious = lComparand;
  __atomic_compare_exchange_n(plDest, &lPrevious, lExchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return lPrevious;
}

inline LONG InterlockedExchangeAdd(LONG volatile *plAddend, LONG lValue) {
  return __atomic_fetch_add(plAddend, lValue, __ATOMIC_SEQ_CST);
}

#endif
