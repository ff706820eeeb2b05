/* The one sink for the lines the library prints.
 *
 * Hosts read these lines (and tests compare them byte for byte), so every
 * line goes through here: formatted as printf would, then flushed, so that
 * a line is out before whatever the host does next.  The only exception is
 * PrintLineUnflushed, kept for the two camera-count lines of set-up.
 *
 * By default the lines go to standard output, exactly as they always have.
 * The "log" setting (field_settings.h) sends them elsewhere instead:
 * standard error, the debugger, or a file that every line is appended to,
 * prefixed with the local time and the thread id.  The settings are read
 * once, at the first line or at set-up, whichever comes first; a setting
 * that cannot be used is reported in one line on standard output, and the
 * lines stay there. */
#ifndef FENNICK_CORE_DIAGNOSTICS_H
#define FENNICK_CORE_DIAGNOSTICS_H

/* Prints szFormat with its arguments as printf does, then flushes standard
 * output (or writes the line to the chosen destination). */
void PrintLine(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));

/* As PrintLine without the flush.  Kept on purpose for set-up's two
 * camera-count lines ("No Genie cameras connected" and "# of Genie cameras
 * reduced from %d to %d"), which hosts have always received unflushed: they
 * reach the host with the next flushed line or at exit.  The other
 * destinations write them at once, as every line. */
void PrintLineUnflushed(const char *szFormat, ...) __attribute__((format(printf, 1, 2)));

/* Reads the field-diagnostics settings and opens the log file and the trace
 * they name, once per process; later calls return at once.  Set-up calls it,
 * and the first printed line. */
void LoadDiagnostics(void);

/* Closes the log file and the trace and reads the settings again, for tests
 * that change the environment.  No other thread may print or trace
 * meanwhile. */
void ReloadDiagnostics(void);

#endif
