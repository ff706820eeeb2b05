/* The eight-camera Aravis benchmark: eight simulated GigE Vision cameras,
 * each on a link of its own shaped to 1 Gbit/s (scripts/aravis-netns.sh
 * --link-rate), each sending 1600x1080 Mono8 at 60 Hz, which fills about
 * 86 % of its link (1267 packets of 1414 bytes on the wire a frame).
 *
 * Two access patterns, each through Fennick and through Aravis's own API:
 *
 *   - free-running: camera 0 live, cameras 1..7 each from a host thread of
 *     its own in a loop of ztGenieAcquire with waiting, as a record allows;
 *     Aravis's side streams all eight continuously (eight streams with the
 *     same pool of buffers, each with a thread that takes every complete
 *     frame, copies it into a host image and gives the buffer back).  That
 *     side is also the ceiling of the triggered pattern.
 *   - triggered, the pattern of a host with many cameras: camera 0 live,
 *     cameras 1..7 each taking software-triggered single frames as fast as
 *     they come, from a host thread of its own: through Fennick
 *     ztGenieAcquire without waiting, ztGenieTriggerAsyncAcquire and
 *     ztGenieWaitAcquire in a loop; through Aravis the same per camera
 *     (trigger mode with a software source, one buffer in the stream, the
 *     acquisition started once: give the buffer, fire, take the frame and
 *     copy it), with camera 0 streaming.
 *
 * Reported per run: the lowest and the mean frame rate of the cameras
 * (frames that reached host memory whole), incomplete frames and resent
 * packets over all cameras, and the process's CPU time per frame (Aravis's
 * receiving threads included, the cameras' processes not).  With
 * FENNICK_ARAVIS_LOST_RATIO set one camera's link loses that share of its
 * packets: the lossy camera's rate is reported apart from the others'.
 */
#include <arv.h>
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "aravis_bench_common.h"
#include "bench_report.h"
#include "corarv.h"
#include "fennick.h"
#include "netns_guard.h"

