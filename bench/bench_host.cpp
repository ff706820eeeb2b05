/* The host side of the benchmarks: objects, completion function, set-up. */
#include "bench_host.h"

#include <atomic>

#include "corsim.h"
#include "genie.h"

namespace {

constexpr double kdExposureAfterSetup = GENIE_EXPOSURE_AFTER_SETUP;
static_assert(kdHostGainAtSetup == GENIE_GAIN_AFTER_SETUP && kdHostBlackAtSetup == GENIE_BLACK_AFTER_SETUP,
              "the host objects' gain and black level are what set-up leaves, so acquiring programs neither");
constexpr uint32_t kulAtOnceUs = 0; /* CorSimSetTiming: no delay, no interval, no jitter */

std::atomic<uint64_t> s_ullCompletions{0};

}  // namespace

void BenchHostInit(tBenchHost *ptHost, int16_t nHostCam, int32_t iRowLen, int32_t iRows, int32_t iPitch) {
  HostCameraInit(ptHost, {nHostCam, BENCH_TIMEOUT_S, kdExposureAfterSetup, BENCH_LIVE_MAX_RATE_HZ});
  // Filled now, so that no page of the image is first touched while a
  // benchmark measures.
  HostCameraSetBlankImage(ptHost, iRowLen, iRows, iPitch);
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
  HostGenieInit(ptGenie, &BenchOnDone);
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  return ztGenieSetup(0, &iWidth, &iHeight, ptGenie) == 0;
}
