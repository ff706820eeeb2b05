/* Benchmark 3: the single-frame round trip.
 *
 * ztGenieAcquire with waiting, on a simulated camera that lands the frame
 * the moment its transfer starts: with a 1x1 image, which is pure overhead,
 * and with 1920x1200.  The baseline is the least any such round trip costs:
 * the calling thread wakes another thread through one event and is woken
 * back through a second, the platform's CreateEventA, SetEvent and
 * WaitForSingleObject, with the other thread copying the same bytes into
 * the same host image by memcpy in between.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <thread>
#include <vector>

#include "bench_heap_count.h"
#include "bench_host.h"
#include "bench_report.h"
#include "corsim.h"
#include "fennick.h"
#include "win32_services.h"

namespace {

constexpr uint32_t kulCameras = 2;
constexpr uint32_t kaulWidth[kulCameras] = {1, 1920};
constexpr uint32_t kaulHeight[kulCameras] = {1, 1200};
constexpr double kdUsPerNs = 1e-3;
constexpr char kszAllocCounter[] = "heap_allocations_per_frame";
constexpr int32_t kbWait = 1;
constexpr int32_t klUserVal = 0;

tGenie s_tGenie;
tBenchHost s_atHosts[kulCameras];

/* Two events and the thread on the other side of them. */
struct tEventPartner {
  HANDLE hPing;                 /* set by the caller, waited for by the partner */
  HANDLE hPong;                 /* set by the partner, waited for by the caller */
  std::atomic<bool> bQuit{false};
  const uint8_t *pbSource;
  uint8_t *pbDest;
  size_t ulBytes;               /* copied by the partner on every ping; may be 0 */
};

void _PartnerMain(tEventPartner *ptPartner) {
  for (;;) {
    WaitForSingleObject(ptPartner->hPing, INFINITE);
    ResetEvent(ptPartner->hPing);
    if (ptPartner->bQuit.load()) return;
    if (ptPartner->ulBytes != 0) memcpy(ptPartner->pbDest, ptPartner->pbSource, ptPartner->ulBytes);
    SetEvent(ptPartner->hPong);
  }
}

void _RoundTrip(benchmark::State &tState, tBenchHost *ptHost) {
  int32_t iStatus = 0;
  const uint64_t ullAllocsBefore = _BenchHeapAllocations();
  const uint64_t ullDoneBefore = _BenchCompletions();
  for (auto _ : tState) {
    if (ztGenieAcquire(&ptHost->tObj, kbWait, klUserVal, &iStatus, &s_tGenie) != 0 || iStatus != 0) {
      tState.SkipWithError("ztGenieAcquire failed");
      break;
    }
  }
  const double dIterations = static_cast<double>(tState.iterations());
  if (_BenchCompletions() - ullDoneBefore != static_cast<uint64_t>(tState.iterations())) {
    tState.SkipWithError("not every frame was completed exactly once");
  }
  tState.counters[kszAllocCounter] = static_cast<double>(_BenchHeapAllocations() - ullAllocsBefore) / dIterations;
}

void _RoundTripBaseline(benchmark::State &tState, tBenchHost *ptHost) {
  tEventPartner tPartner;
  tPartner.hPing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  tPartner.hPong = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const size_t ulBytes = ptHost->abPixels.size();
  // A single pixel is not worth a copy of its own: the 1x1 baseline is the
  // bare round trip.
  std::vector<uint8_t> abSource(ulBytes > 1 ? ulBytes : 0, 0);
  tPartner.pbSource = abSource.data();
  tPartner.pbDest = ptHost->abPixels.data();
  tPartner.ulBytes = abSource.size();
  std::thread thPartner(_PartnerMain, &tPartner);
  const uint64_t ullAllocsBefore = _BenchHeapAllocations();
  for (auto _ : tState) {
    SetEvent(tPartner.hPing);
    WaitForSingleObject(tPartner.hPong, INFINITE);
    ResetEvent(tPartner.hPong);
  }
  const double dIterations = static_cast<double>(tState.iterations());
  tState.counters[kszAllocCounter] = static_cast<double>(_BenchHeapAllocations() - ullAllocsBefore) / dIterations;
  tPartner.bQuit.store(true);
  SetEvent(tPartner.hPing);
  thPartner.join();
  CloseHandle(tPartner.hPing);
  CloseHandle(tPartner.hPong);
}

constexpr tBenchFigure katFigures[] = {
    {"roundtrip_1x1", "roundtrip/1x1/library", "roundtrip/1x1/baseline", kBenchRealTimeNs, nullptr, kdUsPerNs, "us",
     false, true, "ztGenieAcquire with wait vs two-event round trip"},
    {"roundtrip_1920x1200", "roundtrip/1920x1200/library", "roundtrip/1920x1200/baseline", kBenchRealTimeNs, nullptr,
     kdUsPerNs, "us", false, true, "ztGenieAcquire with wait vs two-event round trip + memcpy"},
    {"roundtrip_heap_allocations_1x1", "roundtrip/1x1/library", "roundtrip/1x1/baseline", kBenchCounter,
     kszAllocCounter, 1.0, "allocs/frame", false, false, "operator new calls per round trip (expected 0)"},
    {"roundtrip_heap_allocations_1920x1200", "roundtrip/1920x1200/library", "roundtrip/1920x1200/baseline",
     kBenchCounter, kszAllocCounter, 1.0, "allocs/frame", false, false,
     "operator new calls per round trip (expected 0)"},
};
constexpr uint32_t kulFigures = sizeof(katFigures) / sizeof(katFigures[0]);

bool _SetUp(void) {
  if (!_BenchUseCameras(kulCameras, kaulWidth, kaulHeight)) return false;
  _BenchFramesAtOnce();
  if (!_BenchSetUpGenie(&s_tGenie)) return false;
  for (uint32_t i = 0; i < kulCameras; ++i) {
    const int32_t iWidth = static_cast<int32_t>(kaulWidth[i]);
    const int32_t iHeight = static_cast<int32_t>(kaulHeight[i]);
    _BenchHostInit(&s_atHosts[i], static_cast<int16_t>(i), iWidth, iHeight, iWidth);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!_SetUp()) {
    fprintf(stderr, "set-up on the simulated cameras failed\n");
    return 1;
  }
  benchmark::RegisterBenchmark("roundtrip/1x1/library", _RoundTrip, &s_atHosts[0])->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip/1x1/baseline", _RoundTripBaseline, &s_atHosts[0])->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip/1920x1200/library", _RoundTrip, &s_atHosts[1])->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip/1920x1200/baseline", _RoundTripBaseline, &s_atHosts[1])->UseRealTime();
  const int iExit = _BenchMain(argc, argv, katFigures, kulFigures);
  ztGenieTearDown(&s_tGenie);
  CorSimReset();
  return iExit;
}
