// Host-side records for tests.
#include "host_objects.h"

#include <string.h>

void HostObject::SetImage(int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow) {
  abPixels.assign(static_cast<size_t>(iPitch) * static_cast<size_t>(iFirstRow + iRows) + 1, kUntouchedByte);
  tImage.pPixels = abPixels.data();
  tImage.iRowLen = iRowLen;
  tImage.iRows = iRows;
  tImage.iPitch = iPitch;
  tImage.iFirstRow = iFirstRow;
}

std::unique_ptr<HostObject> MakeHostObject(int16_t nHostCam, int32_t iWidth, int32_t iHeight, double dTimeout) {
  auto ptHost = std::make_unique<HostObject>();
  ptHost->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptHost->tObj.ptSettings = &ptHost->tSettings;
  ptHost->tObj.ptImage = &ptHost->tImage;
  ptHost->tSettings.nHostCam = nHostCam;
  ptHost->tSettings.dTimeout = dTimeout;
  ptHost->tSettings.bTrigger = 0;
  ptHost->tSettings.dExposure = 16.384;
  ptHost->tSettings.dGain = 1.0;
  ptHost->tSettings.dBlack = 0.0;
  ptHost->tSettings.ptLiveView = &ptHost->tView;
  ptHost->tView.ptLiveState = &ptHost->tState;
  ptHost->tView.iLiveMaxRate = 60;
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
