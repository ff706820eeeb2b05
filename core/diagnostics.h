/* The one sink for the lines the library prints on standard output.
 *
 * Hosts read these lines (and tests compare them byte for byte), so every
 * line goes through here: formatted as printf would, then flushed, so that
 * a line is out before whatever the host does next.  The only exception is
 * PrintLineUnflushed, kept for the two camera-count lines of set-up. */
#ifndef FENNICK_CORE_DIAGNOSTICS_H
#define FENNICK_CORE_DIAGNOSTICS_H

/* Prints szFormat with its arguments as printf does, then flushes standard
 * output. */
void PrintLine(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));

/* As PrintLine without the flush.  Kept on purpose for set-up's two
 * camera-count lines ("No Genie cameras connected" and "# of Genie cameras
 * reduced from %d to %d"), which hosts have always received unflushed: they
 * reach the host with the next flushed line or at exit. */
void PrintLineUnflushed(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));

#endif
