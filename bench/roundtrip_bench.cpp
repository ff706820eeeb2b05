/* Benchmark 3: the single-frame round trip.
 *
 * ztGenieAcquire with waiting, on a simulated camera that lands the frame
 * the moment its transfer starts: with a 1x1 image, which is pure overhead,
 * and with 1920x1200.  The baseline is the least any such round trip costs:
 * the calling thread wakes another thread through one event and is woken
 * back through a second, the platform's CreateEventA, SetEvent and
 * WaitForSingleObject, with the other thread copying the same bytes into
 * the same host image by memcpy in between, straight from the memory of the
 * camera's simulated frame buffer.
 *
 * A second baseline makes no Fennick call at all: it drives the camera
 * library directly, the way a host without Fennick would, on the very same
 * simulated transfer.  It starts one frame, and the callback it has
 * registered reads the frame into the same host image and sets an event the
 * calling thread waits on.  Its ratio is what Fennick itself adds to a frame
 * (the wait before the start, programming, the locks, the completion and
 * the done event).
 *
 * The three are timed in turns within one run, one of each per iteration in
 * a rotating order, so that all see the same machine: the time a wake-up
 * takes on a shared machine drifts more from one second to the next than
 * the difference measured here.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bench_heap_count.h"
#include "bench_host.h"
#include "bench_report.h"
#include "corapi.h"
#include "corsim.h"
#include "acquire.h"
#include "fennick.h"
#include "genie.h"
#include "win32_services.h"

namespace {

constexpr uint32_t kulCameras = 2;
constexpr uint32_t kaulWidth[kulCameras] = {1, 1920};
constexpr uint32_t kaulHeight[kulCameras] = {1, 1200};
constexpr double kdUsPerNs = 1e-3;
constexpr char kszLibraryCounter[] = "library_us";
constexpr char kszBaselineCounter[] = "baseline_us";
constexpr char kszCameraLibraryCounter[] = "camera_library_us";
constexpr uint32_t kulNoOffset = 0;
constexpr char kszAllocCounter[] = "heap_allocations_per_iteration";
constexpr int32_t kbWait = 1;
constexpr uint32_t kulWays = 3; /* the library, the bare round trip, the camera library directly */
constexpr int32_t klUserVal = 0;

tGenie s_tGenie;
tBenchHost s_atHosts[kulCameras];

/* Two events and the thread on the other side of them. */
struct tEventPartner {
  HANDLE hPing; /* set by the caller, waited for by the partner */
  HANDLE hPong; /* set by the partner, waited for by the caller */
  std::atomic<bool> bQuit{false};
  const uint8_t *pbSource;
  uint8_t *pbDest;
  size_t ulBytes; /* copied by the partner on every ping; may be 0 */
};

void PartnerMain(tEventPartner *ptPartner) {
  for (;;) {
    WaitForSingleObject(ptPartner->hPing, INFINITE);
    ResetEvent(ptPartner->hPing);
    if (ptPartner->bQuit.load()) return;
    if (ptPartner->ulBytes != 0) memcpy(ptPartner->pbDest, ptPartner->pbSource, ptPartner->ulBytes);
    SetEvent(ptPartner->hPong);
  }
}

/* Prepares the partner of the host's camera; false when the camera's
 * frame buffer is not the size of the host's image. */
bool StartPartner(tBenchHost *ptHost, tEventPartner *ptPartner, std::thread *pthPartner) {
  const size_t ulBytes = ptHost->abPixels.size();
  const int32_t iSlot = ptHost->tSettings.nHostCam;  // set-up maps host camera i to slot i here
  uint32_t ulBufferBytes = 0;
  ptPartner->pbSource = CorSimBufferBytes(tGenieAcq[iSlot].Words().hBuffer, &ulBufferBytes);
  ptPartner->pbDest = ptHost->abPixels.data();
  // A single pixel is not worth a copy of its own: the 1x1 baseline is the
  // bare round trip.
  ptPartner->ulBytes = ulBytes > 1 ? ulBytes : 0;
  if (ptPartner->pbSource == nullptr || ulBufferBytes != ulBytes) return false;
  ptPartner->hPing = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ptPartner->hPong = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  *pthPartner = std::thread(PartnerMain, ptPartner);
  return true;
}

