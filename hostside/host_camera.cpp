/* The records a host program of ours sets up; see host_camera.h. */
#include "host_camera.h"

#include <string.h>

namespace {

// A blank image fills its memory from the first byte to the last, all zero.
constexpr int32_t kiBlankTopRow = 0;
constexpr uint8_t kucBlankFill = 0;
constexpr size_t kulBlankGuardBytes = 0;

}  // namespace

// The records point at each other inside *ptHost, so it must stay at one address: a copy's
// pointers would still lead to the original.
void HostCameraInit(tHostCamera *ptHost, const tHostCameraSetup &tSetup) {
  ptHost->tObj = tAcqObject{};
  ptHost->tSettings = tCamSettings{};
  // Leaves pPixels null, so no frame is copied until HostCameraSetImage runs.
  ptHost->tImage = tImageDesc{};
  ptHost->tView = tLiveView{};
  ptHost->tState = tLiveState{};
  ptHost->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptHost->tObj.ptSettings = &ptHost->tSettings;
  ptHost->tObj.ptImage = &ptHost->tImage;
  ptHost->tSettings.nHostCam = tSetup.nHostCam;
  ptHost->tSettings.dTimeout = tSetup.dTimeoutS;
  ptHost->tSettings.bTrigger = 0;
  ptHost->tSettings.dExposure = tSetup.dExposureMs;
  ptHost->tSettings.dGain = kdHostGainAtSetup;
  ptHost->tSettings.dBlack = kdHostBlackAtSetup;
  ptHost->tSettings.ptLiveView = &ptHost->tView;
  ptHost->tView.ptLiveState = &ptHost->tState;
  ptHost->tView.iLiveMaxRate = tSetup.iLiveMaxRateHz;
}

void HostCameraSetImage(tHostCamera *ptHost, int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow,
                        uint8_t ucFill, size_t ulGuardBytes) {
  // Rows above iFirstRow count too: pitch 640, first row 10, 480 rows and 16 guard bytes make 640
  // * 490 + 16 = 313616 bytes.
  ptHost->abPixels.assign(static_cast<size_t>(iPitch) * static_cast<size_t>(iFirstRow + iRows) + ulGuardBytes, ucFill);
  // Taken after assign, which may move the memory; an earlier pPixels is then stale, so no frame
  // may be pending here.
  ptHost->tImage.pPixels = ptHost->abPixels.data();
  ptHost->tImage.iRowLen = iRowLen;
  ptHost->tImage.iRows = iRows;
  ptHost->tImage.iPitch = iPitch;
  ptHost->tImage.iFirstRow = iFirstRow;
}

void HostCameraSetBlankImage(tHostCamera *ptHost, int32_t iRowLen, int32_t iRows, int32_t iPitch) {
  HostCameraSetImage(ptHost, iRowLen, iRows, iPitch, kiBlankTopRow, kucBlankFill, kulBlankGuardBytes);
}

void HostGenieInit(tGenie *ptGenie, tAcqDoneFn pfnDone) {
  // Zero marks the lock word free and the record not set up; clearing must precede storing the
  // callback, and ztGenieSetup comes after both.
  memset(ptGenie, 0, sizeof(*ptGenie));
  ptGenie->pfnAcqDone = pfnDone;
}
