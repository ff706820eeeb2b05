/* Reading the backend's settings from the environment.  Each variable is
 * read when it is needed (a camera opened, a transfer connected), so a
 * host may change them between set-ups. */
#include "arv_settings.h"

#include <glib.h>
#include <stdlib.h>

#include "arv_trace.h"

namespace {

constexpr char kszAuto[] = "auto";
constexpr uint64_t kullKibi = 1024u;
constexpr uint64_t kullMebi = 1024u * 1024u;
constexpr int kiDecimal = 10;
// Socket buffers from one packet to 1 GiB; packets from the smallest an IP
// link must carry to the largest jumbo frame; delays up to a second.
constexpr uint64_t kullMinSocketBuffer = 4096u;
constexpr uint64_t kullMaxSocketBuffer = 1024u * kullMebi;
constexpr uint64_t kullMinPacketSize = 576u;
constexpr uint64_t kullMaxPacketSize = 16000u;
constexpr uint64_t kullMaxTimeUs = 10000000u;
constexpr uint64_t kullMaxDelayNs = 1000000000u;
constexpr char kcEntrySeparator = ',';
constexpr char kcCameraSeparator = '=';

struct tOnOff {
  const char *szText;
  bool bOn;
};
constexpr tOnOff katOnOff[] = {{"on", true},  {"1", true},   {"yes", true}, {"true", true},
                               {"off", false}, {"0", false}, {"no", false}, {"false", false}};

const char *Env(const char *szName) {
  const char *szValue = getenv(szName);
  return szValue != nullptr && *szValue != '\0' ? szValue : nullptr;
}

/* A whole number, with a k or M suffix (1024, 1048576) when bSuffixes,
 * within ullMin..ullMax; false for anything else. */
bool ParseWhole(const char *szValue, bool bSuffixes, uint64_t ullMin, uint64_t ullMax, uint64_t *pullValue) {
  if (*szValue < '0' || *szValue > '9') return false;
  char *szEnd = nullptr;
  const unsigned long long ullNumber = strtoull(szValue, &szEnd, kiDecimal);
  uint64_t ullScale = 1;
  if (bSuffixes && (*szEnd == 'k' || *szEnd == 'K')) {
    ullScale = kullKibi;
    ++szEnd;
  } else if (bSuffixes && (*szEnd == 'm' || *szEnd == 'M')) {
    ullScale = kullMebi;
    ++szEnd;
  }
  if (*szEnd != '\0' || ullNumber > ullMax / ullScale) return false;
  const uint64_t ullValue = ullNumber * ullScale;
  if (ullValue < ullMin || ullValue > ullMax) return false;
  *pullValue = ullValue;
  return true;
}

/* "auto" or a size; *pbAuto says which.  A bad value keeps the defaults. */
void ReadSize(const char *szName, bool bSuffixes, uint64_t ullMin, uint64_t ullMax, bool *pbAuto,
               uint32_t *pulBytes) {
  const char *szValue = Env(szName);
  if (szValue == nullptr) return;
  if (g_ascii_strcasecmp(szValue, kszAuto) == 0) {
    *pbAuto = true;
    return;
  }
  uint64_t ullValue = 0;
  if (!ParseWhole(szValue, bSuffixes, ullMin, ullMax, &ullValue)) {
    ArvNotice("%s=%s is neither \"auto\" nor a size from %llu to %llu bytes%s; using %s", szName, szValue,
               static_cast<unsigned long long>(ullMin), static_cast<unsigned long long>(ullMax),
               bSuffixes ? " (k and M suffixes allowed)" : "", *pbAuto ? kszAuto : "the default");
    return;
  }
  *pbAuto = false;
  *pulBytes = static_cast<uint32_t>(ullValue);
}

void ReadTime(const char *szName, uint32_t *pulUs) {
  const char *szValue = Env(szName);
  if (szValue == nullptr) return;
  uint64_t ullValue = 0;
  if (!ParseWhole(szValue, false, 0, kullMaxTimeUs, &ullValue)) {
    ArvNotice("%s=%s is not a whole number of microseconds from 0 to %llu; using %u", szName, szValue,
               static_cast<unsigned long long>(kullMaxTimeUs), *pulUs);
    return;
  }
  *pulUs = static_cast<uint32_t>(ullValue);
}

void ReadOnOff(const char *szName, bool *pbOn) {
  const char *szValue = Env(szName);
  if (szValue == nullptr) return;
  for (const tOnOff &tEntry : katOnOff) {
    if (g_ascii_strcasecmp(szValue, tEntry.szText) == 0) {
      *pbOn = tEntry.bOn;
      return;
    }
  }
  ArvNotice("%s=%s is neither \"on\" nor \"off\"; using %s", szName, szValue, *pbOn ? "on" : "off");
}

/* True when an entry's camera name is the device id or its end (a serial
 * number names the camera as well as the whole id). */
bool NamesCamera(const std::string &sName, const std::string &sDeviceId) {
  return sName.size() <= sDeviceId.size() && sDeviceId.compare(sDeviceId.size() - sName.size(), sName.size(), sName) == 0;
}

/* "ns" for every camera, or entries "camera=ns" separated by commas, a
 * bare "ns" among them for the cameras not named. */
void ReadPacketDelay(const std::string &sDeviceId, tArvStreamSettings *ptSettings) {
  const char *szValue = Env(FENNICK_ARAVIS_ENV_PACKET_DELAY);
  if (szValue == nullptr) return;
  bool bNamed = false;
  const std::string sValue = szValue;
  size_t ulStart = 0;
  while (ulStart <= sValue.size()) {
    size_t ulEnd = sValue.find(kcEntrySeparator, ulStart);
    if (ulEnd == std::string::npos) ulEnd = sValue.size();
    const std::string sEntry = sValue.substr(ulStart, ulEnd - ulStart);
    ulStart = ulEnd + 1;
    const size_t ulEquals = sEntry.find(kcCameraSeparator);
    const std::string sCamera = ulEquals == std::string::npos ? "" : sEntry.substr(0, ulEquals);
    const std::string sNumber = ulEquals == std::string::npos ? sEntry : sEntry.substr(ulEquals + 1);
    uint64_t ullDelay = 0;
    if ((ulEquals != std::string::npos && sCamera.empty()) ||
        !ParseWhole(sNumber.c_str(), false, 0, kullMaxDelayNs, &ullDelay)) {
      ArvNotice("%s: entry \"%s\" is neither a delay in nanoseconds (0 to %llu) nor camera=delay; ignored",
                 FENNICK_ARAVIS_ENV_PACKET_DELAY, sEntry.c_str(), static_cast<unsigned long long>(kullMaxDelayNs));
      continue;
    }
    if (!sCamera.empty() && !NamesCamera(sCamera, sDeviceId)) continue;
    // An entry naming the camera wins over a delay for every camera.
    if (sCamera.empty() && bNamed) continue;
    bNamed = bNamed || !sCamera.empty();
    ptSettings->bPacketDelaySet = true;
    ptSettings->llPacketDelayNs = static_cast<int64_t>(ullDelay);
  }
}

}  // namespace

