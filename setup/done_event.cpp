/* Making a slot's done event, for set-up and for the camera order's slot
 * open, with the one line that reports a kernel that made none. */
#include "diagnostics.h"
#include "kernel_calls.h"
#include "setup_internal.h"

HANDLE NewDoneEvent(const char *szCaller) {
  const HANDLE hEvent = KernelCreateEventA(nullptr, TRUE, TRUE, nullptr);
  if (hEvent == nullptr) {
    PrintLine("%s: CreateEventA failed\n", szCaller);
  }
  return hEvent;
}
