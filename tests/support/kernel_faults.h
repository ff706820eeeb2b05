// Kernel calls under a test's control: puts logging stand-ins into the
// library's table of kernel calls, which record every event call the
// library makes (operation, and the function and line that made it) and
// can make the n-th call of an operation fail the way the kernel fails it:
// CreateEventA answers NULL, SetEvent, ResetEvent and CloseHandle FALSE,
// WaitForSingleObject WAIT_FAILED.  A failed call does nothing else.  The
// other kernel calls (Sleep, SwitchToThread, the performance counter) pass
// through unlogged: how often they run depends on timing.
#ifndef FENNICK_TESTS_KERNEL_FAULTS_H
#define FENNICK_TESTS_KERNEL_FAULTS_H

#include <stdint.h>

#include <string>
#include <vector>

struct tKernelCallRecord {
  std::string sOp;        // "WaitForSingleObject"
  std::string sFunction;  // the library function that made the call, without namespaces or arguments
  uint32_t ulLine;        // its line
  bool bInjected;         // the call was made to fail
};

// Installs the stand-ins (again), empties the log, disarms every failure,
// and closes the events whose close an injected failure refused.  Events
// made through the stand-ins stay counted as open until they are closed.
void KernelFaultsReset();
// Puts the kernel's own calls back; events a refused close left open are
// closed, and the count of open events starts again from nothing.
void KernelFaultsRemove();
// Makes the ulNth call of sOp, counted from the last reset, fail.
void KernelFaultsFailNth(const std::string &sOp, uint32_t ulNth);
// The calls logged since the last reset, oldest first.
uint32_t KernelCallCount();
std::vector<tKernelCallRecord> KernelCalls(uint32_t ulFrom, uint32_t ulTo);
// Events made through the stand-ins and not yet closed.
int32_t KernelEventsOpen();
// Closes refused by an injected failure since the last reset.
uint32_t KernelRefusedCloses();

#endif
