/* The registry of per-thread records: counts summed over live and ended
 * threads, and the wait for lock-free readers of an object. */
#include "sim_threads.h"

#include <mutex>
#include <thread>
#include <vector>

namespace {

struct tSimThreadRegistry {
  std::mutex mtx;
  std::vector<tSimThreadRecord *> vLive;
  uint64_t aullEnded[kSimOpCount]; /* counts of threads that have ended */
};

tSimThreadRegistry &Registry() {
  // Never destroyed: threads may still end while the process exits.
  static tSimThreadRegistry *ptRegistry = new tSimThreadRegistry();
  return *ptRegistry;
}

}  // namespace

constinit thread_local tSimThreadRecord *t_ptSimThreadRecord = nullptr;

tSimThreadRecord &SimRegisterThread() {
  tSimThreadRecord *ptRecord = new tSimThreadRecord();
  tSimThreadRegistry &tRegistry = Registry();
  try {
    std::lock_guard<std::mutex> lk(tRegistry.mtx);
    tRegistry.vLive.push_back(ptRecord);
  } catch (...) {
    delete ptRecord;
    throw;
  }
  // A thread whose end cannot be seen keeps its record listed: its counts
  // stay right, at the price of one record for good.
  SimCallAtThreadEnd(ptRecord);
  t_ptSimThreadRecord = ptRecord;
  return *ptRecord;
}

const bool g_bSimReaderFence = !SimOsSetUp();

void SimThreadEnded(tSimThreadRecord *ptRecord) {
  tSimThreadRegistry &tRegistry = Registry();
  {
    std::lock_guard<std::mutex> lk(tRegistry.mtx);
    for (uint32_t i = 0; i < kSimOpCount; ++i) tRegistry.aullEnded[i] += ptRecord->aulOpCount[i].load();
    std::erase(tRegistry.vLive, ptRecord);
  }
  delete ptRecord;
}

uint64_t SimOpCallsEver(eSimOp eOp) {
  tSimThreadRegistry &tRegistry = Registry();
  std::lock_guard<std::mutex> lk(tRegistry.mtx);
  uint64_t ullCalls = tRegistry.aullEnded[eOp];
  for (const tSimThreadRecord *ptRecord : tRegistry.vLive) ullCalls += ptRecord->aulOpCount[eOp].load();
  return ullCalls;
}

void SimWaitForReaders(const void *pObject) {
  SimProcessBarrier();
  tSimThreadRegistry &tRegistry = Registry();
  std::lock_guard<std::mutex> lk(tRegistry.mtx);
  // A read without a lock is a range check and one copy: it ends soon, and
  // no reader waits for anything while it publishes an object.
  for (const tSimThreadRecord *ptRecord : tRegistry.vLive) {
    while (ptRecord->pReading.load(std::memory_order_seq_cst) == pObject) std::this_thread::yield();
  }
}
