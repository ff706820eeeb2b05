/* The backend's settings, read from the environment: a pixel format to
 * give every camera when it is opened, and the stream settings of every
 * transfer connected.  A value that is malformed or out of range gives a
 * notice naming the variable and the default used instead. */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_SETTINGS_H
#define FENNICK_BACKENDS_ARAVIS_ARV_SETTINGS_H

#include <stdint.h>

#include <string>

#define FENNICK_ARAVIS_ENV_PIXEL_FORMAT "FENNICK_ARAVIS_PIXEL_FORMAT"       /* e.g. Mono8 */
#define FENNICK_ARAVIS_ENV_SOCKET_BUFFER "FENNICK_ARAVIS_SOCKET_BUFFER"     /* auto, or bytes (k, M suffixes) */
#define FENNICK_ARAVIS_ENV_PACKET_TIMEOUT "FENNICK_ARAVIS_PACKET_TIMEOUT_US" /* µs before a resend is asked again */
#define FENNICK_ARAVIS_ENV_FRAME_RETENTION "FENNICK_ARAVIS_FRAME_RETENTION_US" /* µs an unfinished frame is kept */
#define FENNICK_ARAVIS_ENV_PACKET_RESEND "FENNICK_ARAVIS_PACKET_RESEND"     /* on or off */
#define FENNICK_ARAVIS_ENV_PACKET_SIZE "FENNICK_ARAVIS_PACKET_SIZE"         /* auto, or bytes */
#define FENNICK_ARAVIS_ENV_PACKET_DELAY "FENNICK_ARAVIS_PACKET_DELAY_NS"    /* ns, or camera=ns entries */

/* The defaults, chosen for several cameras sharing one link. */
constexpr uint32_t kulArvDefaultPacketTimeoutUs = 20000;
constexpr uint32_t kulArvDefaultFrameRetentionUs = 100000;

/* What a transfer's stream and its camera are given. */
struct tArvStreamSettings {
  bool bSocketBufferAuto = true;     /* one frame's payload, as far as net.core.rmem_max lets it */
  uint32_t ulSocketBufferBytes = 0;  /* the fixed size, when not automatic */
  uint32_t ulPacketTimeoutUs = kulArvDefaultPacketTimeoutUs;
  uint32_t ulFrameRetentionUs = kulArvDefaultFrameRetentionUs;
  bool bPacketResend = true;
  bool bPacketSizeAuto = true;       /* negotiated with the camera, up to the link's MTU */
  uint32_t ulPacketSize = 0;         /* the fixed size, when not negotiated */
  bool bPacketDelaySet = false;      /* false: the camera's own inter-packet delay stays */
  int64_t llPacketDelayNs = 0;
};

/* The stream settings for the camera with that device id. */
tArvStreamSettings ArvStreamSettingsFor(const std::string &sDeviceId);

/* The pixel format every camera is given when it is opened, "" for none. */
std::string ArvPixelFormatSetting();

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_SETTINGS_H */
