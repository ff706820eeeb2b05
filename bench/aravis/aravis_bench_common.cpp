/* The Aravis benchmarks' shared parts; see aravis_bench_common.h. */
#include "aravis_bench_common.h"

#include <link.h>
#include <string.h>
#include <time.h>

#include "netns_guard.h"

namespace {

// A run passes through these helpers in a fixed order: the namespace check and camera discovery,
// then opening and configuring one camera by its device id, then two clock samples whose
// differences give wall and CPU time. Discovery and opening report failure by skipping the
// benchmark state and returning false or null, so the caller must stop there. The device ids found
// are kept for later runs in the same process.
constexpr double kdNsPerSecond = 1e9;
constexpr size_t kulWhySize = 256;
constexpr char kszUsbInterface[] = "USB3Vision";
constexpr char kszCameraLibrary[] = "libCorAPI.so";
constexpr gint kiFakePacketSize = 1400;  // the simulated camera's own packet size

// The walk over loaded objects ends at the first nonzero return, so the first path containing the
// library name wins. pData must point to a std::string, which keeps its old text when nothing
// matches.
int FindCameraLibrary(struct dl_phdr_info *ptInfo, size_t ulSize, void *pData) {
  (void)ulSize;
  if (ptInfo->dlpi_name != nullptr && strstr(ptInfo->dlpi_name, kszCameraLibrary) != nullptr) {
    *static_cast<std::string *>(pData) = ptInfo->dlpi_name;
    return 1;
  }
  return 0;
}

}  // namespace

tCpuClock ArvBenchNow() {
  timespec tCpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &tCpu);
  // Whole seconds and nanoseconds are joined into one double: 2 s and 500000000 ns give 2.5.
  return {static_cast<double>(tCpu.tv_sec) + static_cast<double>(tCpu.tv_nsec) / kdNsPerSecond,
          std::chrono::steady_clock::now()};
}

double ArvBenchWallSeconds(const tCpuClock &tBefore, const tCpuClock &tAfter) {
  return std::chrono::duration<double>(tAfter.tWall - tBefore.tWall).count();
}

double ArvBenchCpuSeconds(const tCpuClock &tBefore, const tCpuClock &tAfter) {
  return tAfter.dCpuSeconds - tBefore.dCpuSeconds;
}

std::string ArvBenchCameraLibrary() {
  std::string sCameraLibrary = "(not found)";
  dl_iterate_phdr(FindCameraLibrary, &sCameraLibrary);
  return sCameraLibrary;
}

bool ArvBenchFindCameras(benchmark::State &tState, size_t ulWant, std::vector<std::string> *pasDeviceIds) {
  char szWhy[kulWhySize];
  if (ArvNetnsCheck(szWhy, sizeof(szWhy)) != kArvNetnsInside) {
    tState.SkipWithError(szWhy);
    return false;
  }
  // The cameras do not change while the program runs.
  static std::vector<std::string> s_asDeviceIds;
  // Only an empty list starts a search, so a search that found nothing is repeated on the next
  // call.
  if (s_asDeviceIds.empty()) {
    // Must come before the update, or USB cameras could enter the list and be counted.
    arv_disable_interface(kszUsbInterface);
    arv_update_device_list();
    for (unsigned int i = 0; i < arv_get_n_devices(); ++i) s_asDeviceIds.emplace_back(arv_get_device_id(i));
  }
  if (s_asDeviceIds.size() < ulWant) {
    tState.SkipWithError("fewer GigE Vision cameras than the benchmark needs");
    return false;
  }
  pasDeviceIds->assign(s_asDeviceIds.begin(), s_asDeviceIds.begin() + static_cast<std::ptrdiff_t>(ulWant));
  return true;
}

ArvCamera *ArvBenchOpenConfigured(benchmark::State &tState, const std::string &sDeviceId,
                                   const tArvBenchCameraSetup &tSetup) {
  GError *ptError = nullptr;
  ArvCamera *ptCamera = arv_camera_new(sDeviceId.c_str(), &ptError);
  if (ptCamera != nullptr) {
    arv_camera_set_string(ptCamera, "PixelFormat", "Mono8", &ptError);
    // GLib wants an unset error passed to each call, so the first failure ends the chain and its
    // message is the one reported.
    if (ptError == nullptr) arv_camera_set_integer(ptCamera, "Width", tSetup.iWidth, &ptError);
    if (ptError == nullptr) arv_camera_set_integer(ptCamera, "Height", tSetup.iHeight, &ptError);
    if (ptError == nullptr) arv_camera_set_float(ptCamera, "ExposureTimeAbs", tSetup.dExposureUs, &ptError);
    if (ptError == nullptr) arv_camera_set_float(ptCamera, "AcquisitionFrameRate", tSetup.dRateHz, &ptError);
    if (ptError == nullptr) arv_camera_set_integer(ptCamera, "GainRaw", 0, &ptError);
    if (ptError == nullptr) arv_camera_set_string(ptCamera, "TriggerMode", "Off", &ptError);
    // The stream settings runs change these on the camera, which keeps
    // them: each run starts from the camera's own.
    if (ptError == nullptr) arv_camera_gv_set_packet_size(ptCamera, kiFakePacketSize, &ptError);
    if (ptError == nullptr) arv_camera_gv_set_packet_delay(ptCamera, 0, &ptError);
  }
  if (ptError != nullptr || ptCamera == nullptr) {
    tState.SkipWithError(ptError != nullptr ? ptError->message : "cannot open the camera");
    // Cleared only after the skip has used the message, which this frees.
    g_clear_error(&ptError);
    if (ptCamera != nullptr) g_object_unref(ptCamera);
    return nullptr;
  }
  // The caller owns this reference and must release it.
  return ptCamera;
}

void ArvBenchMakeHost(tHostCamera *ptHost, int16_t nHostCam, int32_t iWidth, int32_t iHeight, double dExposureMs,
                       double dTimeoutS, int32_t iLiveMaxRateHz) {
  // The timeout goes before the exposure here, the reverse of the parameters; both are doubles, so
  // a swap would compile.
  HostCameraInit(ptHost, {nHostCam, dTimeoutS, dExposureMs, iLiveMaxRateHz});
  HostCameraSetBlankImage(ptHost, iWidth, iHeight, iWidth);
}