void StopPartner(tEventPartner *ptPartner, std::thread *pthPartner) {
  ptPartner->bQuit.store(true);
  SetEvent(ptPartner->hPing);
  pthPartner->join();
  CloseHandle(ptPartner->hPing);
  CloseHandle(ptPartner->hPong);
}

/* The camera library driven directly on the slot's own transfer. */
struct tDirectRun {
  CORHANDLE hXfer;
  CORHANDLE hBuffer;
  tGenieAcqEntry *ptEntry; /* whose callback the library's runs need back */
  HANDLE hDone;            /* set by the callback once the frame is copied */
  uint8_t *pbDest;
  uint32_t ulBytes;
  bool bOk;
};

uint32_t COR_CALL DirectCallback(void *pContext, uint32_t ulEventType, uint32_t ulEventCount) {
  (void)ulEventType;
  (void)ulEventCount;
  tDirectRun *ptRun = static_cast<tDirectRun *>(pContext);
  if (CorBufferRead(ptRun->hBuffer, kulNoOffset, kulNoOffset, ptRun->pbDest, ptRun->ulBytes) != 0) {
    ptRun->bOk = false;
  }
  SetEvent(ptRun->hDone);
  return 0;
}

void PrepareDirect(tBenchHost *ptHost, tDirectRun *ptRun) {
  const int32_t iSlot = ptHost->tSettings.nHostCam;  // set-up maps host camera i to slot i here
  ptRun->ptEntry = &tGenieAcq[iSlot];
  ptRun->hXfer = s_tGenie.atCamDev[iSlot].hXfer;
  ptRun->hBuffer = ptRun->ptEntry->Buffer();
  ptRun->hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ptRun->pbDest = ptHost->abPixels.data();
  ptRun->ulBytes = static_cast<uint32_t>(ptHost->abPixels.size());
  ptRun->bOk = ptRun->hDone != nullptr;
}

/* One frame through the camera library alone, in nanoseconds.  The
 * callback is swapped outside the timed part, and Fennick's put back. */
double TimeCameraLibrary(tDirectRun *ptRun) {
  ptRun->bOk &= CorXferRegisterCallback(ptRun->hXfer, COR_XFER_EVENT_END_OF_FRAME, DirectCallback, ptRun) == 0;
  const auto tStart = std::chrono::steady_clock::now();
  ResetEvent(ptRun->hDone);
  if (CorXferStart(ptRun->hXfer, GENIE_XFER_ONE_FRAME) == 0) {
    WaitForSingleObject(ptRun->hDone, INFINITE);
  } else {
    ptRun->bOk = false;
  }
  const auto tEnd = std::chrono::steady_clock::now();
  ptRun->bOk &=
      CorXferRegisterCallback(ptRun->hXfer, COR_XFER_EVENT_END_OF_FRAME, _FrameCallback, ptRun->ptEntry) == 0;
  return std::chrono::duration<double, std::nano>(tEnd - tStart).count();
}

/* One round trip through the library, in nanoseconds; false in *pbOk when
 * it failed. */
double TimeLibrary(tBenchHost *ptHost, bool *pbOk) {
  int32_t iStatus = 0;
  const auto tStart = std::chrono::steady_clock::now();
  const int32_t iResult = ztGenieAcquire(&ptHost->tObj, kbWait, klUserVal, &iStatus, &s_tGenie);
  const auto tEnd = std::chrono::steady_clock::now();
  if (iResult != 0 || iStatus != 0) *pbOk = false;
  return std::chrono::duration<double, std::nano>(tEnd - tStart).count();
}

