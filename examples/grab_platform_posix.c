/* grab.c's clock, pause and folder making on Linux and other POSIX systems. */
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include "grab_platform.h"

#define GRAB_NS_PER_S 1e9
#define GRAB_NS_PER_MS 1000000L
#define GRAB_MS_PER_S 1000
#define GRAB_DIR_MODE 0777 /* the process's umask takes off what it should */

double GrabSeconds(void) {
  struct timespec tNow;
  clock_gettime(CLOCK_MONOTONIC, &tNow);
  return (double)tNow.tv_sec + (double)tNow.tv_nsec / GRAB_NS_PER_S;
}

void GrabSleepMs(int iMs) {
  struct timespec tPause;
  tPause.tv_sec = iMs / GRAB_MS_PER_S;
  tPause.tv_nsec = (long)(iMs % GRAB_MS_PER_S) * GRAB_NS_PER_MS;
  /* A signal cuts the pause short, which a poll loop does not mind. */
  nanosleep(&tPause, NULL);
}

int GrabMakeDir(const char *szDir) {
  struct stat tInfo;
  if (mkdir(szDir, GRAB_DIR_MODE) == 0) return 0;
  if (errno == EEXIST && stat(szDir, &tInfo) == 0 && S_ISDIR(tInfo.st_mode)) return 0;
  return -1;
}
