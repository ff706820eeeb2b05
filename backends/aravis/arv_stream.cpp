/* Streams and their settings.  Most of what decides whether frames arrive
 * whole when several cameras share a link is set here, from the
 * environment (arv_settings.h):
 *
 * - the socket buffer: Aravis leaves the kernel's default (a few hundred
 *   kilobytes) unless told; here it is one frame's payload by default, so
 *   a frame's packets fit while the receiving thread is busy, as far as
 *   net.core.rmem_max lets it;
 * - the packet time-out and frame retention: how long Aravis waits for a
 *   packet it asked again for, and for an unfinished frame;
 * - packet resend;
 * - the packet size: negotiated with the camera when the stream is first
 *   made (up to what the link carries, so jumbo frames where its MTU
 *   allows), or fixed;
 * - the inter-packet delay, per camera, which spreads a camera's packets so
 *   that cameras sharing a link interleave instead of overflowing the
 *   switch. */
#include "arv_stream.h"

#include <stdio.h>

#include "arv_settings.h"
#include "arv_status.h"
#include "arv_trace.h"
#include "arv_xfer.h"

namespace {

// Buffers Aravis fills while the delivery thread hands on the last frame: a
// few are enough for a camera that sends faster than a host takes.  Once a
// frame has come, one of them is the frame buffer's contents, which leaves
// three for receiving; with 1280x1024 frames at 60 Hz Aravis never ran
// short of one.
constexpr uint32_t kulPoolBuffers = 4;

constexpr char kszPropSocketBuffer[] = "socket-buffer";
constexpr char kszPropSocketBufferSize[] = "socket-buffer-size";
constexpr char kszPropPacketTimeout[] = "packet-timeout";
constexpr char kszPropFrameRetention[] = "frame-retention";
constexpr char kszPropPacketResend[] = "packet-resend";
constexpr char kszInfoResent[] = "n_resent_packets";
constexpr char kszInfoMissing[] = "n_missing_packets";
constexpr int64_t kllNoPacketDelay = -1;

/* The camera's part: packet size and inter-packet delay.  A value the
 * camera does not take leaves the camera's own, with a notice. */
void SetUpCamera(tArvCamera &tCamera, const tArvStreamSettings &tSettings) {
  if (!arv_camera_is_gv_device(tCamera.ptCamera)) return;
  ArvGvDevice *ptGvDevice = ARV_GV_DEVICE(tCamera.ptDevice);
  GError *ptError = nullptr;
  if (tSettings.bPacketSizeAuto) {
    // Searched once per connection, when its first stream is made.
    arv_gv_device_set_packet_size_adjustment(ptGvDevice, ARV_GV_PACKET_SIZE_ADJUSTMENT_ONCE);
  } else {
    arv_gv_device_set_packet_size_adjustment(ptGvDevice, ARV_GV_PACKET_SIZE_ADJUSTMENT_NEVER);
    ArvTrace("%s: write GevSCPSPacketSize = %u", tCamera.sDeviceId.c_str(), tSettings.ulPacketSize);
    arv_gv_device_set_packet_size(ptGvDevice, static_cast<gint>(tSettings.ulPacketSize), &ptError);
    if (ptError != nullptr) {
      ArvNotice("%s does not take %s=%u: %s; it keeps its own packet size", tCamera.sDeviceId.c_str(),
                 FENNICK_ARAVIS_ENV_PACKET_SIZE, tSettings.ulPacketSize, ptError->message);
      g_clear_error(&ptError);
    }
  }
  if (tSettings.bPacketDelaySet) {
    ArvTrace("%s: write inter-packet delay = %lld ns", tCamera.sDeviceId.c_str(),
              static_cast<long long>(tSettings.llPacketDelayNs));
    arv_camera_gv_set_packet_delay(tCamera.ptCamera, tSettings.llPacketDelayNs, &ptError);
    if (ptError != nullptr) {
      ArvNotice("%s does not take %s=%lld: %s; it keeps its own inter-packet delay", tCamera.sDeviceId.c_str(),
                 FENNICK_ARAVIS_ENV_PACKET_DELAY, static_cast<long long>(tSettings.llPacketDelayNs),
                 ptError->message);
      g_clear_error(&ptError);
    }
  }
}

void SetUpStream(ArvStream *ptStream, const tArvStreamSettings &tSettings) {
  if (!ARV_IS_GV_STREAM(ptStream)) return;
  // Automatic with size 0 is one frame's payload.
  g_object_set(ptStream, kszPropSocketBuffer,
               tSettings.bSocketBufferAuto ? ARV_GV_STREAM_SOCKET_BUFFER_AUTO : ARV_GV_STREAM_SOCKET_BUFFER_FIXED,
               kszPropSocketBufferSize, tSettings.bSocketBufferAuto ? 0 : static_cast<gint>(tSettings.ulSocketBufferBytes),
               kszPropPacketTimeout, static_cast<guint>(tSettings.ulPacketTimeoutUs), kszPropFrameRetention,
               static_cast<guint>(tSettings.ulFrameRetentionUs), kszPropPacketResend,
               tSettings.bPacketResend ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
               nullptr);
}

void TraceSettings(tArvCamera &tCamera, ArvStream *ptStream, guint uiPayload) {
  if (!ArvTraceOn()) return;
  CorArvStreamSettings tNow{};
  ArvReadStreamSettings(tCamera, ptStream, &tNow);
  char szSocket[64];
  if (tNow.bSocketBufferAuto) {
    snprintf(szSocket, sizeof(szSocket), "auto (one frame, %u bytes)", uiPayload);
  } else {
    snprintf(szSocket, sizeof(szSocket), "%d bytes", tNow.lSocketBufferBytes);
  }
  char szDelay[32];
  if (tNow.llPacketDelayNs == kllNoPacketDelay) {
    snprintf(szDelay, sizeof(szDelay), "none (no GevSCPD)");
  } else {
    snprintf(szDelay, sizeof(szDelay), "%lld ns", static_cast<long long>(tNow.llPacketDelayNs));
  }
  ArvTrace("stream %s: payload %u bytes, socket buffer %s, packet timeout %u us, frame retention %u us, "
            "packet resend %s, packet size %u bytes, inter-packet delay %s",
            tCamera.sDeviceId.c_str(), uiPayload, szSocket, tNow.ulPacketTimeoutUs, tNow.ulFrameRetentionUs,
            tNow.bPacketResend ? "on" : "off", tNow.ulPacketSize, szDelay);
}

}  // namespace