namespace {

constexpr size_t kulCameras = GENIE_MAX_CAMS;
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 1080;
constexpr int32_t kRateHz = 60;        // Fennick's highest frame rate
constexpr double kExposureMs = 10.0;   // short enough for that rate
constexpr double kExposureUs = kExposureMs * 1000.0;
constexpr double kTimeoutS = 2.0;
constexpr auto kWarmUp = std::chrono::milliseconds(1000);
constexpr auto kMeasured = std::chrono::milliseconds(4000);
constexpr guint64 kullPopTimeoutUs = 100000;
constexpr uint32_t kulPoolBuffers = 4;  // the backend's pool
constexpr double kdUsPerSecond = 1e6;
constexpr int32_t kbStart = 1;
constexpr int32_t kbStop = 0;
constexpr int32_t kbWait = 1;
constexpr size_t kulLiveCamera = 0;
constexpr tArvBenchCameraSetup ktSetup = {kWidth, kHeight, kRateHz, kExposureUs};
constexpr char kszResentInfo[] = "n_resent_packets";
constexpr char kszSerialPrefix[] = "FNK";  // the namespace script's serial numbers: FNK<k>
constexpr int kiDecimal = 10;

constexpr char kszFpsMin[] = "fps_min";
constexpr char kszFpsMean[] = "fps_mean";
constexpr char kszFpsLossy[] = "fps_lossy_camera";
constexpr char kszIncomplete[] = "incomplete_frames";
constexpr char kszResent[] = "resent_packets";
constexpr char kszCpuPerFrame[] = "cpu_us_per_frame";

constexpr char kszTriggerSelector[] = "TriggerSelector";
constexpr char kszFrameStart[] = "FrameStart";
constexpr char kszTriggerMode[] = "TriggerMode";
constexpr char kszOn[] = "On";
constexpr char kszTriggerSource[] = "TriggerSource";
constexpr char kszSoftware[] = "Software";
constexpr char kszTriggerSoftware[] = "TriggerSoftware";
constexpr guint64 kullTriggeredPopTimeoutUs = static_cast<guint64>(kTimeoutS * kdUsPerSecond);
constexpr uint32_t kulTriggeredBuffers = 1;

/* How cameras 1..7 take their frames. */
enum ePattern : int32_t { kFreeRunning, kTriggered };

/* What one camera counted, at one moment. */
struct tCameraCounts {
  uint64_t ullFrames = 0;
  uint64_t ullIncomplete = 0;
  uint64_t ullResent = 0;
};

/* The camera (1-based, as the namespace script numbers them) whose link
 * loses packets, 0 for none. */
size_t LossyCamera() {
  if (ArvNetnsEnvInt(FENNICK_ARAVIS_ENV_LOST, 0) == 0) return 0;
  return static_cast<size_t>(ArvNetnsEnvInt(FENNICK_ARAVIS_ENV_LOSSY_CAMERA, 0));
}

/* The camera number in a device id "...FNK<k>", 0 when it has none. */
size_t CameraNumber(const std::string &sDeviceId) {
  const size_t ulAt = sDeviceId.rfind(kszSerialPrefix);
  if (ulAt == std::string::npos) return 0;
  return static_cast<size_t>(strtoul(sDeviceId.c_str() + ulAt + strlen(kszSerialPrefix), nullptr, kiDecimal));
}

/* Sets the run's counters from the counts of every camera at the start and
 * the end of the measured time; asDeviceIds names the cameras. */
void Report(benchmark::State &tState, const std::vector<std::string> &asDeviceIds,
             const std::vector<tCameraCounts> &atBefore, const std::vector<tCameraCounts> &atAfter,
             const tCpuClock &tBefore, const tCpuClock &tAfter) {
  const double dSeconds = ArvBenchWallSeconds(tBefore, tAfter);
  const size_t ulLossy = LossyCamera();
  double dMin = -1.0, dSum = 0.0, dLossy = 0.0;
  uint64_t ullFrames = 0, ullIncomplete = 0, ullResent = 0;
  size_t ulCounted = 0;
  for (size_t c = 0; c < asDeviceIds.size(); ++c) {
    const uint64_t ullCameraFrames = atAfter[c].ullFrames - atBefore[c].ullFrames;
    const double dFps = static_cast<double>(ullCameraFrames) / dSeconds;
    ullFrames += ullCameraFrames;
    ullIncomplete += atAfter[c].ullIncomplete - atBefore[c].ullIncomplete;
    ullResent += atAfter[c].ullResent - atBefore[c].ullResent;
    printf("  %s: %.2f frames/s, %llu incomplete\n", asDeviceIds[c].c_str(), dFps,
           static_cast<unsigned long long>(atAfter[c].ullIncomplete - atBefore[c].ullIncomplete));
    if (ulLossy != 0 && CameraNumber(asDeviceIds[c]) == ulLossy) {
      dLossy = dFps;
      continue;
    }
    dMin = dMin < 0.0 ? dFps : std::min(dMin, dFps);
    dSum += dFps;
    ++ulCounted;
  }
  tState.counters[kszFpsMin] = dMin;
  tState.counters[kszFpsMean] = ulCounted != 0 ? dSum / static_cast<double>(ulCounted) : 0.0;
  if (ulLossy != 0) tState.counters[kszFpsLossy] = dLossy;
  tState.counters[kszIncomplete] = static_cast<double>(ullIncomplete);
  tState.counters[kszResent] = static_cast<double>(ullResent);
  tState.counters[kszCpuPerFrame] =
      ullFrames != 0 ? ArvBenchCpuSeconds(tBefore, tAfter) * kdUsPerSecond / static_cast<double>(ullFrames) : 0.0;
  if (ullFrames == 0) tState.SkipWithError("no frame arrived");
}

/* Both runs start from the same cameras. */
bool ConfigureAll(benchmark::State &tState, std::vector<std::string> *pasDeviceIds) {
  if (!ArvBenchFindCameras(tState, kulCameras, pasDeviceIds)) return false;
  for (const std::string &sDeviceId : *pasDeviceIds) {
    ArvCamera *ptCamera = ArvBenchOpenConfigured(tState, sDeviceId, ktSetup);
    if (ptCamera == nullptr) return false;
    g_object_unref(ptCamera);
  }
  return true;
}

void CountFennick(const tGenie &tRecord, std::vector<tCameraCounts> *patCounts) {
  patCounts->assign(kulCameras, tCameraCounts{});
  for (size_t s = 0; s < kulCameras; ++s) {
    CorArvXferCounts tXfer{};
    CorArvStreamStatistics tStream{};
    CorArvGetXferCounts(tRecord.atCamDev[s].hXfer, &tXfer);
    CorArvGetStreamStatistics(tRecord.atCamDev[s].hXfer, &tStream);
    (*patCounts)[s] = {tXfer.ullDelivered, tXfer.ullIncomplete, tStream.ullResentPackets};
  }
}

/* The id of each slot's camera: its server's name. */
std::vector<std::string> SlotIds(const tGenie &tRecord) {
  std::vector<std::string> asIds(kulCameras);
  uint32_t ulServers = 0;
  CorManGetServerCount(&ulServers);
  for (uint32_t i = 1; i < ulServers; ++i) {
    char szName[COR_SERVER_NAME_SIZE] = {};
    CORHANDLE hServer = 0;
    if (CorManGetServerByIndex(static_cast<int32_t>(i), szName, &hServer) != 0) continue;
    for (size_t s = 0; s < kulCameras; ++s) {
      if (tRecord.ahServer[s] == hServer) asIds[s] = szName;
    }
  }
  return asIds;
}

/* Camera s's host thread through Fennick, until bStop. */
void DriveThroughFennick(tHostCamera *ptHost, int32_t lUserVal, ePattern eUse, const std::atomic<bool> *pbStop,
                          tGenie *ptRecord) {
  while (!pbStop->load()) {
    int32_t iFrameStatus = 0;
    if (eUse == kFreeRunning) {
      ztGenieAcquire(&ptHost->tObj, kbWait, lUserVal, &iFrameStatus, ptRecord);
      continue;
    }
    ztGenieAcquire(&ptHost->tObj, 0, lUserVal, &iFrameStatus, ptRecord);
    ztGenieTriggerAsyncAcquire(&ptHost->tObj, ptRecord, &iFrameStatus);
    ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iFrameStatus, ptRecord);
  }
}

