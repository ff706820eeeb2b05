// Host-side records for tests.
#include "host_objects.h"

namespace {

// The exposure set-up leaves cached, and the live frame-rate cap of every
// test's object.
constexpr double kdExposureAtSetupMs = 16.384;
constexpr int32_t kiLiveMaxRateHz = 60;
// One byte past the image, which a copy that runs long overwrites.
constexpr size_t kulGuardBytes = 1;

}  // namespace

void HostObject::SetImage(int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow) {
  HostCameraSetImage(this, iRowLen, iRows, iPitch, iFirstRow, kUntouchedByte, kulGuardBytes);
}

std::unique_ptr<HostObject> MakeHostObject(int16_t nHostCam, int32_t iWidth, int32_t iHeight, double dTimeout) {
  auto ptHost = std::make_unique<HostObject>();
  HostCameraInit(ptHost.get(), {nHostCam, dTimeout, kdExposureAtSetupMs, kiLiveMaxRateHz});
  ptHost->SetImage(iWidth, iHeight, iWidth);
  return ptHost;
}

std::mutex DoneRecorder::s_tMutex;
std::vector<DoneCall> DoneRecorder::s_atCalls;

void FENNICK_CDECL DoneRecorder::OnDone(tAcqObject *ptObj, int32_t lUserVal) {
  std::lock_guard<std::mutex> tLock(s_tMutex);
  s_atCalls.push_back(DoneCall{ptObj, lUserVal, std::this_thread::get_id()});
}

void DoneRecorder::Clear() {
  std::lock_guard<std::mutex> tLock(s_tMutex);
  s_atCalls.clear();
}

std::vector<DoneCall> DoneRecorder::Calls() {
  std::lock_guard<std::mutex> tLock(s_tMutex);
  return s_atCalls;
}

size_t DoneRecorder::Count() {
  std::lock_guard<std::mutex> tLock(s_tMutex);
  return s_atCalls.size();
}
