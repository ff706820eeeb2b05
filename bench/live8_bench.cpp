/* Benchmark 4: eight cameras at once.
 *
 * A record runs one live acquisition at a time, so camera 0 runs live while
 * each of cameras 1..7 is driven by a host thread of its own in a loop of
 * ztGenieAcquire with waiting, all at 1920x1200, with the simulator landing
 * frames as fast as it can, for a fixed time.  Reported: frames per second
 * per camera and in all, bytes per second into host memory, and the
 * process's CPU time per frame.  The baseline is the simulator landing the
 * same frames, camera 0 continuously and cameras 1..7 one start and wait
 * at a time on threads of their own, with a callback that only copies each
 * frame into the same host image.  A second baseline makes, for every
 * single frame, the same camera-library calls the library makes while a
 * camera runs live (the wait that lets a previous transfer end, the frame
 * rate and exposure that then go out with every frame, the start and the
 * wait for the frame), so that the library's own cost can be told apart
 * from the cost of the calls it has to make.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_heap_count.h"
#include "bench_host.h"
#include "bench_report.h"
#include "corapi.h"
#include "corsim.h"
#include "fennick.h"
#include "genie.h"

namespace {

constexpr uint32_t kulCameras = GENIE_MAX_CAMS;
constexpr uint32_t kulLiveCamera = 0;
constexpr uint32_t kulWidth = 1920;
constexpr uint32_t kulHeight = 1200;
constexpr int32_t kiSystemServerIndex = 0;
constexpr uint32_t kulDeviceIndex = 0;
constexpr uint32_t kulWaitMs = static_cast<uint32_t>(BENCH_TIMEOUT_S * GENIE_MS_PER_SECOND);
constexpr int32_t kbStart = 1;
constexpr int32_t kbStop = 0;
constexpr int32_t kbWait = 1;
constexpr int32_t klLiveUserVal = 0;
constexpr uint32_t kulOneFrame = 1;
constexpr uint32_t kulNoOffset = 0;

/* Counters of a run, each the source of one figure. */
constexpr char kszFpsTotal[] = "fps_total";
constexpr char kszFpsLive[] = "fps_live";
constexpr char kszFpsSingleMean[] = "fps_single_mean";
constexpr char kszFpsSingleMin[] = "fps_single_min";
constexpr char kszBytesPerSecond[] = "bytes_per_second";
constexpr char kszCpuPerFrame[] = "cpu_us_per_frame";
constexpr char kszAllocsPerFrame[] = "heap_allocations_per_frame";

/* What the second baseline writes with every frame.  The simulator's timing
 * does not depend on the values; these are the ones the library sends for
 * the host objects' settings. */
constexpr char kszFrameRate[] = "FrameRate";
constexpr char kszExposureTime[] = "ExposureTime";
constexpr int32_t kiMilliHzPerHz = 1000;
constexpr int32_t klFrameRateMilliHz = BENCH_LIVE_MAX_RATE_HZ * kiMilliHzPerHz;
constexpr int32_t klExposureUs = static_cast<int32_t>(GENIE_EXPOSURE_AFTER_SETUP * GENIE_US_PER_MS);
/* Frames land for a while before the window opens, so that every thread
 * and transfer runs at its pace when measuring starts. */
constexpr auto kWarmUp = std::chrono::milliseconds(300);
constexpr auto kWindow = std::chrono::milliseconds(2000);
constexpr double kdUsPerSecond = 1e6;
constexpr double kdNsPerSecond = 1e9;
constexpr double kdGigaPerUnit = 1e-9;

tBenchHost s_atHosts[kulCameras];

/* Everything counted at one end of the measuring window. */
struct tSnapshot {
  uint32_t aulLanded[kulCameras];
  double dCpuSeconds;
  std::chrono::steady_clock::time_point tWall;
  uint64_t ullAllocations;
};

double ProcessCpuSeconds(void) {
  struct timespec tNow;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &tNow);
  return static_cast<double>(tNow.tv_sec) + static_cast<double>(tNow.tv_nsec) / kdNsPerSecond;
}

void TakeSnapshot(tSnapshot *ptSnapshot) {
  for (uint32_t i = 0; i < kulCameras; ++i) ptSnapshot->aulLanded[i] = CorSimFramesLanded(i);
  ptSnapshot->dCpuSeconds = ProcessCpuSeconds();
  ptSnapshot->tWall = std::chrono::steady_clock::now();
  ptSnapshot->ullAllocations = BenchHeapAllocations();
}

/* Waits out the warm-up, then measures one window of the load that is
 * running, and puts the figures of the window into the run's counters. */
