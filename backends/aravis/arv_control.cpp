/* The backend's control interface (corarv.h): what transfers saw, what is
 * still open, the packet-resend setting of new streams, what a transfer's
 * stream was given and counted, and a camera's registers. */
#include "arv_state.h"
#include "arv_status.h"
#include "arv_stream.h"
#include "corarv.h"

namespace {

// The state's lock covers only the lookup. The shared pointer handed back keeps the transfer alive
// for the rest of the call, even when another thread drops its handle meanwhile; an unknown handle
// gives an empty pointer, which callers test.
std::shared_ptr<tArvXfer> FindXfer(CORHANDLE hXfer) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  return CamLibFind(tState.mapXfers, hXfer);
}

/* Runs fnRead on a connected transfer's camera and stream, under the
 * camera's mtxIo and the transfer's mtx (the lock order of arv_state.h). */
template <typename F>
CORSTATUS WithStream(const char *szWhat, CORHANDLE hXfer, const void *pOut, F fnRead) {
  if (pOut == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "%s: no address to copy to", szWhat);
  const std::shared_ptr<tArvXfer> spXfer = FindXfer(hXfer);
  if (!spXfer) return ArvFail(CORARV_KIND_INVALID_HANDLE, "%s: 0x%08X is not an open transfer", szWhat, hXfer);
  std::lock_guard<std::mutex> lkIo(spXfer->spCamera->mtxIo);
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  // The delivery thread clears ptStream under mtx and closes the stream under mtxIo. With both
  // locks held here, a stream that is still set cannot be closed by that thread before fnRead
  // returns.
  if (spXfer->ptStream == nullptr) {
    return ArvFail(CORARV_KIND_NOT_CONNECTED, "%s: transfer 0x%08X is not connected", szWhat, hXfer);
  }
  fnRead(*spXfer->spCamera, spXfer->ptStream);
  return 0;
}

}  // namespace

extern "C" {

// Needs no stream, so it also answers for a transfer that is not connected. The first four counts
// are the transfer's own, while the two acquisition counts belong to the camera and so cover all
// its transfers. Handle raises ullDelivered before it calls the callback, so a callback that asks
// finds its own frame counted.
CORSTATUS COR_CALL CorArvGetXferCounts(CORHANDLE hXfer, CorArvXferCounts *ptCounts) {
  if (ptCounts == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorArvGetXferCounts: no counts address");
  const std::shared_ptr<tArvXfer> spXfer = FindXfer(hXfer);
  if (!spXfer) return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open transfer", hXfer);
  std::lock_guard<std::mutex> lkIo(spXfer->spCamera->mtxIo);
  std::lock_guard<std::mutex> lk(spXfer->mtx);
  ptCounts->ullDelivered = spXfer->tCounts.ullDelivered;
  ptCounts->ullIncomplete = spXfer->tCounts.ullIncomplete;
  ptCounts->ullDiscarded = spXfer->tCounts.ullDiscarded;
  ptCounts->ullRejected = spXfer->tCounts.ullRejected;
  ptCounts->ullAcquisitionStarts = spXfer->spCamera->ullAcquisitionStarts;
  ptCounts->ullAcquisitionStops = spXfer->spCamera->ullAcquisitionStops;
  return 0;
}

CORSTATUS COR_CALL CorArvReadCameraRegister(CORHANDLE hXfer, uint32_t ulAddress, uint32_t *pulValue) {
  if (pulValue == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorArvReadCameraRegister: no value address");
  const std::shared_ptr<tArvXfer> spXfer = FindXfer(hXfer);
  if (!spXfer) return ArvFail(CORARV_KIND_INVALID_HANDLE, "0x%08X is not an open transfer", hXfer);
  tArvCamera &tCamera = *spXfer->spCamera;
  std::lock_guard<std::mutex> lkIo(tCamera.mtxIo);
  // Read into a local first, so the caller's value stays untouched when the camera reports an
  // error.
  guint32 ulValue = 0;
  GError *ptError = nullptr;
  arv_device_read_register(tCamera.ptDevice, ulAddress, &ulValue, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: reading register 0x%08X", tCamera.sDeviceId.c_str(),
                             ulAddress);
  }
  *pulValue = ulValue;
  return 0;
}

CORSTATUS COR_CALL CorArvGetOpenCounts(CorArvOpenCounts *ptCounts) {
  if (ptCounts == nullptr) return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "CorArvGetOpenCounts: no counts address");
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  CamLibCountOpen(tState, ptCounts);
  uint32_t ulConnections = 0;
  // The map holds weak pointers, which do not keep a connection open. An entry can therefore
  // outlast its connection, and only those that still have an owner are counted.
  for (const auto &[sDeviceId, wpCamera] : tState.mapCameras) {
    if (!wpCamera.expired()) ++ulConnections;
  }
  ptCounts->ulConnections = ulConnections;
  return 0;
}

void COR_CALL CorArvSetPacketResend(int32_t bOn) {
  tArvState &tState = ArvState();
  std::lock_guard<std::mutex> lk(tState.mtx);
  // Any non-zero value is stored as 1. Nothing here touches a stream that is already open.
  tState.iPacketResend = bOn != 0 ? 1 : 0;
}

CORSTATUS COR_CALL CorArvGetStreamSettings(CORHANDLE hXfer, CorArvStreamSettings *ptSettings) {
  // WithStream refuses a null ptSettings before it runs this lambda, so the pointer needs no
  // second check.
  return WithStream("CorArvGetStreamSettings", hXfer, ptSettings, [&](tArvCamera &tCamera, ArvStream *ptStream) {
    ArvReadStreamSettings(tCamera, ptStream, ptSettings);
  });
}

CORSTATUS COR_CALL CorArvGetStreamStatistics(CORHANDLE hXfer, CorArvStreamStatistics *ptStatistics) {
  return WithStream("CorArvGetStreamStatistics", hXfer, ptStatistics, [&](tArvCamera &tCamera, ArvStream *ptStream) {
    (void)tCamera;
    ArvReadStreamStatistics(ptStream, ptStatistics);
  });
}

}  // extern "C"
