/* FENNICK_ASSERT: the run-time check of an invariant, in Debug and test
 * builds only.  Where NDEBUG is defined (every Release build, the shipped
 * DLL among them) it compiles to nothing, so the checks cost the library
 * nothing where speed counts.
 *
 * A failed check calls the assert handler with the condition's text and
 * its place.  The default handler prints one line through the print sink
 * and aborts.  A test may install its own handler that records the failure
 * and returns, so that it can show a check firing without a death test;
 * the code after the check then runs on, in the broken state the test made
 * on purpose.
 */
#ifndef FENNICK_CORE_FENNICK_ASSERT_H
#define FENNICK_CORE_FENNICK_ASSERT_H

#include <stdint.h>

/* What a failed check calls: the condition as written, the file and line. */
typedef void (*tAssertHandler)(const char *szCondition, const char *szFile, uint32_t ulLine);

/* Installs a handler (null puts the default back); returns the one before. */
tAssertHandler SetAssertHandler(tAssertHandler pfnHandler);

/* Calls the handler installed; the default prints and aborts. */
void AssertFailed(const char *szCondition, const char *szFile, uint32_t ulLine);

#ifndef NDEBUG
#  define FENNICK_ASSERTS_ACTIVE 1
#  define FENNICK_ASSERT(condition) \
    ((condition) ? static_cast<void>(0) : AssertFailed(#condition, __FILE__, static_cast<uint32_t>(__LINE__)))
#else
#  define FENNICK_ASSERTS_ACTIVE 0
#  define FENNICK_ASSERT(condition) static_cast<void>(0)
#endif

#endif
