/* What corapi-probe's program and its checks library share: the checks in
 * the order they run and print, and the plain C call between the two.
 *
 * The program loads the camera library itself first, to tell a library
 * that is missing or lacks an operation from one Fennick can bind to; only
 * then does it load the checks library, which is linked with the camera
 * library exactly as Fennick is, and call its entry point. */
#ifndef FENNICK_TOOLS_CORAPI_PROBE_INTERFACE_H
#define FENNICK_TOOLS_CORAPI_PROBE_INTERFACE_H

#include <stdint.h>

#include "fennick_callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The checks, in the order they run. */
enum eProbeCheck {
  kProbeCheckOperations,  /* the operations resolve */
  kProbeCheckEnumeration, /* servers, devices, MAC and size as set-up reads them */
  kProbeCheckFeatures,    /* the features Fennick writes take its values and bounds */
  kProbeCheckCameraFile,  /* trigger, exposure, gain, black level after the camera file */
  kProbeCheckOneFrame,    /* one frame: one callback, on another thread, before the wait returns */
  kProbeCheckStoppedWait, /* waits on stopped, never started and ended transfers */
  kProbeCheckTimeout,     /* the status of a wait that runs out */
  kProbeCheckFailedOpen,  /* a failed open leaves its output alone */
  kProbeCheckDisconnect,  /* disconnect while running and after a stop */
  kProbeCheckBufferReads, /* whole and row reads at the buffer's edges */
  kProbeCheckLive,        /* two seconds live: frames per second and callbacks */
  kProbeCheckCount
};

enum eProbeVerdict {
  kProbeVerdictOk,
  kProbeVerdictDiffers,
  kProbeVerdictNotChecked,
  kProbeVerdictInformative /* differs, but this Fennick no longer relies on it */
};

/* What the program asks and where the checks' answers go.  Texts handed to
 * the callbacks are valid only during the call. */
typedef struct tProbeRequest {
  int32_t iCamera; /* the one camera to check (0 = server 1), or -1 for all */
  int32_t bQuick;  /* non-zero: no check that takes frames */
  void *pSink;     /* handed back to every callback */
  /* The verdict of one check, with what was seen and what Fennick will do. */
  void (*pfnVerdict)(void *pSink, int32_t eCheck, int32_t eVerdict, const char *szText);
  /* One simulator setting that imitates what was found (the profile). */
  void (*pfnSetting)(void *pSink, const char *szKey, const char *szValue);
  /* A line about the cameras, printed as it is. */
  void (*pfnNote)(void *pSink, const char *szText);
} tProbeRequest;

/* The checks library's entry point, exported under kszProbeEntryName: runs
 * every check after the first and reports each one verdict.  0 when it ran;
 * non-zero when the request was not one it knows. */
typedef int32_t (*tProbeEntry)(const tProbeRequest *ptRequest);
#define PROBE_ENTRY_NAME "CorProbeRunChecks"

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_TOOLS_CORAPI_PROBE_INTERFACE_H */
