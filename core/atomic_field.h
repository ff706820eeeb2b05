/* Atomic access to plain 32-bit fields and pointers.
 *
 * Several fields of the host's records are shared between host threads and
 * the camera library's callback thread (bLive, ptLiveObj, lError, the lock
 * word and the like; a slot's own words are atomic members of the slot,
 * core/slot.h).  The records keep their plain layout for the host; every
 * access from the library goes through these helpers, which
 * are sequentially consistent like the interlocked operations, so the library
 * has no data race under the C++ memory model.
 */
#ifndef FENNICK_CORE_ATOMIC_FIELD_H
#define FENNICK_CORE_ATOMIC_FIELD_H

template <typename T>
inline T AtomicLoad(const T *pField) {
  return __atomic_load_n(pField, __ATOMIC_SEQ_CST);
}

template <typename T, typename V>
inline void AtomicStore(T *pField, V tValue) {
  __atomic_store_n(pField, static_cast<T>(tValue), __ATOMIC_SEQ_CST);
}

/* Stores tDesired when the field holds tExpected; true when it did. */
template <typename T, typename V, typename W>
inline bool AtomicCompareExchange(T *pField, V tExpected, W tDesired) {
  T tSeen = static_cast<T>(tExpected);
  return __atomic_compare_exchange_n(pField, &tSeen, static_cast<T>(tDesired), false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST);
}

/* Adds to the field and returns the new value. */
template <typename T, typename V>
inline T AtomicAdd(T *pField, V tDelta) {
  return __atomic_add_fetch(pField, static_cast<T>(tDelta), __ATOMIC_SEQ_CST);
}

/* Keeps only the bits of the mask and returns the value the field had. */
template <typename T, typename V>
inline T AtomicFetchAnd(T *pField, V tMask) {
  return __atomic_fetch_and(pField, static_cast<T>(tMask), __ATOMIC_SEQ_CST);
}

#endif
