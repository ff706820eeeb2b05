/* The slot's operations on its words; the states of the words, and the
 * invariant the operations keep, are in slot.h.
 *
 * A completion forced on a host thread first takes the object away from
 * the slot, under the completion lock, so that a frame landing from then on
 * is dropped; then its caller stops the transfer and waits for a frame
 * callback that may still be copying into the object; only then is the
 * host told, who may free the object at once. */
#include "slot.h"

#include "diagnostics.h"
#include "fennick_assert.h"
#include "genie.h"
#include "host_callback.h"
#include "kernel_calls.h"
#include "locks.h"

// Zero-filled at load, by the loader: constinit makes the compiler refuse
// any initialisation that would run code when the library loads.
constinit tGenieAcqEntry tGenieAcq[GENIE_MAX_CAMS];

namespace {

constexpr char kszAcqFinishedFailed[] = "_AcqFinished failed\n";
constexpr int32_t kbFramePending = 1;
constexpr int32_t kbNoFramePending = 0;
constexpr int32_t kbTriggerUnknown = 1;
constexpr int32_t kbTriggerOff = 0;
constexpr uint32_t khNoBuffer = 0u;

}  // namespace

void tGenieAcqEntry::ResetForSetup(tGenie *ptGenieSetUp) {
  ptGenie.store(ptGenieSetUp);
  AtomicStore(&lRWState, 0);
  AtomicStore(&lDoneLock, 0);
  ForgetFrameObject();
  bPending.store(kbNoFramePending);
  lTrigArm.store(GENIE_TRIG_NONE);
  bTrigEnabled.store(kbTriggerOff);
  // Whether a camera was left triggered, by the last host or by its
  // camera file, is not known: the first programming writes the trigger.
  bTrigUnknown.store(kbTriggerUnknown);
  ClearTornDown();
  hBuffer.store(khNoBuffer);
}

bool tGenieAcqEntry::AtRest() const {
  return AtomicLoad(&lRWState) == 0 && AtomicLoad(&lDoneLock) == 0 && !IsPending() && FrameObject() == nullptr &&
         lCallbacksIn.load() == 0;
}

void tGenieAcqEntry::ExchangeCameraWith(tGenieAcqEntry *ptOther) {
  FENNICK_ASSERT(AtRest() && ptOther->AtRest());
  hBuffer.store(ptOther->hBuffer.exchange(hBuffer.load()));
  hDoneEvent.store(ptOther->hDoneEvent.exchange(hDoneEvent.load()));
}

bool tGenieAcqEntry::NewDoneEvent(const char *szCaller) {
  FENNICK_ASSERT(!HasDoneEvent());
  const HANDLE hEvent = KernelCreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (hEvent == nullptr) {
    PrintLine("%s: CreateEventA failed\n", szCaller);
    return false;
  }
  hDoneEvent.store(hEvent);
  return true;
}

void tGenieAcqEntry::CloseDoneEvent() {
  const HANDLE hEvent = hDoneEvent.load();
  if (hEvent == nullptr) return;
  KernelCloseHandle(hEvent);
  hDoneEvent.store(nullptr);
}

void tGenieAcqEntry::SetDoneEvent(tKernelSite tSite) const {
  const HANDLE hEvent = hDoneEvent.load();
  if (hEvent != nullptr) KernelSetEvent(hEvent, tSite);
}

DWORD tGenieAcqEntry::WaitDoneEvent(DWORD dwMilliseconds, tKernelSite tSite) const {
  return KernelWaitForSingleObject(hDoneEvent.load(), dwMilliseconds, tSite);
}

bool tGenieAcqEntry::FrameOutstanding() const {
  const HANDLE hEvent = hDoneEvent.load();
  // An event that cannot be read is taken for one not set, so the transfer
  // is stopped first: stopping an idle transfer costs a call, disconnecting
  // a running one fails.
  return hEvent != nullptr && KernelWaitForSingleObject(hEvent, 0) != WAIT_OBJECT_0;
}

bool tGenieAcqEntry::WaitOutFrameCallbacks(uint32_t ulTimeoutMs) const {
  if (lCallbacksIn.load() == 0) return true;
  const double dStart = _MicroClock();
  while (lCallbacksIn.load() != 0) {
    if (_MicroClock() - dStart > ulTimeoutMs * GENIE_US_PER_MS) return false;
    KernelSwitchToThread();
  }
  return true;
}