/* One bare round trip through the two events, in nanoseconds. */
double TimeBare(tEventPartner *ptPartner) {
  const auto tStart = std::chrono::steady_clock::now();
  SetEvent(ptPartner->hPing);
  WaitForSingleObject(ptPartner->hPong, INFINITE);
  ResetEvent(ptPartner->hPong);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - tStart).count();
}

void RoundTripsInTurns(benchmark::State &tState, tBenchHost *ptHost) {
  tEventPartner tPartner;
  std::thread thPartner;
  if (!StartPartner(ptHost, &tPartner, &thPartner)) {
    tState.SkipWithError("the simulated frame buffer is not the size of the image");
    return;
  }
  tDirectRun tDirect{};
  PrepareDirect(ptHost, &tDirect);
  double dLibraryNs = 0.0;
  double dBareNs = 0.0;
  double dDirectNs = 0.0;
  bool bOk = true;
  uint32_t ulFirst = 0;
  const uint64_t ullAllocsBefore = BenchHeapAllocations();
  const uint64_t ullDoneBefore = BenchCompletions();
  for (auto _ : tState) {
    // Each way goes first, second and third equally often.
    for (uint32_t w = 0; w < kulWays; ++w) {
      switch ((ulFirst + w) % kulWays) {
        case 0:
          dLibraryNs += TimeLibrary(ptHost, &bOk);
          break;
        case 1:
          dBareNs += TimeBare(&tPartner);
          break;
        default:
          dDirectNs += TimeCameraLibrary(&tDirect);
          break;
      }
    }
    ulFirst = (ulFirst + 1) % kulWays;
  }
  const uint64_t ullAllocs = BenchHeapAllocations() - ullAllocsBefore;
  const uint64_t ullDone = BenchCompletions() - ullDoneBefore;
  StopPartner(&tPartner, &thPartner);
  CloseHandle(tDirect.hDone);
  if (!bOk) {
    tState.SkipWithError("ztGenieAcquire failed");
    return;
  }
  if (!tDirect.bOk) {
    tState.SkipWithError("the camera library driven directly failed");
    return;
  }
  if (ullDone != static_cast<uint64_t>(tState.iterations())) {
    tState.SkipWithError("not every frame was completed exactly once");
    return;
  }
  const double dIterations = static_cast<double>(tState.iterations());
  tState.counters[kszLibraryCounter] = dLibraryNs * kdUsPerNs / dIterations;
  tState.counters[kszBaselineCounter] = dBareNs * kdUsPerNs / dIterations;
  tState.counters[kszCameraLibraryCounter] = dDirectNs * kdUsPerNs / dIterations;
  tState.counters[kszAllocCounter] = static_cast<double>(ullAllocs) / dIterations;
}

tBenchFigure TimeFigure(const char *szName, const char *szRun, const char *szBaselineCounter, const char *szWhat) {
  return tBenchFigure{szName, szRun, szRun, kBenchCounter, kszLibraryCounter, szBaselineCounter, 1.0,
                      "us",   false, true,  szWhat};
}

/* What the parts of the round trip that the library must keep cost on
 * their own, on the 1x1 camera, with nothing in flight: the wait for the
 * transfer before the start, programming the camera when nothing changed,
 * and the done event's reset, set and wait. */
void StepWaitBeforeStart(benchmark::State &tState) {
  const CORHANDLE hXfer = s_tGenie.atCamDev[0].hXfer;
  const uint32_t ulTimeoutMs = TimeoutMs(&s_atHosts[0].tObj);
  for (auto _ : tState) benchmark::DoNotOptimize(CorXferWait(hXfer, ulTimeoutMs));
}

void StepProgramUnchanged(benchmark::State &tState) {
  const tSlotView tSlot = SlotAt(&s_tGenie, 0);
  for (auto _ : tState) _ProgramCamera(&tSlot, &s_atHosts[0].tObj);
}