CORSTATUS ArvOpenStream(tArvCamera &tCamera, tArvXfer &tXfer, int32_t iPacketResend, ArvStream **pptStream) {
  tArvStreamSettings tSettings = ArvStreamSettingsFor(tCamera.sDeviceId);
  if (iPacketResend >= 0) tSettings.bPacketResend = iPacketResend != 0;
  SetUpCamera(tCamera, tSettings);
  GError *ptError = nullptr;
  ArvStream *ptStream = arv_camera_create_stream(tCamera.ptCamera, ArvStreamEvent, &tXfer, &ptError);
  if (ptStream == nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: opening the stream", tCamera.sDeviceId.c_str());
  }
  // Read after the stream is made: a negotiated packet size changes it.
  const guint uiPayload = arv_camera_get_payload(tCamera.ptCamera, &ptError);
  if (ptError != nullptr) {
    g_object_unref(ptStream);
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: reading the payload size", tCamera.sDeviceId.c_str());
  }
  SetUpStream(ptStream, tSettings);
  for (uint32_t i = 0; i < kulPoolBuffers; ++i) arv_stream_push_buffer(ptStream, arv_buffer_new_allocate(uiPayload));
  TraceSettings(tCamera, ptStream, uiPayload);
  *pptStream = ptStream;
  return 0;
}

