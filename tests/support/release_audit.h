// Audits of the simulator's call log for how the library released
// camera-library objects, for tests that inject failures: which objects a
// failed release left open, and whether any transfer was freed while still
// connected to a running camera.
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
  uint32_t ulFreedConnected;  // transfers freed although their last disconnect did not succeed
  uint32_t ulRefused;         // disconnects the camera library refused on its own (not injected)
};

// Looks at every CorXferFree from log index ulFrom on: a transfer that was
// connected must have been disconnected since its last start, by a call
// that succeeded or failed only because a failure was injected into it.
tDisconnectAudit AuditDisconnects(uint32_t ulFrom);

#endif
