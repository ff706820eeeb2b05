/* A camera slot: the words the library keeps for each of the eight slots
 * (the global table tGenieAcq), and every operation that reads or writes
 * them.  No code of the library outside slot.cpp (the slot's methods and
 * the start guard below) touches a word; the rest of the library asks the
 * slot.  Tests reach the words through the slot's Words() and their own
 * friend, tSlotTestAccess.
 *
 * The words and their states:
 *
 *   ptGenie      the record that was set up last.
 *   lRWState     the per-camera lock word (its numeric states are in
 *                core/locks.h).  A start write-locks it while it prepares
 *                the frame (tFrameStart), then hands that write hold over to
 *                the frame as one read hold that no thread owns.
 *   lDoneLock    the completion lock word: write-held by whoever completes,
 *                drops, or takes the object of, the slot's frame; 0
 *                otherwise.
 *   bPending     1 from the moment a start marks the frame pending until it
 *                is completed or dropped; 0 otherwise.
 *   ptAcqObj     the object the frame is copied into.  Null before the
 *                slot's first acquisition, once a single frame has been
 *                completed (so a frame that lands after its completion is
 *                dropped, and the host may free the object as soon as it is
 *                told), after the slot forgot its object, and while a forced
 *                completion holds the object (bPending still 1): the frame
 *                callback then leaves that completion to the thread that took
 *                the object.  The running live acquisition keeps its object
 *                until its stop.
 *   lUserVal     the value handed back to the host with the object.
 *   hDoneEvent   manual-reset event: reset when a frame is marked pending,
 *                set when a frame lands (and by teardown, to wake waiters).
 *   lTrigArm     whether a software trigger may fire the pending frame: the
 *                state in its two low bits, and above them a count of the
 *                frames marked pending, so that a start arms only its own
 *                frame and never one that a later start marked:
 *                  GENIE_TRIG_NONE      no frame a trigger may fire
 *                  GENIE_TRIG_STARTING  marked pending, transfer not yet started
 *                  GENIE_TRIG_ARMED     started and waiting for its trigger
 *                  GENIE_TRIG_FIRED     a trigger has claimed it
 *                A start moves STARTING to ARMED once its transfer started;
 *                exactly one trigger moves ARMED to FIRED; every completion,
 *                drop or taking of the object goes back to NONE.
 *   bTrigEnabled the value last written to "TriggerEnable"; written only
 *                under the slot's write lock.
 *   bTrigUnknown 1 after set-up, until "TriggerEnable" has been written.
 *   hBuffer      the slot's frame buffer.
 *   bTornDown    1 from the start of a teardown of the slot until the next
 *                set-up or open of it.
 *   lCallbacksIn frame callbacks running on the slot, which teardown and a
 *                forced completion wait out.
 *
 * Invariant: a pending frame owns exactly one read hold on its slot's
 * lRWState, dropped exactly once, by whoever clears bPending under
 * lDoneLock: the completion (which calls the host first) or the drop
 * (which does not).  A frame is fired by at most one trigger, and only
 * between its own transfer start and its completion.
 *
 * A start, with the slot write-locked through tFrameStart: its
 * AttachFrameObject, then the camera's programming, then its
 * MarkFramePending, then the hand-over, which the guard's end does.  The
 * frame callback may complete the frame, and drop its hold, as soon as the
 * frame is pending; a live start hands its lock over only after its
 * transfer start, so the word can be one below the write mark for a moment.
 *
 * In Debug and test builds FENNICK_ASSERT checks what can be checked of
 * this at run time: the completion lock is write-held wherever a pending
 * mark is cleared, the pending frame still has its hold on lRWState then,
 * a start writes the frame's words only with the slot write-locked and
 * marks at most one frame, a read hold is dropped only where one is held,
 * the trigger cache is written only under the write lock, and set-up
 * exchanges the cameras of two slots only while both are at rest.  A lock
 * word's value cannot tell whose holds it counts, so "exactly one" hold
 * is kept by the code's structure (one mark, one clear under the
 * completion lock), and checked only as "at least one".
 *
 * The data words are std::atomic with the default, sequentially consistent
 * order, as the interlocked operations are.  The two lock words stay plain
 * 32-bit words because the lock operations of core/locks.h, which the
 * host's record shares, work on such words with interlocked operations.
 */
#ifndef FENNICK_CORE_SLOT_H
#define FENNICK_CORE_SLOT_H

#include <stdint.h>

#include <atomic>

#include "atomic_field.h"
#include "fennick.h"
#include "fennick_assert.h"
#include "kernel_calls.h"
#include "locks.h"
#include "win32_services.h"

/* States of lTrigArm's low bits, and the step of its frame count. */
#define GENIE_TRIG_NONE 0
#define GENIE_TRIG_STATE_MASK 3
#define GENIE_TRIG_STARTING 1
#define GENIE_TRIG_ARMED 2
#define GENIE_TRIG_FIRED 3
#define GENIE_TRIG_FRAME_STEP 4