void FennickAll(benchmark::State &tState, ePattern eUse) {
  std::vector<std::string> asDeviceIds;
  if (!ConfigureAll(tState, &asDeviceIds)) return;
  static tGenie s_tRecord;
  s_tRecord = tGenie{};
  int32_t iWidth = 0, iHeight = 0;
  if (ztGenieSetup(0, &iWidth, &iHeight, &s_tRecord) != 0 || s_tRecord.iNumCams != static_cast<int32_t>(kulCameras)) {
    tState.SkipWithError("ztGenieSetup did not open eight cameras");
    return;
  }
  const std::vector<std::string> asSlotIds = SlotIds(s_tRecord);
  std::vector<std::unique_ptr<tHostCamera>> aptHosts;
  for (size_t s = 0; s < kulCameras; ++s) {
    aptHosts.push_back(std::make_unique<tHostCamera>());
    const tCamInfo &tInfo = s_tRecord.atCamInfo[s];
    ArvBenchMakeHost(aptHosts.back().get(), static_cast<int16_t>(s), tInfo.iWidth, tInfo.iHeight, kExposureMs,
                      kTimeoutS, kRateHz);
    if (eUse == kTriggered && s != kulLiveCamera) aptHosts.back()->tSettings.bTrigger = 1;
  }

  for (auto _ : tState) {
    int32_t iStatus = 0;
    if (ztGenieLiveAcquire(&aptHosts[kulLiveCamera]->tObj, kbStart, 0, &iStatus, &s_tRecord) != 0) {
      tState.SkipWithError("ztGenieLiveAcquire start failed");
      break;
    }
    std::atomic<bool> bStop{false};
    std::vector<std::thread> athDrivers;
    for (size_t s = kulLiveCamera + 1; s < kulCameras; ++s) {
      athDrivers.emplace_back(DriveThroughFennick, aptHosts[s].get(), static_cast<int32_t>(s), eUse, &bStop,
                              &s_tRecord);
    }
    std::this_thread::sleep_for(kWarmUp);
    std::vector<tCameraCounts> atBefore, atAfter;
    CountFennick(s_tRecord, &atBefore);
    const tCpuClock tBefore = ArvBenchNow();
    std::this_thread::sleep_for(kMeasured);
    CountFennick(s_tRecord, &atAfter);
    const tCpuClock tAfter = ArvBenchNow();
    bStop.store(true);
    for (std::thread &thDriver : athDrivers) thDriver.join();
    ztGenieLiveAcquire(&aptHosts[kulLiveCamera]->tObj, kbStop, 0, &iStatus, &s_tRecord);
    Report(tState, asSlotIds, atBefore, atAfter, tBefore, tAfter);
  }
  ztGenieTearDown(&s_tRecord);
}

