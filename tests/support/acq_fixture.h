// The fixture of the acquisition tests: simulated cameras set up in one
// call, host objects sized for them, and short views of the per-camera
// table and of what the status printer reports.
#ifndef FENNICK_TESTS_ACQ_FIXTURE_H
#define FENNICK_TESTS_ACQ_FIXTURE_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "acq_calls.h"
#include "genie_fixture.h"
#include "host_objects.h"

// Image size of the fixture's default cameras.
constexpr int32_t kCamWidth = 640;
constexpr int32_t kCamHeight = 480;

class AcqFixture : public GenieFixture {
 protected:
  // n default cameras, set up; slot s holds simulated camera s and host
  // camera number s maps to it.  The call log is emptied afterwards.
  void SetUpCameras(uint32_t n);
  // As SetUpCameras, with frames that land by themselves on the simulator's
  // threads with the given timing (CorSimSetTiming).
  void SetUpTimedCameras(uint32_t n, uint32_t ulOneFrameDelayUs, uint32_t ulIntervalUs, uint32_t ulJitterUs);

  // A valid object for host camera nHostCam with a contiguous image of the
  // camera's size and settings equal to what set-up caches.  The fixture
  // owns it until after teardown, which may still read the objects that
  // the library keeps pointers to.
  HostObject *NewObject(int16_t nHostCam, double dTimeout = 1.0);

  // The per-camera table as the library's other threads see it.
  static int32_t SlotLockWord(int32_t s);
  static int32_t DoneLockWord(int32_t s);
  static int32_t Pending(int32_t s);
  // True when the slot's done event is set (it is polled, not waited for).
  static bool DoneEventSet(int32_t s);

 private:
  std::vector<std::unique_ptr<HostObject>> m_atHosts;
};

// The four lines the status printer prints for a status that has the
// simulator's default texts.
std::string StatusReport(CORSTATUS ulStatus);

// The two lines of a write lock that timed out, the caller's line last.
std::string LockTimeoutLines(const std::string &sCallerLine);

#endif
