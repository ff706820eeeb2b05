/* The few things grab.c needs that C itself does not offer: a clock, a
 * pause and making a folder.  One small file per system implements them
 * (grab_platform_posix.c, grab_platform_win32.c); a host that copies the
 * example takes the one for its system. */
#ifndef FENNICK_EXAMPLES_GRAB_PLATFORM_H
#define FENNICK_EXAMPLES_GRAB_PLATFORM_H

/* Seconds since some fixed moment, from a clock that never goes back. */
double GrabSeconds(void);

/* Sleeps for about iMs milliseconds. */
void GrabSleepMs(int iMs);

/* Makes folder szDir; 0 when it exists afterwards (also when it already
 * did), -1 otherwise with errno set. */
int GrabMakeDir(const char *szDir);

#endif
