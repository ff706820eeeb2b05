/* The backend's control interface (corarv.h): what transfers saw, what is
 * still open, and the packet-resend setting of new streams. */
#include "arv_state.h"
#include "arv_status.h"
#include "corarv.h"

extern "C" {

CORSTATUS COR_CALL CorArvGetXferCounts(CORHANDLE hXfer, CorArvXferCounts *ptCounts) {
  if (ptCounts == nullptr) return _ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorArvGetXferCounts: no counts address");
  std::shared_ptr<tArvXfer> spXfer;
  {
    tArvState &tState = _ArvState();
    std::lock_guard<std::mutex> lk(tState.mtx);
    spXfer = _ArvFind(tState.mapXfers, hXfer);
  }
  if (!spXfer) return _ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open transfer", hXfer);
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  ptCounts->ullDelivered = spXfer->tCounts.ullDelivered;
  ptCounts->ullIncomplete = spXfer->tCounts.ullIncomplete;
  ptCounts->ullDiscarded = spXfer->tCounts.ullDiscarded;
  ptCounts->ullRejected = spXfer->tCounts.ullRejected;
  return 0;
}

CORSTATUS COR_CALL CorArvGetOpenCounts(CorArvOpenCounts *ptCounts) {
  if (ptCounts == nullptr) return _ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorArvGetOpenCounts: no counts address");
  tArvState &tState = _ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  ptCounts->ulDevices = static_cast<uint32_t>(tState.mapDevices.size());
  ptCounts->ulBuffers = static_cast<uint32_t>(tState.mapBuffers.size());
  ptCounts->ulTransfers = static_cast<uint32_t>(tState.mapXfers.size());
  ptCounts->ulFeatures = static_cast<uint32_t>(tState.mapFeatures.size());
  uint32_t ulConnections = 0;
  for (const auto &[sDeviceId, wpCamera] : tState.mapCameras) {
    if (!wpCamera.expired()) ++ulConnections;
  }
  ptCounts->ulConnections = ulConnections;
  return 0;
}

void COR_CALL CorArvSetPacketResend(int32_t bOn) {
  tArvState &tState = _ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  tState.bPacketResend = bOn != 0;
}

}  // extern "C"