tArvStreamSettings ArvStreamSettingsFor(const std::string &sDeviceId) {
  tArvStreamSettings tSettings;
  ReadSize(FENNICK_ARAVIS_ENV_SOCKET_BUFFER, true, kullMinSocketBuffer, kullMaxSocketBuffer,
            &tSettings.bSocketBufferAuto, &tSettings.ulSocketBufferBytes);
  ReadTime(FENNICK_ARAVIS_ENV_PACKET_TIMEOUT, &tSettings.ulPacketTimeoutUs);
  ReadTime(FENNICK_ARAVIS_ENV_FRAME_RETENTION, &tSettings.ulFrameRetentionUs);
  ReadOnOff(FENNICK_ARAVIS_ENV_PACKET_RESEND, &tSettings.bPacketResend);
  ReadSize(FENNICK_ARAVIS_ENV_PACKET_SIZE, false, kullMinPacketSize, kullMaxPacketSize, &tSettings.bPacketSizeAuto,
            &tSettings.ulPacketSize);
  ReadPacketDelay(sDeviceId, &tSettings);
  return tSettings;
}

std::string ArvPixelFormatSetting() {
  const char *szValue = Env(FENNICK_ARAVIS_ENV_PIXEL_FORMAT);
  return szValue != nullptr ? szValue : "";
}
