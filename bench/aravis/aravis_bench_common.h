/* What the Aravis benchmarks share: the process's CPU clock, the camera
 * library the loader chose, and the simulated cameras, found after the
 * namespace check and given the same settings before either side runs. */
#ifndef FENNICK_BENCH_ARAVIS_ARAVIS_BENCH_COMMON_H
#define FENNICK_BENCH_ARAVIS_ARAVIS_BENCH_COMMON_H

#include <arv.h>
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <chrono>
#include <string>
#include <vector>

#include "fennick.h"
#include "host_camera.h"

/* A moment on the process's CPU clock and on the wall clock. */
struct tCpuClock {
  double dCpuSeconds;
  std::chrono::steady_clock::time_point tWall;
};

tCpuClock ArvBenchNow();

/* Wall seconds and CPU seconds between two moments. */
double ArvBenchWallSeconds(const tCpuClock &tBefore, const tCpuClock &tAfter);
double ArvBenchCpuSeconds(const tCpuClock &tBefore, const tCpuClock &tAfter);

/* Where the loader found libCorAPI.so, so the output shows which library
 * a run used. */
std::string ArvBenchCameraLibrary();

/* The device ids of the simulated cameras, in discovery order, after the
 * namespace check; the run is skipped with the reason when there are
 * fewer than ulWant. */
bool ArvBenchFindCameras(benchmark::State &tState, size_t ulWant, std::vector<std::string> *pasDeviceIds);

/* What every camera is given before a run. */
struct tArvBenchCameraSetup {
  int32_t iWidth;
  int32_t iHeight;
  double dRateHz;
  double dExposureUs;
};

/* Opens a camera and gives it the setup, Mono8 and a free-running
 * trigger; null after skipping the run with Aravis's message. */
ArvCamera *ArvBenchOpenConfigured(benchmark::State &tState, const std::string &sDeviceId,
                                   const tArvBenchCameraSetup &tSetup);

/* Makes a valid host object for host camera nHostCam with a contiguous
 * image of iWidth x iHeight bytes and those settings. */
void ArvBenchMakeHost(tHostCamera *ptHost, int16_t nHostCam, int32_t iWidth, int32_t iHeight, double dExposureMs,
                       double dTimeoutS, int32_t iLiveMaxRateHz);

#endif
