/* The check every program that talks to simulated GigE Vision cameras
 * makes before anything touches the network.  Aravis discovers cameras by
 * broadcasting on every interface it sees, so such a program may only run
 * inside the network namespace that scripts/aravis-netns.sh made for it,
 * which has no link to the machine's own network.  The script names that
 * namespace and the cameras it started in environment variables. */
#ifndef FENNICK_BACKENDS_ARAVIS_NETNS_GUARD_H
#define FENNICK_BACKENDS_ARAVIS_NETNS_GUARD_H

#include <stddef.h>

#define FENNICK_ARAVIS_ENV_NETNS "FENNICK_ARAVIS_NETNS"       /* the client namespace's name */
#define FENNICK_ARAVIS_ENV_CAMERAS "FENNICK_ARAVIS_CAMERAS"   /* simulated cameras started */
#define FENNICK_ARAVIS_ENV_LOST "FENNICK_ARAVIS_LOST_RATIO"   /* packets per thousand the cameras drop */
#define FENNICK_ARAVIS_ENV_LOSSY_CAMERA "FENNICK_ARAVIS_LOSSY_CAMERA" /* the one camera that drops them, 0: all */

enum eArvNetnsVerdict {
  kArvNetnsInside = 0,  /* inside the client namespace: the cameras may be used */
  kArvNetnsNotRoot = 1, /* not root: no namespace could be made, nothing may run */
  kArvNetnsOutside = 2, /* root, but not inside the script's namespace: nothing may run */
};

/* Decides whether this process may talk to the simulated cameras; szWhy
 * gets the reason in words either way. */
eArvNetnsVerdict ArvNetnsCheck(char *szWhy, size_t ulWhySize);

/* A non-negative whole number from the environment, or iDefault when the
 * variable is missing or not such a number. */
int ArvNetnsEnvInt(const char *szName, int iDefault);

#endif /* FENNICK_BACKENDS_ARAVIS_NETNS_GUARD_H */