void tGenieAcqEntry::SetTriggerEnabled(int32_t bValue) {
  FENNICK_ASSERT(LockWordWriteHeld(AtomicLoad(&lRWState)));
  bTrigEnabled.store(bValue);
}

void tGenieAcqEntry::MarkTriggerKnown() {
  FENNICK_ASSERT(LockWordWriteHeld(AtomicLoad(&lRWState)));
  bTrigUnknown.store(0);
}

void tGenieAcqEntry::ArmFrameTrigger(int32_t lToken) {
  int32_t lExpected = lToken | GENIE_TRIG_STARTING;
  lTrigArm.compare_exchange_strong(lExpected, lToken | GENIE_TRIG_ARMED);
}

bool tGenieAcqEntry::ClaimFrameTrigger() {
  int32_t lSeen = lTrigArm.load();
  if ((lSeen & GENIE_TRIG_STATE_MASK) != GENIE_TRIG_ARMED) return false;
  return lTrigArm.compare_exchange_strong(lSeen, (lSeen & ~GENIE_TRIG_STATE_MASK) | GENIE_TRIG_FIRED);
}

/* Takes the slot's completion lock.  When another completer keeps it for
 * over a second, most likely inside a slow host callback for this very
 * acquisition, this reports it and gives up: the holder completes it, and
 * going on without the lock could call the host and drop the hold twice. */
bool tGenieAcqEntry::LockCompletion() {
  if (GET_WRITE_LOCK(&lDoneLock)) return true;
  PrintLine("%s", kszAcqFinishedFailed);
  return false;
}

/* Clears the pending mark and drops the frame's read hold with it: the one
 * place where the invariant's hold goes.  The caller holds the completion
 * lock and has seen the mark set. */
void tGenieAcqEntry::ClearPending() {
  FENNICK_ASSERT(LockWordWriteHeld(AtomicLoad(&lDoneLock)));
  FENNICK_ASSERT(IsPending());
  // The frame's hold is there as a read hold, or still inside the write
  // hold of the start that marked it and has not yet handed it over.
  FENNICK_ASSERT(LockWordHasReadHold(AtomicLoad(&lRWState)) || LockWordWriteHeld(AtomicLoad(&lRWState)));
  DisarmFrameTrigger();
  bPending.store(kbNoFramePending);
  RELEASE_READ_LOCK(&lRWState);
}

/* Tells the host of the pending acquisition with its object, then clears
 * the pending mark with its hold; the caller holds the completion lock and
 * has seen the mark set. */
void tGenieAcqEntry::DeliverCompletion(tAcqObject *ptObj) {
  FENNICK_ASSERT(LockWordWriteHeld(AtomicLoad(&lDoneLock)));
  const tGenie *ptRecord = ptGenie.load();
  const tAcqDoneFn pfnAcqDone = AtomicLoad(&ptRecord->pfnAcqDone);
  if (pfnAcqDone != nullptr) {
    // Exports called from inside the host's function know it from this
    // mark, and do not wait for what waits for this completion.
    const tGenieAcqEntry *ptOuter = EnterHostCallback(this);
    pfnAcqDone(ptObj, lUserVal.load());
    LeaveHostCallback(ptOuter);
  }
  // A single frame, once told, is the host's again: a frame that lands
  // after it (a second trigger, a camera that sent two) finds no object and
  // is dropped.  The live object keeps taking frames until its stop.  This
  // comes before the hold is dropped, so no new start can have attached
  // its own object yet.
  if (!IsLiveObject(ptRecord, ptObj)) ForgetFrameObject();
  ClearPending();
}

bool tGenieAcqEntry::TakeObject(bool bForget, tAcqObject **pptObj) {
  if (!LockCompletion()) return false;
  *pptObj = IsPending() ? FrameObject() : nullptr;
  if (*pptObj != nullptr || bForget) ForgetFrameObject();
  // A trigger that comes from now on would re-arm the transfer that the
  // forced completion stops.
  if (*pptObj != nullptr) DisarmFrameTrigger();
  RELEASE_WRITE_LOCK(&lDoneLock);
  return true;
}