void MeasureWindow(benchmark::State &tState) {
  std::this_thread::sleep_for(kWarmUp);
  tSnapshot tBefore;
  tSnapshot tAfter;
  TakeSnapshot(&tBefore);
  for (auto _ : tState) std::this_thread::sleep_for(kWindow);
  TakeSnapshot(&tAfter);

  const double dSeconds = std::chrono::duration<double>(tAfter.tWall - tBefore.tWall).count();
  double dTotal = 0.0;
  double dSingleSum = 0.0;
  double dSingleMin = 0.0;
  bool bFirstSingle = true;
  for (uint32_t i = 0; i < kulCameras; ++i) {
    const double dFrames = static_cast<double>(tAfter.aulLanded[i] - tBefore.aulLanded[i]);
    dTotal += dFrames;
    if (i == kulLiveCamera) continue;
    dSingleSum += dFrames;
    if (bFirstSingle || dFrames < dSingleMin) dSingleMin = dFrames;
    bFirstSingle = false;
  }
  if (dTotal == 0.0) {
    tState.SkipWithError("no frame landed");
    return;
  }
  const double dSingleCameras = static_cast<double>(kulCameras - 1);
  const double dFrameBytes = static_cast<double>(kulWidth) * static_cast<double>(kulHeight);
  tState.counters[kszFpsTotal] = dTotal / dSeconds;
  tState.counters[kszFpsLive] =
      static_cast<double>(tAfter.aulLanded[kulLiveCamera] - tBefore.aulLanded[kulLiveCamera]) / dSeconds;
  tState.counters[kszFpsSingleMean] = dSingleSum / dSingleCameras / dSeconds;
  tState.counters[kszFpsSingleMin] = dSingleMin / dSeconds;
  tState.counters[kszBytesPerSecond] = dTotal * dFrameBytes / dSeconds;
  tState.counters[kszCpuPerFrame] = (tAfter.dCpuSeconds - tBefore.dCpuSeconds) * kdUsPerSecond / dTotal;
  tState.counters[kszAllocsPerFrame] = static_cast<double>(tAfter.ullAllocations - tBefore.ullAllocations) / dTotal;
}

bool UseEightCameras(void) {
  uint32_t aulWidth[kulCameras];
  uint32_t aulHeight[kulCameras];
  for (uint32_t i = 0; i < kulCameras; ++i) {
    aulWidth[i] = kulWidth;
    aulHeight[i] = kulHeight;
  }
  if (!BenchUseCameras(kulCameras, aulWidth, aulHeight)) return false;
  BenchFramesAtOnce();
  return true;
}

// ---------------------------------------------------------------------------
// The library.

struct tLibraryDriver {
  tGenie *ptGenie;
  tBenchHost *ptHost;
  const std::atomic<bool> *pbStop;
  uint64_t ullFailures;
};

void DriveSingleFrames(tLibraryDriver *ptDriver) {
  const int32_t lUserVal = ptDriver->ptHost->tSettings.nHostCam;
  while (!ptDriver->pbStop->load(std::memory_order_relaxed)) {
    int32_t iStatus = 0;
    if (ztGenieAcquire(&ptDriver->ptHost->tObj, kbWait, lUserVal, &iStatus, ptDriver->ptGenie) != 0 || iStatus != 0) {
      ++ptDriver->ullFailures;
    }
  }
}

void Live8Library(benchmark::State &tState) {
  tGenie tRecord;
  if (!UseEightCameras() || !BenchSetUpGenie(&tRecord)) {
    tState.SkipWithError("set-up on the simulated cameras failed");
    return;
  }
  int32_t iStatus = 0;
  if (ztGenieLiveAcquire(&s_atHosts[kulLiveCamera].tObj, kbStart, klLiveUserVal, &iStatus, &tRecord) != 0) {
    tState.SkipWithError("the live start failed");
    ztGenieTearDown(&tRecord);
    return;
  }
  std::atomic<bool> bStop{false};
  std::vector<tLibraryDriver> atDrivers;
  std::vector<std::thread> athDrivers;
  atDrivers.reserve(kulCameras);
  for (uint32_t i = 0; i < kulCameras; ++i) {
    if (i != kulLiveCamera) atDrivers.push_back(tLibraryDriver{&tRecord, &s_atHosts[i], &bStop, 0});
  }
  for (tLibraryDriver &tDriver : atDrivers) athDrivers.emplace_back(DriveSingleFrames, &tDriver);

  MeasureWindow(tState);

  bStop.store(true);
  for (std::thread &thDriver : athDrivers) thDriver.join();
  const bool bStopped =
      ztGenieLiveAcquire(&s_atHosts[kulLiveCamera].tObj, kbStop, klLiveUserVal, &iStatus, &tRecord) == 0;
  ztGenieTearDown(&tRecord);
  uint64_t ullFailures = 0;
  for (const tLibraryDriver &tDriver : atDrivers) ullFailures += tDriver.ullFailures;
  if (ullFailures != 0) tState.SkipWithError("a single-frame acquisition failed");
  if (!bStopped) tState.SkipWithError("the live stop failed");
}

