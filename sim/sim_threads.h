/* What the simulator keeps per calling thread: its operation counts and the
 * buffer it is reading, so that neither the counting nor a read of a frame
 * buffer needs a lock or an instruction that other threads contend for.
 *
 * Each thread that calls the simulator gets a record on its first call; the
 * record is listed in a registry and folded into the totals when the
 * thread ends.  Only its own thread writes a record's counts, so a count is
 * a plain load and store; readers of the counts sum over the registry.
 *
 * The buffer being read works like a hazard pointer: a reader publishes the
 * buffer with a plain store, and a thread that is about to change or free
 * the buffer's bytes first makes its change visible, then issues a
 * process-wide barrier and waits until no thread publishes that buffer any
 * more.  The barrier orders every other thread's plain store before its
 * next load, so the reader either sees the change or is seen reading.
 */
#ifndef FENNICK_SIM_THREADS_H
#define FENNICK_SIM_THREADS_H

#include <stdint.h>

#include <atomic>

#include "sim_ops.h"

struct tSimThreadRecord {
  std::atomic<uint32_t> aulOpCount[kSimOpCount]; /* written by the owning thread only */
  std::atomic<const void *> pReading;            /* the object being read without a lock, or null */
};

/* The calling thread's record once it has one.  Constant-initialised, so
 * that other files read it directly rather than through the guard a
 * thread-local with a dynamic initialiser would need. */
extern constinit thread_local tSimThreadRecord *t_ptSimThreadRecord;

/* Makes and registers the calling thread's record. */
tSimThreadRecord &SimRegisterThread();

/* The calling thread's record, made and registered on its first call. */
inline tSimThreadRecord &SimThisThread() {
  tSimThreadRecord *ptRecord = t_ptSimThreadRecord;
  return ptRecord != nullptr ? *ptRecord : SimRegisterThread();
}

/* Counts one call of eOp on the calling thread. */
inline void SimCountOp(eSimOp eOp) {
  std::atomic<uint32_t> &aulCount = SimThisThread().aulOpCount[eOp];
  aulCount.store(aulCount.load(std::memory_order_relaxed) + 1u, std::memory_order_relaxed);
}

/* Every call of eOp so far, on every thread, live or ended. */
uint64_t SimOpCallsEver(eSimOp eOp);

/* The operating system's part (sim/posix, sim/win32).  Set up once at
 * load: true when the process-wide barrier exists, so that readers need no
 * fence of their own. */
bool SimOsSetUp();

/* Orders the plain stores of every thread of the process before its next
 * load, as if each had run a full fence. */
void SimProcessBarrier();

/* Has SimThreadEnded(ptRecord) called when the calling thread ends; false
 * when the system cannot, and the record then stays listed. */
bool SimCallAtThreadEnd(tSimThreadRecord *ptRecord);

/* Folds the record of an ending thread into the totals, unlists and frees
 * it; the thread-local pointer is the caller's to clear. */
void SimThreadEnded(tSimThreadRecord *ptRecord);

/* True when the platform gave no process-wide barrier: readers then
 * publish with a sequentially consistent exchange, which orders it before
 * their next load on its own. */
extern const bool g_bSimReaderFence;

/* Publishes the object the calling thread is about to read without a lock;
 * the (sequentially consistent) loads after it see any change made before a
 * SimWaitForReaders that missed it. */
inline void SimPublishReading(tSimThreadRecord &tSelf, const void *pObject) {
  if (g_bSimReaderFence) {
    tSelf.pReading.exchange(pObject, std::memory_order_seq_cst);
    return;
  }
  tSelf.pReading.store(pObject, std::memory_order_relaxed);
  // The barrier of SimWaitForReaders does the rest; only the compiler
  // must keep the store before the loads.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

/* Ends the read: everything read before it happens before the return of a
 * SimWaitForReaders that waits for it. */
inline void SimEndReading(tSimThreadRecord &tSelf) { tSelf.pReading.store(nullptr, std::memory_order_release); }

/* Waits until no thread is still reading pObject without a lock.  The
 * caller has already made its change visible (the object unpublished, or
 * its writing mark set), so that no new read can begin. */
void SimWaitForReaders(const void *pObject);

#endif /* FENNICK_SIM_THREADS_H */
