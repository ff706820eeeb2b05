// The fixture of the acquisition tests.
#include "acq_fixture.h"

#include <stdio.h>

#include "atomic_field.h"
#include "genie.h"

// Builds the starting state of the acquisition tests: cameras are set up, the call log is emptied,
// and only then may delivery switch to timed frames. Host objects stay in a vector the fixture
// owns. The per-slot views read the global tGenieAcq table through AtomicLoad, because other
// threads may be changing it.
void AcqFixture::SetUpCameras(uint32_t n) {
  UseDefaultCameras(n);
  ASSERT_EQ(SetUpGenie(), 0);
  for (uint32_t s = 0; s < n; ++s) ASSERT_EQ(SimCameraOfSlot(static_cast<int32_t>(s)), static_cast<int32_t>(s));
  CorSimClearCalls();
}

void AcqFixture::SetUpTimedCameras(uint32_t n, uint32_t ulOneFrameDelayUs, uint32_t ulIntervalUs,
                                   uint32_t ulJitterUs) {
  SetUpCameras(n);
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(ulOneFrameDelayUs, ulIntervalUs, ulJitterUs), 0u);
}

HostObject *AcqFixture::NewObject(int16_t nHostCam, double dTimeout) {
  // The vector holds unique_ptrs, so its growth moves the pointers and not the objects; addresses
  // handed out earlier stay valid.
  m_atHosts.push_back(MakeHostObject(nHostCam, kCamWidth, kCamHeight, dTimeout));
  return m_atHosts.back().get();
}

int32_t AcqFixture::SlotLockWord(int32_t s) { return tGenieAcq[s].Words().lRWState; }
int32_t AcqFixture::DoneLockWord(int32_t s) { return tGenieAcq[s].Words().lDoneLock; }
int32_t AcqFixture::Pending(int32_t s) { return tGenieAcq[s].Words().bPending; }

bool AcqFixture::DoneEventSet(int32_t s) {
  return WaitForSingleObject(tGenieAcq[s].Words().hDoneEvent, 0) == WAIT_OBJECT_0;
}

std::string StatusReport(CORSTATUS ulStatus) {
  char szId[16];
  snprintf(szId, sizeof(szId), "0x%08X", static_cast<unsigned>(ulStatus));
  // The Info texts of the statuses the tests make the simulator answer; a
  // status of no test's own has the general one.
  const char *szInfo = "simulated camera-library status";
  if (ulStatus == CORSIM_STATUS_INJECTED) szInfo = "injected failure";
  if (ulStatus == CORSIM_STATUS_TIMEOUT) szInfo = "time-out";
  if (ulStatus == CORSIM_STATUS_TRANSFER_BUSY) szInfo = "busy";
  return std::string("Genie Error ID: ") + szId + "\n  Info: " + szInfo + "\n  Level: Error\n  Module: CorSim\n";
}

std::string LockTimeoutLines(const std::string &sCallerLine) { return "  GET_WRITE_LOCK: Timeout\n" + sCallerLine; }