// ---------------------------------------------------------------------------
// The baseline: the simulator's operations alone.

/* What the copying callback of one transfer needs. */
struct tCopyTarget {
  CORHANDLE hBuffer;
  uint8_t *pbDest;
  uint32_t ulBytes;
  std::atomic<uint64_t> ullFailures{0};
};

uint32_t COR_CALL CopyOnly(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  (void)ulEventType;
  (void)ulEventCount;
  tCopyTarget *ptTarget = static_cast<tCopyTarget *>(pContext);
  if (CorBufferRead(ptTarget->hBuffer, kulNoOffset, kulNoOffset, ptTarget->pbDest, ptTarget->ulBytes) != 0) {
    ++ptTarget->ullFailures;
  }
  return 0;
}

/* Opens camera iCam with a buffer and a connected transfer whose callback
 * copies into the camera's host image. */
bool OpenBareCamera(uint32_t iCam, CORHANDLE hSystem, tCopyTarget *ptTarget, CORHANDLE *phDevice, CORHANDLE *phXfer) {
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hServer = 0;
  if (CorManGetServerByIndex(static_cast<int32_t>(iCam + 1), szName, &hServer) != 0) return false;
  if (CorAcqDeviceGetHandle(hServer, kulDeviceIndex, phDevice) != 0) return false;
  const CORHANDLE hDevice = *phDevice;
  if (CorBufferNew(hSystem, kulWidth, kulHeight, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &ptTarget->hBuffer) !=
      0) {
    return false;
  }
  ptTarget->pbDest = s_atHosts[iCam].abPixels.data();
  ptTarget->ulBytes = kulWidth * kulHeight;
  if (CorXferNew(hServer, hDevice, ptTarget->hBuffer, nullptr, phXfer) != 0) return false;
  if (CorXferRegisterCallback(*phXfer, COR_XFER_EVENT_END_OF_FRAME, CopyOnly, ptTarget) != 0) return false;
  return CorXferConnect(*phXfer) == 0;
}

struct tBareDriver {
  CORHANDLE hDevice;
  CORHANDLE hXfer;
  const std::atomic<bool> *pbStop;
  uint64_t ullFailures;
};

typedef void (*tBareDriveFn)(tBareDriver *ptDriver);

/* One start and one wait per frame: the least a single frame takes. */
void DriveBareFrames(tBareDriver *ptDriver) {
  while (!ptDriver->pbStop->load(std::memory_order_relaxed)) {
    if (CorXferStart(ptDriver->hXfer, kulOneFrame) != 0 || CorXferWait(ptDriver->hXfer, kulWaitMs) != 0) {
      ++ptDriver->ullFailures;
    }
  }
}

bool WriteBareFeature(CORHANDLE hDevice, const char *szName, int32_t lValue) {
  return CorAcqDeviceSetFeatureValueByName(hDevice, szName, &lValue, sizeof(lValue)) == 0;
}

/* The camera-library calls of the library's single frame, bare. */
void DriveBareLibraryCalls(tBareDriver *ptDriver) {
  while (!ptDriver->pbStop->load(std::memory_order_relaxed)) {
    const bool bOk = CorXferWait(ptDriver->hXfer, kulWaitMs) == 0 &&
                     WriteBareFeature(ptDriver->hDevice, kszFrameRate, klFrameRateMilliHz) &&
                     WriteBareFeature(ptDriver->hDevice, kszExposureTime, klExposureUs) &&
                     CorXferStart(ptDriver->hXfer, kulOneFrame) == 0 && CorXferWait(ptDriver->hXfer, kulWaitMs) == 0;
    if (!bOk) ++ptDriver->ullFailures;
  }
}

/* The simulator alone: camera 0 continuous, cameras 1..7 driven by
 * pfnDrive on threads of their own, every frame copied by the callback. */