void StepDoneEvent(benchmark::State &tState) {
  const HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (auto _ : tState) {
    ResetEvent(hEvent);
    SetEvent(hEvent);
    benchmark::DoNotOptimize(WaitForSingleObject(hEvent, INFINITE));
  }
  CloseHandle(hEvent);
}

tBenchFigure StepFigure(const char *szName, const char *szRun, const char *szWhat) {
  return tBenchFigure{szName, szRun, nullptr, kBenchRealTimeNs, nullptr, nullptr, 1.0, "ns", false, false, szWhat};
}

tBenchFigure AllocFigure(const char *szName, const char *szRun) {
  return tBenchFigure{szName,
                      szRun,
                      nullptr,
                      kBenchCounter,
                      kszAllocCounter,
                      nullptr,
                      1.0,
                      "allocs/frame",
                      false,
                      false,
                      "operator new calls per library + bare round trip (expected 0)"};
}

bool SetUp(void) {
  if (!BenchUseCameras(kulCameras, kaulWidth, kaulHeight)) return false;
  BenchFramesAtOnce();
  if (!BenchSetUpGenie(&s_tGenie)) return false;
  for (uint32_t i = 0; i < kulCameras; ++i) {
    const int32_t iWidth = static_cast<int32_t>(kaulWidth[i]);
    const int32_t iHeight = static_cast<int32_t>(kaulHeight[i]);
    BenchHostInit(&s_atHosts[i], static_cast<int16_t>(i), iWidth, iHeight, iWidth);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (!SetUp()) {
    fprintf(stderr, "set-up on the simulated cameras failed\n");
    return 1;
  }
  benchmark::RegisterBenchmark("roundtrip/1x1", RoundTripsInTurns, &s_atHosts[0])->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip/1920x1200", RoundTripsInTurns, &s_atHosts[1])->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip_step/wait_before_start", StepWaitBeforeStart)->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip_step/program_unchanged", StepProgramUnchanged)->UseRealTime();
  benchmark::RegisterBenchmark("roundtrip_step/done_event", StepDoneEvent)->UseRealTime();
  const tBenchFigure atFigures[] = {
      TimeFigure("roundtrip_1x1", "roundtrip/1x1", kszBaselineCounter,
                  "ztGenieAcquire with wait vs two-event round trip"),
      TimeFigure("roundtrip_1920x1200", "roundtrip/1920x1200", kszBaselineCounter,
                  "ztGenieAcquire with wait vs two-event round trip + memcpy"),
      TimeFigure("roundtrip_1x1_vs_camera_library", "roundtrip/1x1", kszCameraLibraryCounter,
                  "ztGenieAcquire with wait vs one frame through the camera library directly"),
      TimeFigure("roundtrip_1920x1200_vs_camera_library", "roundtrip/1920x1200", kszCameraLibraryCounter,
                  "ztGenieAcquire with wait vs one frame through the camera library directly"),
      StepFigure("roundtrip_step_wait_before_start", "roundtrip_step/wait_before_start",
                  "CorXferWait of the ended transfer before each start"),
      StepFigure("roundtrip_step_program_unchanged", "roundtrip_step/program_unchanged",
                  "_ProgramCamera when no setting changed (no camera call)"),
      StepFigure("roundtrip_step_done_event", "roundtrip_step/done_event",
                  "done event: ResetEvent + SetEvent + WaitForSingleObject, no waiter"),
      AllocFigure("roundtrip_heap_allocations_1x1", "roundtrip/1x1"),
      AllocFigure("roundtrip_heap_allocations_1920x1200", "roundtrip/1920x1200"),
  };
  const int iExit = BenchMain(argc, argv, atFigures, sizeof(atFigures) / sizeof(atFigures[0]));
  ztGenieTearDown(&s_tGenie);
  CorSimReset();
  return iExit;
}
