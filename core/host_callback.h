/* Which thread is inside the host's completion function.
 *
 * The completion function runs on the camera library's thread, with the
 * slot's completion lock held, or on a host thread whose wait, stop or
 * failed start completes a frame by force, with that thread's own locks
 * held.  An export called from inside it must not wait for anything that
 * waits for the callback to return; the exports ask here whether they are
 * inside it, and for which slot's completion.  The state is the calling
 * thread's own.
 */
#ifndef FENNICK_CORE_HOST_CALLBACK_H
#define FENNICK_CORE_HOST_CALLBACK_H

#include "genie.h"

/* Marks the calling thread as inside the completion function for the slot
 * of ptEntry; returns the mark it had, for LeaveHostCallback. */
const tGenieAcqEntry *EnterHostCallback(const tGenieAcqEntry *ptEntry);

/* Puts back the mark that EnterHostCallback returned. */
void LeaveHostCallback(const tGenieAcqEntry *ptOuter);

/* The slot entry whose completion function runs on the calling thread, or
 * null outside the completion function. */
const tGenieAcqEntry *HostCallbackEntry(void);

inline bool InHostCallback(void) { return HostCallbackEntry() != nullptr; }

/* For the exports that start, wait for or run frames, which would wait for
 * the completion that the callback is part of: true, with the status word
 * set to GENIE_STATUS_IN_CALLBACK, when called from inside the completion
 * function.  A null status pointer is not written. */
bool RefuseInCallback(int32_t *piStatus);

/* Prints the line of an export that does nothing when called from inside
 * the completion function. */
void PrintRefusedInCallback(const char *szExport);

#endif
