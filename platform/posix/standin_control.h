/* Controls that exist only in the stand-in of the Win32 kernel services.
 *
 * Tests use them to put the stand-in into states a real Windows machine can
 * be in but a Linux test machine never is, such as having no performance
 * counter.  Nothing in the library itself may include this header.
 */
#ifndef FENNICK_PLATFORM_POSIX_STANDIN_CONTROL_H
#define FENNICK_PLATFORM_POSIX_STANDIN_CONTROL_H

#include "win32_services.h"

#ifdef __cplusplus
extern "C" {
#endif

/* With FALSE, QueryPerformanceFrequency and QueryPerformanceCounter report
 * no counter (return FALSE, value 0), as on hardware without one; TRUE, the
 * initial state, restores the counter.  Safe to call from any thread. */
void StandInSetPerformanceCounterAvailable(BOOL bAvailable);

/* How many system calls the stand-in's events have made so far (futex
 * waits and wakes), so that tests can check which paths stay in user
 * space.  Safe to call from any thread. */
uint32_t StandInEventSystemCalls(void);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_PLATFORM_POSIX_STANDIN_CONTROL_H */