void tGenieAcqEntry::DeliverTaken(tAcqObject *ptObj) {
  if (!LockCompletion()) {
    ptAcqObj.store(ptObj);
    return;
  }
  if (IsPending()) DeliverCompletion(ptObj);
  RELEASE_WRITE_LOCK(&lDoneLock);
}

void tGenieAcqEntry::DropPendingFrame(const char *szCaller) {
  if (!GET_WRITE_LOCK(&lDoneLock)) {
    // Another completer holds the lock and will clear the flag and drop the
    // hold itself; doing it here too would drop it twice.
    PrintLine("%s: GET_WRITE_LOCK(&tGenieAcq[iCamNum].lDoneLock) failed\n", szCaller);
    return;
  }
  if (IsPending()) ClearPending();
  RELEASE_WRITE_LOCK(&lDoneLock);
}

tSlotWords tGenieAcqEntry::Words() const {
  tSlotWords tWords;
  tWords.ptGenie = ptGenie.load();
  tWords.lRWState = AtomicLoad(&lRWState);
  tWords.lDoneLock = AtomicLoad(&lDoneLock);
  tWords.ptAcqObj = ptAcqObj.load();
  tWords.lUserVal = lUserVal.load();
  tWords.bPending = bPending.load();
  tWords.bTrigEnabled = bTrigEnabled.load();
  tWords.hBuffer = hBuffer.load();
  tWords.hDoneEvent = hDoneEvent.load();
  tWords.lTrigArm = lTrigArm.load();
  tWords.bTornDown = bTornDown.load();
  tWords.lCallbacksIn = lCallbacksIn.load();
  tWords.bTrigUnknown = bTrigUnknown.load();
  return tWords;
}

void _AcqFinished(tGenieAcqEntry *ptEntry) {
  if (!ptEntry->LockCompletion()) return;
  // A null object means a forced completion has taken it away and delivers
  // this completion itself once no frame callback uses the object any more.
  tAcqObject *ptObj = ptEntry->FrameObject();
  if (ptEntry->IsPending() && ptObj != nullptr) ptEntry->DeliverCompletion(ptObj);
  RELEASE_WRITE_LOCK(&ptEntry->lDoneLock);
}

tFrameStart::tFrameStart(tGenieAcqEntry *ptEntry)
    : m_ptEntry(ptEntry), m_bHeld(GET_WRITE_LOCK(&ptEntry->lRWState) != 0), m_bMarked(false) {}

void tFrameStart::AttachFrameObject(tAcqObject *ptObj) {
  FENNICK_ASSERT(m_bHeld && LockWordWriteHeld(AtomicLoad(&m_ptEntry->lRWState)));
  m_ptEntry->ptAcqObj.store(ptObj);
}

int32_t tFrameStart::MarkFramePending(int32_t lUserValue) {
  FENNICK_ASSERT(m_bHeld && LockWordWriteHeld(AtomicLoad(&m_ptEntry->lRWState)));
  FENNICK_ASSERT(!m_bMarked && !m_ptEntry->IsPending());
  m_ptEntry->lUserVal.store(lUserValue);
  // The count above the state bits wraps harmlessly: a token only has to
  // differ from those of the few frames a start can overlap with.
  const int32_t lToken = static_cast<int32_t>(
      (static_cast<uint32_t>(m_ptEntry->lTrigArm.load()) & ~static_cast<uint32_t>(GENIE_TRIG_STATE_MASK)) +
      GENIE_TRIG_FRAME_STEP);
  m_ptEntry->lTrigArm.store(lToken | GENIE_TRIG_STARTING);
  m_ptEntry->bPending.store(kbFramePending);
  m_bMarked = true;
  KernelResetEvent(m_ptEntry->hDoneEvent.load());
  return lToken;
}

void tFrameStart::HandOver() {
  if (!m_bHeld) return;
  m_bHeld = false;
  FENNICK_ASSERT(LockWordWriteHeld(AtomicLoad(&m_ptEntry->lRWState)));
  if (m_bMarked) {
    WRITE_TO_READ_LOCK(&m_ptEntry->lRWState);
  } else {
    RELEASE_WRITE_LOCK(&m_ptEntry->lRWState);
  }
}
