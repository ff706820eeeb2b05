// A test's way to the words of a slot that the library reaches only through
// the slot's operations: to set up a state an operation must meet (a lock
// word held by "another thread", a trigger cache the camera does not have),
// or to break the invariant on purpose.  Reads go through the slot's
// Words().
#ifndef FENNICK_TESTS_SLOT_TEST_ACCESS_H
#define FENNICK_TESTS_SLOT_TEST_ACCESS_H

#include <stdint.h>

#include <atomic>

#include "slot.h"

struct tSlotTestAccess {
  static int32_t *SlotLockWord(tGenieAcqEntry &tEntry) { return &tEntry.lRWState; }
  static int32_t *DoneLockWord(tGenieAcqEntry &tEntry) { return &tEntry.lDoneLock; }
  static std::atomic<tAcqObject *> &FrameObject(tGenieAcqEntry &tEntry) { return tEntry.ptAcqObj; }
  static std::atomic<int32_t> &UserVal(tGenieAcqEntry &tEntry) { return tEntry.lUserVal; }
  static std::atomic<int32_t> &Pending(tGenieAcqEntry &tEntry) { return tEntry.bPending; }
  static std::atomic<int32_t> &TriggerCache(tGenieAcqEntry &tEntry) { return tEntry.bTrigEnabled; }
  // The one place where a pending frame's hold goes, called as its callers
  // never call it: with or without the completion lock, as the test holds it.
  static void ClearPending(tGenieAcqEntry &tEntry) { tEntry.ClearPending(); }
};

#endif
