/* grab.c's clock, pause and folder making on Windows. */
#include <direct.h>
#include <errno.h>
#include <sys/stat.h>
#include <windows.h>

#include "grab_platform.h"

double GrabSeconds(void) {
  LARGE_INTEGER tFrequency, tNow;
  QueryPerformanceFrequency(&tFrequency);
  QueryPerformanceCounter(&tNow);
  /* Ticks divided by ticks per second give seconds: 30,000,000 ticks at 10 MHz yield 3.0. */
  return (double)tNow.QuadPart / (double)tFrequency.QuadPart;
}

void GrabSleepMs(int iMs) { Sleep((DWORD)iMs); }

int GrabMakeDir(const char *szDir) {
  struct _stat tInfo;
  if (_mkdir(szDir) == 0) return 0;
  /* EEXIST also comes back for a plain file of that name, so only a directory passes. */
  if (errno == EEXIST && _stat(szDir, &tInfo) == 0 && (tInfo.st_mode & _S_IFDIR) != 0) return 0;
  return -1;
}
