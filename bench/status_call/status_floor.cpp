/* The floor of the status call (see status_floor.h). */
#include "status_floor.h"

int32_t FENNICK_CDECL BenchStatusFloor(tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie) {
  (void)ptObj;
  (void)piState;
  (void)piError;
  // The read hold's increment and its release, as full barriers like the
  // interlocked operations the library uses.
  __atomic_add_fetch(&ptGenie->lRWState, 1, __ATOMIC_SEQ_CST);
  __atomic_sub_fetch(&ptGenie->lRWState, 1, __ATOMIC_SEQ_CST);
  return 0;
}