/* One camera of the baseline: its stream, and the thread that takes its
 * frames. */
struct tDirectCamera {
  ArvCamera *ptCamera = nullptr;
  ArvStream *ptStream = nullptr;
  std::vector<uint8_t> abImage;
  std::atomic<uint64_t> ullFrames{0};
  std::atomic<uint64_t> ullIncomplete{0};
  std::thread thTaker;
};

/* Copies a complete frame into the host image, or counts it incomplete;
 * the buffer goes back to the stream either way. */
void TakeBuffer(tDirectCamera *ptCam, ArvBuffer *ptBuffer) {
  if (arv_buffer_get_status(ptBuffer) == ARV_BUFFER_STATUS_SUCCESS) {
    size_t ulBytes = 0;
    const void *pData = arv_buffer_get_image_data(ptBuffer, &ulBytes);
    memcpy(ptCam->abImage.data(), pData, std::min(ulBytes, ptCam->abImage.size()));
    ++ptCam->ullFrames;
  } else {
    ++ptCam->ullIncomplete;
  }
  arv_stream_push_buffer(ptCam->ptStream, ptBuffer);
}

void TakeFrames(tDirectCamera *ptCam, const std::atomic<bool> *pbStop) {
  while (!pbStop->load()) {
    ArvBuffer *ptBuffer = arv_stream_timeout_pop_buffer(ptCam->ptStream, kullPopTimeoutUs);
    if (ptBuffer != nullptr) TakeBuffer(ptCam, ptBuffer);
  }
}

/* A triggered camera's loop: its one buffer is in the stream; fire, take
 * the frame (or give up after the timeout Fennick's waits have), again. */
void TriggerFrames(tDirectCamera *ptCam, const std::atomic<bool> *pbStop) {
  ArvDevice *ptDevice = arv_camera_get_device(ptCam->ptCamera);
  while (!pbStop->load()) {
    arv_device_execute_command(ptDevice, kszTriggerSoftware, nullptr);
    ArvBuffer *ptBuffer = arv_stream_timeout_pop_buffer(ptCam->ptStream, kullTriggeredPopTimeoutUs);
    if (ptBuffer != nullptr) TakeBuffer(ptCam, ptBuffer);
  }
}

/* Puts a camera in software-triggered frame start. */
bool SetSoftwareTrigger(benchmark::State &tState, ArvCamera *ptCamera) {
  GError *ptError = nullptr;
  arv_camera_set_string(ptCamera, kszTriggerSelector, kszFrameStart, &ptError);
  if (ptError == nullptr) arv_camera_set_string(ptCamera, kszTriggerMode, kszOn, &ptError);
  if (ptError == nullptr) arv_camera_set_string(ptCamera, kszTriggerSource, kszSoftware, &ptError);
  if (ptError == nullptr) return true;
  tState.SkipWithError(ptError->message);
  g_clear_error(&ptError);
  return false;
}

void CountDirect(const std::vector<std::unique_ptr<tDirectCamera>> &aptCams, std::vector<tCameraCounts> *patCounts) {
  patCounts->clear();
  for (const auto &ptCam : aptCams) {
    guint64 ullResent = 0;
    if (ARV_IS_GV_STREAM(ptCam->ptStream)) ullResent = arv_stream_get_info_uint64_by_name(ptCam->ptStream, kszResentInfo);
    patCounts->push_back({ptCam->ullFrames.load(), ptCam->ullIncomplete.load(), ullResent});
  }
}

