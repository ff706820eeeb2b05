/* The assert handler of FENNICK_ASSERT: the default, which prints and
 * aborts, and the test seam that replaces it. */
#include "fennick_assert.h"

#include <stdlib.h>

#include <atomic>

#include "diagnostics.h"

namespace {

void AbortOnAssert(const char *szCondition, const char *szFile, uint32_t ulLine) {
  PrintLine("FENNICK_ASSERT failed: %s at %s:%u\n", szCondition, szFile, static_cast<unsigned>(ulLine));
  abort();
}

std::atomic<tAssertHandler> s_pfnHandler{&AbortOnAssert};

}  // namespace

tAssertHandler SetAssertHandler(tAssertHandler pfnHandler) {
  return s_pfnHandler.exchange(pfnHandler != nullptr ? pfnHandler : &AbortOnAssert);
}

void AssertFailed(const char *szCondition, const char *szFile, uint32_t ulLine) {
  s_pfnHandler.load()(szCondition, szFile, ulLine);
}
