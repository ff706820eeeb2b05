/* Atomic access to plain 32-bit fields and pointers.
 *
 * Several record fields are shared between host threads and the camera
 * library's callback thread (bPending, ptAcqObj, lUserVal, bLive, ptLiveObj,
 * lError, hDoneEvent and the like).  The records keep their plain layout for
 * the host; every access from the library goes through these helpers, which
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

#endif