/* The words of a slot as one plain record, read one by one: what a test or
 * a diagnostic looks at.  It owns nothing and moves nothing. */
typedef struct tSlotWords {
  tGenie *ptGenie;
  int32_t lRWState;
  int32_t lDoneLock;
  tAcqObject *ptAcqObj;
  int32_t lUserVal;
  int32_t bPending;
  int32_t bTrigEnabled;
  uint32_t hBuffer;
  HANDLE hDoneEvent;
  int32_t lTrigArm;
  int32_t bTornDown;
  int32_t lCallbacksIn;
  int32_t bTrigUnknown;
} tSlotWords;

struct tSlotTestAccess;

class tGenieAcqEntry {
 public:
  /* Set-up: binds the slot to the record and puts every word at rest (both
   * lock words free, no object, nothing pending, the trigger cache unknown,
   * no frame buffer, the teardown mark cleared).  The done event is kept.
   * Only for a slot that no transfer calls back into and no thread holds. */
  void ResetForSetup(tGenie *ptGenieSetUp);

  /* Set-up's sort: exchanges the cameras of two slots at rest (their frame
   * buffers and done events), leaving every other word where it is.  The
   * entries themselves stay put, since a connected transfer's callback
   * finds its slot by the entry's address; set-up connects only after the
   * sort. */
  void ExchangeCameraWith(tGenieAcqEntry *ptOther);

  /* The record the slot was set up for last. */
  tGenie *Genie() const { return ptGenie.load(); }
  /* The slot's frame buffer, and its binding when the slot is opened. */
  uint32_t Buffer() const { return hBuffer.load(); }
  void BindBuffer(uint32_t hNewBuffer) { hBuffer.store(hNewBuffer); }

  /* The done event.  NewDoneEvent makes one for a slot that has none:
   * manual reset, initially signalled, no name; when the kernel makes none
   * it prints "<szCaller>: CreateEventA failed" and returns false.
   * CloseDoneEvent closes it, if there is one, and forgets it.  The set and
   * the wait name the caller's place in the code as the place of the kernel
   * call; a set without an event does nothing. */
  bool NewDoneEvent(const char *szCaller);
  bool HasDoneEvent() const { return hDoneEvent.load() != nullptr; }
  void CloseDoneEvent();
  void SetDoneEvent(tKernelSite tSite = tKernelSite::current()) const;
  DWORD WaitDoneEvent(DWORD dwMilliseconds, tKernelSite tSite = tKernelSite::current()) const;
  /* True when a frame was started on the slot and has not landed: every
   * start resets the done event and every landed frame sets it.  A frame
   * completed by force (a wait that ran out, a trigger that never came)
   * leaves this state although nothing is pending any more; its transfer
   * was stopped then, but a stop the camera library refused leaves it
   * armed.  An event that cannot be read counts as not set. */
  bool FrameOutstanding() const;

  /* The teardown mark. */
  bool TornDown() const { return bTornDown.load() != 0; }
  void MarkTornDown() { bTornDown.store(1); }
  void ClearTornDown() { bTornDown.store(0); }

  /* The frame callbacks counted in on the slot.  A callback counts itself
   * in before it reads the slot's object; WaitOutFrameCallbacks waits, up
   * to ulTimeoutMs, until none runs: true when none does.  It costs one
   * load when none runs. */
  void FrameCallbackIn() { lCallbacksIn.fetch_add(1); }
  void FrameCallbackOut() { lCallbacksIn.fetch_sub(1); }
  bool WaitOutFrameCallbacks(uint32_t ulTimeoutMs) const;

  /* The trigger cache: what "TriggerEnable" was last written as, and
   * whether it has been written since set-up.  Written by the camera's
   * programming, with the slot write-locked. */
  int32_t TriggerEnabled() const { return bTrigEnabled.load(); }
  void SetTriggerEnabled(int32_t bValue);
  bool TriggerUnknown() const { return bTrigUnknown.load() != 0; }
  void MarkTriggerKnown();

  /* A read hold on the slot's lock word, as GET_READ_LOCK takes it, and its
   * release. */
  void TakeReadHold() { GET_READ_LOCK(&lRWState); }
  void DropReadHold() {
    FENNICK_ASSERT(LockWordHasReadHold(AtomicLoad(&lRWState)));
    RELEASE_READ_LOCK(&lRWState);
  }
  /* A read hold that a waiting writer does not keep out (core/locks.h):
   * bWait false takes it only when no writer holds the word; true when
   * the hold was taken. */
  bool TakeReadHoldPastWaitingWriter(bool bWait) { return ReadLockPastWaitingWriter(&lRWState, bWait); }

  /* The pending frame. */
  bool IsPending() const { return bPending.load() != 0; }
  tAcqObject *FrameObject() const { return ptAcqObj.load(); }
  /* Forgets the slot's object, so the frame callback ignores the slot's
   * frames from now on; what is pending stays pending. */
  void ForgetFrameObject() { ptAcqObj.store(nullptr); }

