/* What the simulator's per-thread records need of the operating system, on
 * Linux: a process-wide barrier, the kernel's expedited private membarrier,
 * which interrupts every running thread of the process with a full fence
 * (without it, on an old kernel or in a sandbox that refuses the call,
 * readers order their own publishing); and a hook that runs when a thread ends,
 * a pthread key's destructor. */
#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "sim_threads.h"

namespace {

bool s_bExpedited = false;
pthread_key_t s_tExitKey;
bool s_bExitKey = false;

long Membarrier(int iCommand) { return syscall(__NR_membarrier, iCommand, 0, 0); }

void OnExit(void *pRecord) {
  SimThreadEnded(static_cast<tSimThreadRecord *>(pRecord));
  // A destructor of another key that calls the simulator after this one
  // gets a record of its own (and this key's destructor runs again).
  t_ptSimThreadRecord = nullptr;
}

}  // namespace

bool SimOsSetUp() {
  s_bExitKey = pthread_key_create(&s_tExitKey, OnExit) == 0;
  s_bExpedited = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
  return s_bExpedited;
}

void SimProcessBarrier() {
  // Without it readers publish with a sequentially consistent exchange, and
  // the writer's own store and loads, sequentially consistent too, complete
  // the pair.
  if (s_bExpedited) Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

bool SimCallAtThreadEnd(tSimThreadRecord *ptRecord) {
  return s_bExitKey && pthread_setspecific(s_tExitKey, ptRecord) == 0;
}