void ArvReadStreamSettings(tArvCamera &tCamera, ArvStream *ptStream, CorArvStreamSettings *ptSettings) {
  *ptSettings = CorArvStreamSettings{};
  if (ptStream != nullptr && ARV_IS_GV_STREAM(ptStream)) {
    gint iSocketBuffer = 0, iSocketBufferSize = 0, iResend = 0;
    guint uiPacketTimeout = 0, uiFrameRetention = 0;
    g_object_get(ptStream, kszPropSocketBuffer, &iSocketBuffer, kszPropSocketBufferSize, &iSocketBufferSize,
                 kszPropPacketTimeout, &uiPacketTimeout, kszPropFrameRetention, &uiFrameRetention,
                 kszPropPacketResend, &iResend, nullptr);
    ptSettings->bSocketBufferAuto = iSocketBuffer == ARV_GV_STREAM_SOCKET_BUFFER_AUTO;
    ptSettings->lSocketBufferBytes = iSocketBufferSize;
    ptSettings->ulPacketTimeoutUs = uiPacketTimeout;
    ptSettings->ulFrameRetentionUs = uiFrameRetention;
    ptSettings->bPacketResend = iResend == ARV_GV_STREAM_PACKET_RESEND_ALWAYS;
  }
  ptSettings->llPacketDelayNs = kllNoPacketDelay;
  if (!arv_camera_is_gv_device(tCamera.ptCamera)) return;
  GError *ptError = nullptr;
  ptSettings->ulPacketSize = arv_camera_gv_get_packet_size(tCamera.ptCamera, &ptError);
  g_clear_error(&ptError);
  // A camera without GevSCPD has no inter-packet delay to read.
  if (arv_camera_is_feature_available(tCamera.ptCamera, "GevSCPD", nullptr)) {
    const gint64 llDelay = arv_camera_gv_get_packet_delay(tCamera.ptCamera, &ptError);
    if (ptError == nullptr) ptSettings->llPacketDelayNs = llDelay;
    g_clear_error(&ptError);
  }
}

void ArvReadStreamStatistics(ArvStream *ptStream, CorArvStreamStatistics *ptStatistics) {
  *ptStatistics = CorArvStreamStatistics{};
  if (ptStream == nullptr) return;
  guint64 ullCompleted = 0, ullFailures = 0, ullUnderruns = 0;
  arv_stream_get_statistics(ptStream, &ullCompleted, &ullFailures, &ullUnderruns);
  ptStatistics->ullCompleted = ullCompleted;
  ptStatistics->ullFailures = ullFailures;
  ptStatistics->ullUnderruns = ullUnderruns;
  if (ARV_IS_GV_STREAM(ptStream)) {
    ptStatistics->ullResentPackets = arv_stream_get_info_uint64_by_name(ptStream, kszInfoResent);
    ptStatistics->ullMissingPackets = arv_stream_get_info_uint64_by_name(ptStream, kszInfoMissing);
  }
}

void ArvTraceStreamEnd(const tArvXfer &tXfer, ArvStream *ptStream) {
  if (!ArvTraceOn() || ptStream == nullptr) return;
  CorArvStreamStatistics tStats{};
  ArvReadStreamStatistics(ptStream, &tStats);
  ArvTrace("stream %s closed: Aravis completed %llu, failed %llu, underrun %llu frames, resent %llu and missing "
            "%llu packets; delivered %llu",
            tXfer.spCamera->sDeviceId.c_str(), static_cast<unsigned long long>(tStats.ullCompleted),
            static_cast<unsigned long long>(tStats.ullFailures), static_cast<unsigned long long>(tStats.ullUnderruns),
            static_cast<unsigned long long>(tStats.ullResentPackets),
            static_cast<unsigned long long>(tStats.ullMissingPackets),
            static_cast<unsigned long long>(tXfer.tCounts.ullDelivered));
}