void AravisDirect(benchmark::State &tState, ePattern eUse) {
  std::vector<std::string> asDeviceIds;
  if (!ConfigureAll(tState, &asDeviceIds)) return;
  std::vector<std::unique_ptr<tDirectCamera>> aptCams;
  bool bReady = true;
  for (const std::string &sDeviceId : asDeviceIds) {
    const bool bTriggered = eUse == kTriggered && aptCams.size() != kulLiveCamera;
    auto ptCam = std::make_unique<tDirectCamera>();
    ptCam->ptCamera = ArvBenchOpenConfigured(tState, sDeviceId, ktSetup);
    if (ptCam->ptCamera == nullptr || (bTriggered && !SetSoftwareTrigger(tState, ptCam->ptCamera))) {
      bReady = false;
      aptCams.push_back(std::move(ptCam));
      break;
    }
    GError *ptError = nullptr;
    const guint uiPayload = arv_camera_get_payload(ptCam->ptCamera, &ptError);
    if (ptError == nullptr) ptCam->ptStream = arv_camera_create_stream(ptCam->ptCamera, nullptr, nullptr, &ptError);
    if (ptCam->ptStream == nullptr) {
      tState.SkipWithError(ptError != nullptr ? ptError->message : "cannot open the stream");
      g_clear_error(&ptError);
      bReady = false;
      aptCams.push_back(std::move(ptCam));
      break;
    }
    for (uint32_t i = 0; i < (bTriggered ? kulTriggeredBuffers : kulPoolBuffers); ++i) {
      arv_stream_push_buffer(ptCam->ptStream, arv_buffer_new_allocate(uiPayload));
    }
    ptCam->abImage.assign(uiPayload, 0);
    aptCams.push_back(std::move(ptCam));
  }

  for (auto _ : tState) {
    if (!bReady) break;
    std::atomic<bool> bStop{false};
    for (size_t c = 0; c < aptCams.size(); ++c) {
      tDirectCamera *ptCam = aptCams[c].get();
      arv_camera_start_acquisition(ptCam->ptCamera, nullptr);
      const bool bTriggered = eUse == kTriggered && c != kulLiveCamera;
      ptCam->thTaker = std::thread(bTriggered ? TriggerFrames : TakeFrames, ptCam, &bStop);
    }
    std::this_thread::sleep_for(kWarmUp);
    std::vector<tCameraCounts> atBefore, atAfter;
    CountDirect(aptCams, &atBefore);
    const tCpuClock tBefore = ArvBenchNow();
    std::this_thread::sleep_for(kMeasured);
    CountDirect(aptCams, &atAfter);
    const tCpuClock tAfter = ArvBenchNow();
    bStop.store(true);
    for (auto &ptCam : aptCams) {
      ptCam->thTaker.join();
      arv_camera_stop_acquisition(ptCam->ptCamera, nullptr);
    }
    Report(tState, asDeviceIds, atBefore, atAfter, tBefore, tAfter);
  }
  for (auto &ptCam : aptCams) {
    if (ptCam->ptStream != nullptr) g_object_unref(ptCam->ptStream);
    if (ptCam->ptCamera != nullptr) g_object_unref(ptCam->ptCamera);
  }
}

constexpr char kszFennickRun[] = "aravis8/fennick";
constexpr char kszDirectRun[] = "aravis8/aravis_direct";
constexpr char kszFennickTrigRun[] = "aravis8_trig/fennick";
constexpr char kszDirectTrigRun[] = "aravis8_trig/aravis_direct";

// Clean links: the figures of bench/results.json.
constexpr tBenchFigure katFigures[] = {
    {"aravis8_fps_min", kszFennickRun, kszDirectRun, kBenchCounter, kszFpsMin, nullptr, 1.0, "frames/s", true, true,
     "lowest camera frame rate, 8 cameras 1600x1080 at 60 Hz on 1 Gbit/s links: Fennick vs Aravis's own API"},
    {"aravis8_fps_mean", kszFennickRun, kszDirectRun, kBenchCounter, kszFpsMean, nullptr, 1.0, "frames/s", true,
     false, "mean camera frame rate, the same"},
    {"aravis8_incomplete", kszFennickRun, kszDirectRun, kBenchCounter, kszIncomplete, nullptr, 1.0, "frames", false,
     true, "incomplete frames in 4 s over all cameras: Fennick vs Aravis's own API"},
    {"aravis8_resent_packets", kszFennickRun, kszDirectRun, kBenchCounter, kszResent, nullptr, 1.0, "packets", false,
     false, "packets resent in 4 s over all cameras"},
    {"aravis8_cpu_per_frame", kszFennickRun, kszDirectRun, kBenchCounter, kszCpuPerFrame, nullptr, 1.0,
     "us CPU/frame", false, true, "process CPU time per frame, 8 cameras: Fennick vs Aravis's own API"},
    {"aravis8_trig_fps_min", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszFpsMin, nullptr, 1.0, "frames/s",
     true, true, "lowest camera frame rate, 1 live + 7 software-triggered: Fennick vs Aravis's own API, same pattern"},
    {"aravis8_trig_fps_mean", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszFpsMean, nullptr, 1.0,
     "frames/s", true, false, "mean camera frame rate, the same"},
    {"aravis8_trig_fps_min_vs_streaming", kszFennickTrigRun, kszDirectRun, kBenchCounter, kszFpsMin, nullptr, 1.0,
     "frames/s", true, false, "lowest camera frame rate, triggered through Fennick vs all eight streaming (ceiling)"},
    {"aravis8_trig_incomplete", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszIncomplete, nullptr, 1.0,
     "frames", false, true, "incomplete frames in 4 s over all cameras, triggered pattern: Fennick vs Aravis"},
    {"aravis8_trig_cpu_per_frame", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszCpuPerFrame, nullptr, 1.0,
     "us CPU/frame", false, true, "process CPU time per frame, triggered pattern: Fennick vs Aravis, same pattern"},
};