void Live8Bare(benchmark::State &tState, tBareDriveFn pfnDrive) {
  tCopyTarget atTargets[kulCameras];
  CORHANDLE ahDevice[kulCameras] = {};
  CORHANDLE ahXfer[kulCameras] = {};
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hSystem = 0;
  bool bOpen =
      UseEightCameras() && CorManOpen() == 0 && CorManGetServerByIndex(kiSystemServerIndex, szName, &hSystem) == 0;
  for (uint32_t i = 0; bOpen && i < kulCameras; ++i) {
    bOpen = OpenBareCamera(i, hSystem, &atTargets[i], &ahDevice[i], &ahXfer[i]);
  }
  if (!bOpen || CorXferStart(ahXfer[kulLiveCamera], COR_XFER_COUNT_CONTINUOUS) != 0) {
    tState.SkipWithError("the simulated cameras could not be opened");
    CorSimReset();
    return;
  }
  std::atomic<bool> bStop{false};
  std::vector<tBareDriver> atDrivers;
  std::vector<std::thread> athDrivers;
  atDrivers.reserve(kulCameras);
  for (uint32_t i = 0; i < kulCameras; ++i) {
    if (i != kulLiveCamera) atDrivers.push_back(tBareDriver{ahDevice[i], ahXfer[i], &bStop, 0});
  }
  for (tBareDriver &tDriver : atDrivers) athDrivers.emplace_back(pfnDrive, &tDriver);

  MeasureWindow(tState);

  bStop.store(true);
  for (std::thread &thDriver : athDrivers) thDriver.join();
  CorXferStop(ahXfer[kulLiveCamera]);
  CorXferWait(ahXfer[kulLiveCamera], kulWaitMs);
  // The reset frees every object the baseline made and joins the workers.
  CorSimReset();
  uint64_t ullFailures = 0;
  for (const tBareDriver &tDriver : atDrivers) ullFailures += tDriver.ullFailures;
  for (const tCopyTarget &tTarget : atTargets) ullFailures += tTarget.ullFailures.load();
  if (ullFailures != 0) tState.SkipWithError("a simulated transfer or read failed");
}

void Live8Baseline(benchmark::State &tState) { Live8Bare(tState, DriveBareFrames); }
void Live8SameCalls(benchmark::State &tState) { Live8Bare(tState, DriveBareLibraryCalls); }

constexpr tBenchFigure katFigures[] = {
    {"live8_cpu_per_frame", "live8/library", "live8/baseline", kBenchCounter, kszCpuPerFrame, nullptr, 1.0,
     "us CPU/frame", false, true, "process CPU time per frame landed, vs simulator + copying callback"},
    {"live8_fps_total", "live8/library", "live8/baseline", kBenchCounter, kszFpsTotal, nullptr, 1.0, "frames/s", true,
     false, "frames per second, all eight cameras"},
    {"live8_fps_live_camera", "live8/library", "live8/baseline", kBenchCounter, kszFpsLive, nullptr, 1.0, "frames/s",
     true, false, "frames per second, the live camera"},
    {"live8_fps_single_mean", "live8/library", "live8/baseline", kBenchCounter, kszFpsSingleMean, nullptr, 1.0,
     "frames/s", true, false, "frames per second per single-frame camera, mean of 7"},
    {"live8_fps_single_min", "live8/library", "live8/baseline", kBenchCounter, kszFpsSingleMin, nullptr, 1.0,
     "frames/s", true, false, "frames per second per single-frame camera, slowest of 7"},
    {"live8_bytes_per_second", "live8/library", "live8/baseline", kBenchCounter, kszBytesPerSecond, nullptr,
     kdGigaPerUnit, "GB/s", true, false, "bytes per second into host memory, all cameras"},
    {"live8_cpu_per_frame_vs_same_calls", "live8/library", "live8/same_calls", kBenchCounter, kszCpuPerFrame, nullptr,
     1.0, "us CPU/frame", false, false, "process CPU time per frame, vs the library's camera-library calls made bare"},
    {"live8_fps_total_vs_same_calls", "live8/library", "live8/same_calls", kBenchCounter, kszFpsTotal, nullptr, 1.0,
     "frames/s", true, false, "frames per second, all cameras, vs the library's camera-library calls made bare"},
    {"live8_heap_allocations_per_frame", "live8/library", "live8/baseline", kBenchCounter, kszAllocsPerFrame, nullptr,
     1.0, "allocs/frame", false, false, "operator new calls per frame, whole process (expected 0)"},
};
constexpr uint32_t kulFigures = sizeof(katFigures) / sizeof(katFigures[0]);

}  // namespace

int main(int argc, char **argv) {
  for (uint32_t i = 0; i < kulCameras; ++i) {
    BenchHostInit(&s_atHosts[i], static_cast<int16_t>(i), kulWidth, kulHeight, kulWidth);
  }
  benchmark::RegisterBenchmark("live8/library", Live8Library)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("live8/baseline", Live8Baseline)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("live8/same_calls", Live8SameCalls)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  const int iExit = BenchMain(argc, argv, katFigures, kulFigures);
  CorSimReset();
  return iExit;
}
