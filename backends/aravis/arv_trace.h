/* The backend's messages on standard error: the trace of its operations,
 * which FENNICK_ARAVIS_TRACE turns on, and the notices it always gives
 * about settings it cannot use.  Aravis's own debug output (ARV_DEBUG) is
 * Aravis's and goes its own way. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_TRACE_H
#define FENNICK_BACKENDS_ARAVIS_ARV_TRACE_H

#include <glib.h>

/* The variable that turns the trace on: any value but "", "0", "off" and
 * "no".  Read at every message, so a host may switch it while it runs. */
#define FENNICK_ARAVIS_ENV_TRACE "FENNICK_ARAVIS_TRACE"

/* True while the trace is on. */
bool ArvTraceOn();

/* One line of the trace, made like printf's, when the trace is on. */
void ArvTrace(const char *szFormat, ...) G_GNUC_PRINTF(1, 2);

/* One line that is always printed: a setting that is malformed or that a
 * camera does not take, and what is done instead. */
void ArvNotice(const char *szFormat, ...) G_GNUC_PRINTF(1, 2);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_TRACE_H */
