/* The status call against its floor, in the shipped library.
 *
 * Hosts poll ztGenieAcquireStatus in tight loops, so its cost is measured
 * through the library a host loads (libFennick.so, or Fennick.dll under
 * wine), not the archive the other benchmarks link: the same calls, the
 * same per-thread storage and the same interlocked operations a host gets.
 * The floor is BenchStatusFloor, a call of the same shape into a shared
 * library of its own that does only the read hold's two interlocked
 * operations (status_floor.h).
 *
 * This program is the one benchmark that also runs in the Windows build,
 * where Debian has no Google Benchmark for the cross compiler, so it times
 * by itself: rounds of a fixed number of calls, the library's and the
 * floor's in turns within every round (which goes first alternates), and
 * the median round of each, so that both see the same machine.  It prints
 * the figure and, given --fennick_figures=PATH, appends its line there in
 * the format of bench_report.h.
 *
 * Usage: fennick_bench_status_call [--fennick_figures=PATH] [--rounds=N]
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "corsim.h"
#include "fennick.h"
#include "host_camera.h"
#include "status_floor.h"

namespace {

constexpr uint32_t kulCallsPerRound = 200000;
constexpr uint32_t kulDefaultRounds = 101;
constexpr uint32_t kulWarmUpRounds = 5;
constexpr uint32_t kulImageSide = 1; /* the status call never looks at the image */
constexpr double kdTimeoutS = 1.0;
constexpr double kdExposureMs = 10.0;
constexpr int32_t kiLiveMaxRateHz = 60;
constexpr int16_t knHostCam = 0;
constexpr char kszFiguresFlag[] = "--fennick_figures=";
constexpr char kszRoundsFlag[] = "--rounds=";
constexpr char kszFigureName[] = "status_call";
constexpr char kszUnit[] = "ns";
constexpr char kszWhat[] =
    "ztGenieAcquireStatus, one thread, idle camera, shared library vs a call of its shape doing a read hold's two "
    "interlocked operations";

typedef int32_t(FENNICK_CDECL *tStatusFn)(tAcqObject *ptObj, int32_t *piState, int32_t *piError, tGenie *ptGenie);

tGenie s_tGenie;
tHostCamera s_tHost;

void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  (void)lUserVal;
}

bool SetUp(void) {
  CorSimCameraConfig tConfig;
  CorSimDefaultCamera(0, &tConfig);
  tConfig.ulWidth = kulImageSide;
  tConfig.ulHeight = kulImageSide;
  tConfig.ulFormat = CORSIM_FORMAT_MONO8;
  if (CorSimReset() != 0 || CorSimSetCameras(1, &tConfig) != 0) return false;
  CorSimSetCallLog(0);
  HostGenieInit(&s_tGenie, &OnDone);
  HostCameraInit(&s_tHost, {knHostCam, kdTimeoutS, kdExposureMs, kiLiveMaxRateHz});
  HostCameraSetBlankImage(&s_tHost, kulImageSide, kulImageSide, kulImageSide);
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  return ztGenieSetup(0, &iWidth, &iHeight, &s_tGenie) == 0;
}

/* Nanoseconds per call of one round; false when a call failed. */
bool TimeRound(tStatusFn pfnStatus, double *pdNs) {
  int32_t iState = -1;
  int32_t iError = -1;
  int32_t iFailed = 0;
  const auto tStart = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < kulCallsPerRound; ++i) {
    iFailed |= pfnStatus(&s_tHost.tObj, &iState, &iError, &s_tGenie);
  }
  const auto tEnd = std::chrono::steady_clock::now();
  *pdNs = std::chrono::duration<double, std::nano>(tEnd - tStart).count() / kulCallsPerRound;
  return iFailed == 0;
}

double Median(std::vector<double> *pvValues) {
  std::sort(pvValues->begin(), pvValues->end());
  return (*pvValues)[pvValues->size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  const char *szFigures = nullptr;
  uint32_t ulRounds = kulDefaultRounds;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], kszFiguresFlag, strlen(kszFiguresFlag)) == 0) {
      szFigures = argv[i] + strlen(kszFiguresFlag);
    } else if (strncmp(argv[i], kszRoundsFlag, strlen(kszRoundsFlag)) == 0 &&
               atoi(argv[i] + strlen(kszRoundsFlag)) > 0) {
      ulRounds = static_cast<uint32_t>(atoi(argv[i] + strlen(kszRoundsFlag)));
    } else {
      fprintf(stderr, "usage: %s [%sPATH] [%sN]\n", argv[0], kszFiguresFlag, kszRoundsFlag);
      return 2;
    }
  }
  if (!SetUp()) {
    fprintf(stderr, "set-up on the simulated camera failed\n");
    return 1;
  }
  // Through pointers, so that neither side is inlined or hoisted into the
  // other's loop; each goes to its shared library as a host's call does.
  const tStatusFn pfnLibrary = &ztGenieAcquireStatus;
  const tStatusFn pfnFloor = &BenchStatusFloor;
  std::vector<double> vLibraryNs;
  std::vector<double> vFloorNs;
  bool bOk = true;
  for (uint32_t r = 0; r < kulWarmUpRounds + ulRounds && bOk; ++r) {
    double dLibraryNs = 0.0;
    double dFloorNs = 0.0;
    if (r % 2 == 0) {
      bOk = TimeRound(pfnLibrary, &dLibraryNs) && TimeRound(pfnFloor, &dFloorNs);
    } else {
      bOk = TimeRound(pfnFloor, &dFloorNs) && TimeRound(pfnLibrary, &dLibraryNs);
    }
    if (r < kulWarmUpRounds) continue;
    vLibraryNs.push_back(dLibraryNs);
    vFloorNs.push_back(dFloorNs);
  }
  ztGenieTearDown(&s_tGenie);
  CorSimReset();
  if (!bOk) {
    fprintf(stderr, "a status call failed\n");
    return 1;
  }
  const double dLibraryNs = Median(&vLibraryNs);
  const double dFloorNs = Median(&vFloorNs);
  const double dRatio = dLibraryNs / dFloorNs;
  printf("figure %-32s %12.6g %-12s baseline %12.6g  ratio %8.6g  %s (median of %u rounds of %u calls)\n",
         kszFigureName, dLibraryNs, kszUnit, dFloorNs, dRatio, kszWhat, ulRounds, kulCallsPerRound);
  if (szFigures != nullptr) {
    FILE *pfFigures = fopen(szFigures, "a");
    if (pfFigures == nullptr) {
      fprintf(stderr, "cannot append to %s\n", szFigures);
      return 1;
    }
    fprintf(pfFigures, "%s\t%.6g\t%s\t%.6g\t%.6g\t1\t%s\n", kszFigureName, dLibraryNs, kszUnit, dFloorNs, dRatio,
            kszWhat);
    fclose(pfFigures);
  }
  return 0;
}