  /* Lets a software trigger fire the frame of lToken, once the start has
   * started its transfer; nothing when that frame is no longer pending. */
  void ArmFrameTrigger(int32_t lToken);
  /* Claims the slot's armed frame for one software trigger: true for
   * exactly one caller per frame, false when no frame is armed (none
   * pending, its start has not yet started it, it was fired already, or it
   * was completed or taken by force). */
  bool ClaimFrameTrigger();
  /* Makes the slot's frame one that no trigger may fire any more. */
  void DisarmFrameTrigger() { lTrigArm.fetch_and(~GENIE_TRIG_STATE_MASK); }

  /* Clears the pending flag together with the read hold the pending frame
   * owns, under the completion lock, without calling the host.  szCaller
   * names the caller in the message of a completion-lock time-out. */
  void DropPendingFrame(const char *szCaller);

  /* The two halves of a completion forced on a host thread, between which
   * the caller stops the transfer.  TakeObject takes the object of the
   * pending acquisition away from the slot, under the completion lock, so
   * that a frame landing from now on is dropped; bForget forgets the slot's
   * object also when nothing is pending.  *pptObj is the object when it
   * was taken, and so is this caller's to deliver; null when nothing is
   * pending (completed already: the object may be a new acquisition's, set
   * before its pending mark) or when another forced completion took it.
   * False, with the slot left as it is, when the completion lock stayed
   * busy: the completer that holds it is at work on this slot.
   * DeliverTaken delivers the completion whose object TakeObject returned;
   * should the completion lock stay busy, the object is put back so that
   * the completion is not lost: the next completer of the slot delivers
   * it. */
  bool TakeObject(bool bForget, tAcqObject **pptObj);
  void DeliverTaken(tAcqObject *ptObj);

  /* Every word, read one by one. */
  tSlotWords Words() const;

 private:
  friend class tFrameStart;
  friend struct tSlotTestAccess;
  friend void _AcqFinished(tGenieAcqEntry *ptEntry);

  /* Both lock words free, nothing pending, no object, no callback in. */
  bool AtRest() const;
  bool LockCompletion();
  void ClearPending();
  void DeliverCompletion(tAcqObject *ptObj);

  std::atomic<tGenie *> ptGenie;
  int32_t lRWState = 0;
  int32_t lDoneLock = 0;
  std::atomic<tAcqObject *> ptAcqObj;
  std::atomic<int32_t> lUserVal;
  std::atomic<int32_t> bPending;
  std::atomic<int32_t> bTrigEnabled;
  std::atomic<uint32_t> hBuffer;
  std::atomic<HANDLE> hDoneEvent;
  std::atomic<int32_t> lTrigArm;
  std::atomic<int32_t> bTornDown;
  std::atomic<int32_t> lCallbacksIn;
  std::atomic<int32_t> bTrigUnknown;
};

extern tGenieAcqEntry tGenieAcq[GENIE_MAX_CAMS];

/* The start of a frame on a slot: takes the slot's write lock as
 * GET_WRITE_LOCK does (printing its time-out line when it runs out), lets
 * the start attach its object and mark its frame pending, and at its end
 * (HandOver, or the guard's destruction) ends the write hold: when this
 * start marked a frame pending, the hold becomes that frame's one read
 * hold; otherwise it is released.  A frame that completed before the
 * hand-over has dropped its hold already, leaving the word one below the
 * write mark; the hand-over still brings it to exactly the holds that
 * remain, which is why the choice rests on whether the start marked the
 * frame, not on whether it is still pending.  When the lock was not had
 * (Held() false) the guard does nothing at its end. */
class tFrameStart {
 public:
  explicit tFrameStart(tGenieAcqEntry *ptEntry);
  ~tFrameStart() { HandOver(); }
  tFrameStart(const tFrameStart &) = delete;
  tFrameStart &operator=(const tFrameStart &) = delete;

  bool Held() const { return m_bHeld; }
  /* Gives the slot the object its next frame is copied into.  First step
   * of a start, before the camera is programmed. */
  void AttachFrameObject(tAcqObject *ptObj);
  /* Stores the user value, marks the frame pending and resets the done
   * event.  From here the frame owns the read hold that the hand-over
   * makes of the write lock.  Returns the frame's token for
   * ArmFrameTrigger. */
  int32_t MarkFramePending(int32_t lUserValue);
  /* Ends the write hold now; the guard's end then does nothing. */
  void HandOver();

 private:
  tGenieAcqEntry *m_ptEntry;
  bool m_bHeld;
  bool m_bMarked;
};

/* Delivers the slot's pending completion exactly once, under its completion
 * lock: calls the host, clears bPending, drops the pending read hold.  When
 * the completion lock stays busy for a second it reports that and leaves the
 * completion to the thread that holds the lock. */
void _AcqFinished(tGenieAcqEntry *ptEntry);

/* True when the object is the running live acquisition's. */
inline bool IsLiveObject(const tGenie *ptGenieRecord, const tAcqObject *ptObj) {
  return AtomicLoad(&ptGenieRecord->bLive) != 0 && AtomicLoad(&ptGenieRecord->ptLiveObj) == ptObj;
}

#endif
