/* The host side of the benchmarks: objects, completion function, set-up. */
#include "bench_host.h"

#include <string.h>

#include <atomic>

#include "corsim.h"
#include "genie.h"

namespace {

constexpr double kdGainAfterSetup = GENIE_GAIN_AFTER_SETUP;
constexpr double kdBlackAfterSetup = GENIE_BLACK_AFTER_SETUP;
constexpr double kdExposureAfterSetup = GENIE_EXPOSURE_AFTER_SETUP;
constexpr uint32_t kulAtOnceUs = 0; /* CorSimSetTiming: no delay, no interval, no jitter */

std::atomic<uint64_t> s_ullCompletions{0};

}  // namespace

void BenchHostInit(tBenchHost *ptHost, int16_t nHostCam, int32_t iRowLen, int32_t iRows, int32_t iPitch) {
  memset(&ptHost->tObj, 0, sizeof(ptHost->tObj));
  memset(&ptHost->tSettings, 0, sizeof(ptHost->tSettings));
  memset(&ptHost->tImage, 0, sizeof(ptHost->tImage));
  memset(&ptHost->tView, 0, sizeof(ptHost->tView));
  memset(&ptHost->tState, 0, sizeof(ptHost->tState));
  ptHost->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
  ptHost->tObj.ptSettings = &ptHost->tSettings;
  ptHost->tObj.ptImage = &ptHost->tImage;
  ptHost->tSettings.nHostCam = nHostCam;
  ptHost->tSettings.dTimeout = BENCH_TIMEOUT_S;
  ptHost->tSettings.bTrigger = 0;
  ptHost->tSettings.dExposure = kdExposureAfterSetup;
  ptHost->tSettings.dGain = kdGainAfterSetup;
  ptHost->tSettings.dBlack = kdBlackAfterSetup;
  ptHost->tSettings.ptLiveView = &ptHost->tView;
  ptHost->tView.ptLiveState = &ptHost->tState;
  ptHost->tView.iLiveMaxRate = BENCH_LIVE_MAX_RATE_HZ;
  // Filled now, so that no page of the image is first touched while a
  // benchmark measures.
  ptHost->abPixels.assign(static_cast<size_t>(iPitch) * static_cast<size_t>(iRows), 0);
  ptHost->tImage.pPixels = ptHost->abPixels.data();
  ptHost->tImage.iRowLen = iRowLen;
  ptHost->tImage.iRows = iRows;
  ptHost->tImage.iPitch = iPitch;
  ptHost->tImage.iFirstRow = 0;
}

void FENNICK_CDECL BenchOnDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  (void)lUserVal;
  s_ullCompletions.fetch_add(1, std::memory_order_relaxed);
}

uint64_t BenchCompletions(void) { return s_ullCompletions.load(std::memory_order_relaxed); }

bool BenchUseCameras(uint32_t ulCount, const uint32_t *aulWidth, const uint32_t *aulHeight) {
  if (CorSimReset() != 0) return false;
  std::vector<CorSimCameraConfig> atConfig(ulCount);
  for (uint32_t i = 0; i < ulCount; ++i) {
    // The default MAC texts end in the camera number, so they ascend.
    CorSimDefaultCamera(i, &atConfig[i]);
    atConfig[i].ulWidth = aulWidth[i];
    atConfig[i].ulHeight = aulHeight[i];
    atConfig[i].ulFormat = CORSIM_FORMAT_MONO8;
  }
  if (CorSimSetCameras(ulCount, atConfig.data()) != 0) return false;
  // A long run would otherwise fill the log and pay for every entry.
  CorSimSetCallLog(0);
  return true;
}

void BenchFramesAtOnce(void) {
  CorSimSetMode(CORSIM_MODE_TIMED);
  CorSimSetTiming(kulAtOnceUs, kulAtOnceUs, kulAtOnceUs);
  CorSimSetFill(0);
}

bool BenchSetUpGenie(tGenie *ptGenie) {
  memset(ptGenie, 0, sizeof(*ptGenie));
  ptGenie->pfnAcqDone = &BenchOnDone;
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  return ztGenieSetup(0, &iWidth, &iHeight, ptGenie) == 0;
}
