/* The Aravis benchmark: one simulated GigE Vision camera streaming
 * continuously at 60 Hz, 1280x1024 Mono8, into host memory for a fixed time.
 *
 * The library's run is a host that starts Fennick's live acquisition and
 * lets frames land in its image: Aravis's stream thread receives them, the
 * backend's delivery thread makes each its frame buffer's contents (holding
 * the Aravis buffer, not copying it) and calls Fennick, which copies it into
 * the host image.  The baseline is Aravis's own API doing the least that
 * gets the same frames into host memory: a stream with the same pool of
 * buffers and a loop that takes each complete frame, copies it into the
 * host image and gives the buffer back.
 *
 * Reported: frames per second (both sides run at the camera's rate, so the
 * ratio shows frames lost on the way) and the process's CPU time per frame,
 * Aravis's receiving thread included.  The camera runs in a process of its
 * own and is not counted.
 */
#include <arv.h>
#include <benchmark/benchmark.h>
#include <string.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "aravis_bench_common.h"
#include "bench_report.h"
#include "corarv.h"
#include "fennick.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 1024;
constexpr int32_t kRateHz = 60;                 // Fennick's highest frame rate
constexpr double kExposureMs = 10.0;            // short enough for that rate
constexpr double kExposureUs = kExposureMs * 1000.0;
constexpr double kTimeoutS = 2.0;
constexpr auto kWarmUp = std::chrono::milliseconds(500);
constexpr auto kMeasured = std::chrono::milliseconds(3000);
constexpr guint64 kullPopTimeoutUs = 100000;
constexpr uint32_t kulPoolBuffers = 4;          // the backend's pool
constexpr double kdUsPerSecond = 1e6;

constexpr char kszFps[] = "fps";
constexpr char kszCpuPerFrame[] = "cpu_us_per_frame";
constexpr char kszIncomplete[] = "incomplete_frames";

/* Sets the run's counters from the frames counted between two clocks. */
void Report(benchmark::State &tState, const tCpuClock &tBefore, const tCpuClock &tAfter, uint64_t ullFrames,
             uint64_t ullIncomplete) {
  const double dSeconds = ArvBenchWallSeconds(tBefore, tAfter);
  const double dFrames = static_cast<double>(ullFrames);
  tState.counters[kszFps] = dFrames / dSeconds;
  tState.counters[kszCpuPerFrame] =
      ullFrames != 0 ? ArvBenchCpuSeconds(tBefore, tAfter) * kdUsPerSecond / dFrames : 0.0;
  tState.counters[kszIncomplete] = static_cast<double>(ullIncomplete);
  if (ullFrames == 0) tState.SkipWithError("no frame arrived");
}

constexpr tArvBenchCameraSetup ktSetup = {kWidth, kHeight, kRateHz, kExposureUs};

/* The one camera's device id, after the namespace check. */
bool FindCamera(benchmark::State &tState, std::string *psDeviceId) {
  std::vector<std::string> asDeviceIds;
  if (!ArvBenchFindCameras(tState, 1, &asDeviceIds)) return false;
  *psDeviceId = asDeviceIds[0];
  return true;
}

void FennickLive(benchmark::State &tState) {
  std::string sDeviceId;
  if (!FindCamera(tState, &sDeviceId)) return;
  ArvCamera *ptCamera = ArvBenchOpenConfigured(tState, sDeviceId, ktSetup);
  if (ptCamera == nullptr) return;
  // Fennick takes the camera's control channel itself.
  g_object_unref(ptCamera);

  static tGenie s_tGenie;
  s_tGenie = tGenie{};
  int32_t iWidth = 0, iHeight = 0;
  if (ztGenieSetup(0, &iWidth, &iHeight, &s_tGenie) != 0) {
    tState.SkipWithError("ztGenieSetup failed");
    return;
  }
  tHostCamera tHost;
  ArvBenchMakeHost(&tHost, 0, iWidth, iHeight, kExposureMs, kTimeoutS, kRateHz);
  tAcqObject &tObj = tHost.tObj;
  const CORHANDLE hXfer = s_tGenie.atCamDev[0].hXfer;

  int32_t iStatus = 0;
  for (auto _ : tState) {
    if (ztGenieLiveAcquire(&tObj, 1, 0, &iStatus, &s_tGenie) != 0) {
      tState.SkipWithError("ztGenieLiveAcquire start failed");
      break;
    }
    std::this_thread::sleep_for(kWarmUp);
    CorArvXferCounts tFirst{}, tLast{};
    CorArvGetXferCounts(hXfer, &tFirst);
    const tCpuClock tBefore = ArvBenchNow();
    std::this_thread::sleep_for(kMeasured);
    CorArvGetXferCounts(hXfer, &tLast);
    const tCpuClock tAfter = ArvBenchNow();
    ztGenieLiveAcquire(&tObj, 0, 0, &iStatus, &s_tGenie);
    Report(tState, tBefore, tAfter, tLast.ullDelivered - tFirst.ullDelivered,
            tLast.ullIncomplete - tFirst.ullIncomplete);
  }
  ztGenieTearDown(&s_tGenie);
}