// One link losing packets: table rows only.
constexpr tBenchFigure katLossyFigures[] = {
    {"aravis8_lossy_fps_min_others", kszFennickRun, kszDirectRun, kBenchCounter, kszFpsMin, nullptr, 1.0, "frames/s",
     true, false, "lowest frame rate of the 7 cameras on clean links, one link losing packets"},
    {"aravis8_lossy_fps_lossy_camera", kszFennickRun, kszDirectRun, kBenchCounter, kszFpsLossy, nullptr, 1.0,
     "frames/s", true, false, "frame rate of the camera on the lossy link"},
    {"aravis8_lossy_incomplete", kszFennickRun, kszDirectRun, kBenchCounter, kszIncomplete, nullptr, 1.0, "frames",
     false, false, "incomplete frames in 4 s over all cameras, one link losing packets"},
    {"aravis8_lossy_resent_packets", kszFennickRun, kszDirectRun, kBenchCounter, kszResent, nullptr, 1.0, "packets",
     false, false, "packets resent in 4 s, one link losing packets"},
    {"aravis8_lossy_free_running_cpu_per_frame", kszFennickRun, kszDirectRun, kBenchCounter, kszCpuPerFrame,
     nullptr, 1.0, "us CPU/frame", false, false,
     "process CPU time per frame, one link losing packets, free-running pattern (Aravis streaming)"},
    {"aravis8_lossy_trig_fps_min_others", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszFpsMin, nullptr, 1.0,
     "frames/s", true, false, "lowest frame rate of the 7 cameras on clean links, triggered pattern, one link lossy"},
    {"aravis8_lossy_trig_incomplete", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszIncomplete, nullptr,
     1.0, "frames", false, false, "incomplete frames in 4 s, triggered pattern, one link losing packets"},
    {"aravis8_lossy_cpu_per_frame", kszFennickTrigRun, kszDirectTrigRun, kBenchCounter, kszCpuPerFrame, nullptr, 1.0,
     "us CPU/frame", false, true, "process CPU time per frame, one link losing packets: Fennick vs Aravis, same pattern"},
};

}  // namespace

int main(int argc, char **argv) {
  printf("camera library: %s\n", ArvBenchCameraLibrary().c_str());
  const struct {
    const char *szRun;
    void (*pfnRun)(benchmark::State &, ePattern);
    ePattern eUse;
  } atRuns[] = {{kszFennickRun, FennickAll, kFreeRunning},
                {kszDirectRun, AravisDirect, kFreeRunning},
                {kszFennickTrigRun, FennickAll, kTriggered},
                {kszDirectTrigRun, AravisDirect, kTriggered}};
  for (const auto &tRun : atRuns) {
    benchmark::RegisterBenchmark(tRun.szRun, tRun.pfnRun, tRun.eUse)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  if (LossyCamera() != 0) {
    return BenchMain(argc, argv, katLossyFigures, sizeof(katLossyFigures) / sizeof(katLossyFigures[0]));
  }
  return BenchMain(argc, argv, katFigures, sizeof(katFigures) / sizeof(katFigures[0]));
}
