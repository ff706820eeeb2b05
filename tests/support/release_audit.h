// Audits of the simulator's call log for how the library released
// camera-library objects, for tests that inject failures: which objects a
// failed release left open, and whether every transfer was asked to
// disconnect, once, before it was freed.
#ifndef FENNICK_TESTS_RELEASE_AUDIT_H
#define FENNICK_TESTS_RELEASE_AUDIT_H

#include <stdint.h>

#include "corsim.h"

// Objects that injected failures of release calls left open.  The library
// ignores the results of CorAcqDeviceRelease, CorBufferFree, CorXferFree and
// CorFeatureFree, so nothing else can release such an object: each injected
// failure of one of them leaves exactly one object open.
CorSimOpenCounts InjectedReleaseLeaks(uint32_t ulFrom);

struct tDisconnectAudit {
  uint32_t ulFreedConnected;  // connected transfers freed with no disconnect asked for since their last start
  uint32_t ulFreedRefused;    // transfers freed after the camera library refused their disconnect on its own
  uint32_t ulRefused;         // disconnects the camera library refused on its own (not injected)
  uint32_t ulAskedAgain;      // disconnects of a transfer asked for again after a refusal
};

// Looks at every CorXferFree from log index ulFrom on.  A transfer that was
// connected must have been asked to disconnect since its last start, once:
// a refusal is printed and the release goes on, so a transfer can be freed
// after one (ulFreedRefused), but a release that skipped the disconnect
// (ulFreedConnected) or asked again (ulAskedAgain) is a fault.
tDisconnectAudit AuditDisconnects(uint32_t ulFrom);

#endif