void AravisDirect(benchmark::State &tState) {
  std::string sDeviceId;
  if (!FindCamera(tState, &sDeviceId)) return;
  ArvCamera *ptCamera = ArvBenchOpenConfigured(tState, sDeviceId, ktSetup);
  if (ptCamera == nullptr) return;
  GError *ptError = nullptr;
  const guint uiPayload = arv_camera_get_payload(ptCamera, &ptError);
  ArvStream *ptStream = ptError == nullptr ? arv_camera_create_stream(ptCamera, nullptr, nullptr, &ptError) : nullptr;
  if (ptStream == nullptr) {
    tState.SkipWithError(ptError != nullptr ? ptError->message : "cannot open the stream");
    g_clear_error(&ptError);
    g_object_unref(ptCamera);
    return;
  }
  for (uint32_t i = 0; i < kulPoolBuffers; ++i) arv_stream_push_buffer(ptStream, arv_buffer_new_allocate(uiPayload));
  std::vector<uint8_t> abImage(uiPayload);

  for (auto _ : tState) {
    arv_camera_start_acquisition(ptCamera, nullptr);
    uint64_t ullFrames = 0, ullIncomplete = 0;
    tCpuClock tBefore{};
    bool bMeasuring = false;
    const auto tStart = std::chrono::steady_clock::now();
    for (;;) {
      const auto tNow = std::chrono::steady_clock::now();
      if (!bMeasuring && tNow - tStart >= kWarmUp) {
        bMeasuring = true;
        ullFrames = ullIncomplete = 0;
        tBefore = ArvBenchNow();
      }
      if (tNow - tStart >= kWarmUp + kMeasured) break;
      ArvBuffer *ptBuffer = arv_stream_timeout_pop_buffer(ptStream, kullPopTimeoutUs);
      if (ptBuffer == nullptr) continue;
      if (arv_buffer_get_status(ptBuffer) == ARV_BUFFER_STATUS_SUCCESS) {
        size_t ulBytes = 0;
        const void *pData = arv_buffer_get_image_data(ptBuffer, &ulBytes);
        memcpy(abImage.data(), pData, ulBytes < abImage.size() ? ulBytes : abImage.size());
        ++ullFrames;
      } else {
        ++ullIncomplete;
      }
      arv_stream_push_buffer(ptStream, ptBuffer);
    }
    const tCpuClock tAfter = ArvBenchNow();
    arv_camera_stop_acquisition(ptCamera, nullptr);
    Report(tState, tBefore, tAfter, ullFrames, ullIncomplete);
  }
  g_object_unref(ptStream);
  g_object_unref(ptCamera);
}

constexpr tBenchFigure katFigures[] = {
    {"aravis_fps", "aravis/fennick_live", "aravis/aravis_direct", kBenchCounter, kszFps, nullptr, 1.0, "frames/s",
     true, true, "frames per second, 1280x1024 at 60 Hz: Fennick live on the Aravis backend vs Aravis's own API"},
    {"aravis_cpu_per_frame", "aravis/fennick_live", "aravis/aravis_direct", kBenchCounter, kszCpuPerFrame, nullptr,
     1.0, "us CPU/frame", false, true,
     "process CPU time per frame: Fennick live on the Aravis backend vs Aravis's own API"},
};
constexpr uint32_t kulFigures = sizeof(katFigures) / sizeof(katFigures[0]);

}  // namespace

int main(int argc, char **argv) {
  printf("camera library: %s\n", ArvBenchCameraLibrary().c_str());
  benchmark::RegisterBenchmark("aravis/fennick_live", FennickLive)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("aravis/aravis_direct", AravisDirect)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  return BenchMain(argc, argv, katFigures, kulFigures);
}
