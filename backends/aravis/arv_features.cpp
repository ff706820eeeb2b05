/* Feature writes mapped onto GenICam's standard features.
 *
 * Numbers go to the current standard name when the camera has it and to the
 * older name next: exposure in microseconds to ExposureTime or
 * ExposureTimeAbs; the frame rate, which comes in thousandths of a hertz,
 * in hertz to AcquisitionFrameRate or AcquisitionFrameRateAbs (with
 * AcquisitionFrameRateEnable switched on where a camera has it, since such
 * cameras ignore the rate otherwise); gain and black level, in the camera's
 * own units, to Gain or GainRaw and BlackLevel or BlackLevelRaw.  A float
 * feature gets the value as it is, an integer feature gets it rounded.
 *
 * The trigger features act on the frame-start trigger: TriggerSelector is
 * set to FrameStart first where the camera has a selector.  TriggerEnable
 * switches TriggerMode On (any non-zero value) or Off; TriggerSource 2
 * selects Software and 0 the camera's first input line (the Line entry with
 * the lowest number); TriggerSoftware executes the TriggerSoftware command
 * for any non-zero value.
 *
 * A feature the camera does not have is refused with a status whose text
 * names it, as the camera itself would refuse a write it does not accept.
 */
#include "arv_features.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "arv_status.h"
#include "arv_trace.h"
#include "arv_xfer.h"

namespace {

constexpr char kszTriggerSelector[] = "TriggerSelector";
constexpr char kszFrameStart[] = "FrameStart";
constexpr char kszTriggerMode[] = "TriggerMode";
constexpr char kszTriggerModeOn[] = "On";
constexpr char kszTriggerModeOff[] = "Off";
constexpr char kszTriggerSource[] = "TriggerSource";
constexpr char kszTriggerSourceSoftware[] = "Software";
constexpr char kszLinePrefix[] = "Line";
constexpr char kszTriggerSoftware[] = "TriggerSoftware";
constexpr char kszFrameRateEnable[] = "AcquisitionFrameRateEnable";

constexpr char kszFeatureFrameRate[] = "FrameRate";
constexpr char kszFeatureTriggerEnable[] = "TriggerEnable";
constexpr char kszFeatureTriggerSource[] = "TriggerSource";
constexpr char kszFeatureTriggerSoftware[] = "TriggerSoftware";

constexpr int32_t klTriggerSourceLine = 0;
constexpr int32_t klTriggerSourceSoftware = 2;
constexpr double kdHzPerMilliHz = 1.0 / 1000.0;
constexpr double kdSameUnit = 1.0;
constexpr int kiDecimal = 10;

constexpr size_t kulCandidates = 2;

/* A number written under the current standard name, or the older one. */
struct tNumberFeature {
  const char *szName;                       /* the library's name */
  const char *aszCandidates[kulCandidates]; /* the camera's names, current first */
  double dScale;                            /* camera units per library unit */
};

constexpr tNumberFeature katNumbers[] = {
    {"ExposureTime", {"ExposureTime", "ExposureTimeAbs"}, kdSameUnit},
    {kszFeatureFrameRate, {"AcquisitionFrameRate", "AcquisitionFrameRateAbs"}, kdHzPerMilliHz},
    {"Gain", {"Gain", "GainRaw"}, kdSameUnit},
    {"BlackLevel", {"BlackLevel", "BlackLevelRaw"}, kdSameUnit},
};

/* The camera's node of that name when the camera implements it. */
ArvGcNode *ImplementedNode(tArvCamera &tCamera, const char *szName) {
  ArvGcNode *ptNode = arv_device_get_feature(tCamera.ptDevice, szName);
  if (ptNode == nullptr) return nullptr;
  if (!ARV_IS_GC_FEATURE_NODE(ptNode)) return ptNode;
  GError *ptError = nullptr;
  const gboolean bImplemented = arv_gc_feature_node_is_implemented(ARV_GC_FEATURE_NODE(ptNode), &ptError);
  if (ptError != nullptr) {
    // A node whose implementation cannot be told is used; the write then
    // reports what is wrong with it.
    g_error_free(ptError);
    return ptNode;
  }
  return bImplemented ? ptNode : nullptr;
}

CORSTATUS SetNumber(tArvCamera &tCamera, ArvGcNode *ptNode, const char *szCameraName, double dValue) {
  ArvTrace("%s: write %s = %g", tCamera.sDeviceId.c_str(), szCameraName, dValue);
  GError *ptError = nullptr;
  if (ARV_IS_GC_FLOAT(ptNode)) {
    arv_gc_float_set_value(ARV_GC_FLOAT(ptNode), dValue, &ptError);
  } else if (ARV_IS_GC_INTEGER(ptNode)) {
    arv_gc_integer_set_value(ARV_GC_INTEGER(ptNode), static_cast<gint64>(llround(dValue)), &ptError);
  } else {
    return ArvFail(CORARV_KIND_CAMERA, "%s: %s is not a number feature", tCamera.sDeviceId.c_str(), szCameraName);
  }
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: writing %s = %g", tCamera.sDeviceId.c_str(),
                             szCameraName, dValue);
  }
  return 0;
}

/* Cameras that follow the newer standard ignore their frame rate unless
 * it is enabled; cameras without the switch always use it. */
CORSTATUS EnableFrameRate(tArvCamera &tCamera) {
  ArvGcNode *ptNode = ImplementedNode(tCamera, kszFrameRateEnable);
  if (ptNode == nullptr || !ARV_IS_GC_BOOLEAN(ptNode)) return 0;
  ArvTrace("%s: write %s = true", tCamera.sDeviceId.c_str(), kszFrameRateEnable);
  GError *ptError = nullptr;
  arv_gc_boolean_set_value(ARV_GC_BOOLEAN(ptNode), TRUE, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: switching %s on", tCamera.sDeviceId.c_str(),
                             kszFrameRateEnable);
  }
  return 0;
}

CORSTATUS WriteNumber(tArvCamera &tCamera, const tNumberFeature &tFeature, int32_t lValue) {
  // While a camera runs live, Fennick sends every camera's exposure and
  // frame rate with every frame; what this connection last wrote is not
  // written again (see SetEnumeration).
  const double dValue = lValue * tFeature.dScale;
  for (const char *szCandidate : tFeature.aszCandidates) {
    const auto itWritten = tCamera.mapNumbersWritten.find(szCandidate);
    if (itWritten != tCamera.mapNumbersWritten.end() && itWritten->second == dValue) return 0;
  }
  for (const char *szCandidate : tFeature.aszCandidates) {
    ArvGcNode *ptNode = ImplementedNode(tCamera, szCandidate);
    if (ptNode == nullptr) continue;
    if (strcmp(tFeature.szName, kszFeatureFrameRate) == 0) {
      const CORSTATUS ulStatus = EnableFrameRate(tCamera);
      if (ulStatus != 0) return ulStatus;
    }
    tCamera.mapNumbersWritten.erase(szCandidate);
    const CORSTATUS ulStatus = SetNumber(tCamera, ptNode, szCandidate, dValue);
    if (ulStatus == 0) tCamera.mapNumbersWritten[szCandidate] = dValue;
    return ulStatus;
  }
  return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "%s has no %s feature (neither %s nor %s)", tCamera.sDeviceId.c_str(),
                  tFeature.szName, tFeature.aszCandidates[0], tFeature.aszCandidates[1]);
}

/* Writes an enumeration feature, unless this connection last wrote it the
 * same value: only this connection, which holds the camera's control
 * channel, writes the camera's features, and a software-triggered frame
 * would otherwise write the frame-start selector four times and the
 * trigger mode once more, and ask each time whether the camera has the
 * features, every write and question a round trip to the camera. */
CORSTATUS SetEnumeration(tArvCamera &tCamera, const char *szFeature, const char *szValue, const char *szFor) {
  const auto itWritten = tCamera.mapEnumsWritten.find(szFeature);
  if (itWritten != tCamera.mapEnumsWritten.end() && itWritten->second == szValue) return 0;
  // A feature written before is implemented; asking again would cost a
  // round trip.
  if (itWritten == tCamera.mapEnumsWritten.end() && ImplementedNode(tCamera, szFeature) == nullptr) {
    return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "%s has no %s feature (for %s)", tCamera.sDeviceId.c_str(),
                    szFeature, szFor);
  }
  ArvTrace("%s: write %s = %s", tCamera.sDeviceId.c_str(), szFeature, szValue);
  GError *ptError = nullptr;
  tCamera.mapEnumsWritten.erase(szFeature);
  arv_device_set_string_feature_value(tCamera.ptDevice, szFeature, szValue, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: writing %s = %s (for %s)", tCamera.sDeviceId.c_str(),
                             szFeature, szValue, szFor);
  }
  tCamera.mapEnumsWritten[szFeature] = szValue;
  return 0;
}

/* Points the trigger features at the frame-start trigger; a camera without
 * a selector has only that trigger. */
CORSTATUS SelectFrameStart(tArvCamera &tCamera, const char *szFor) {
  // Asking the camera whether it has a selector costs a round trip too;
  // one that was written has one.
  const auto itWritten = tCamera.mapEnumsWritten.find(kszTriggerSelector);
  if (itWritten != tCamera.mapEnumsWritten.end() && itWritten->second == kszFrameStart) return 0;
  if (ImplementedNode(tCamera, kszTriggerSelector) == nullptr) return 0;
  return SetEnumeration(tCamera, kszTriggerSelector, kszFrameStart, szFor);
}

/* The TriggerSource entry of the camera's first input line: the available
 * "Line<n>" entry with the lowest n.  Looked up once per connection. */
CORSTATUS FirstLine(tArvCamera &tCamera, std::string *psLine) {
  if (!tCamera.sFirstLine.empty()) {
    *psLine = tCamera.sFirstLine;
    return 0;
  }
  guint uiValues = 0;
  GError *ptError = nullptr;
  const char **aszValues = arv_device_dup_available_enumeration_feature_values_as_strings(
      tCamera.ptDevice, kszTriggerSource, &uiValues, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: listing %s", tCamera.sDeviceId.c_str(),
                             kszTriggerSource);
  }
  const size_t ulPrefix = strlen(kszLinePrefix);
  long lBest = -1;
  for (guint i = 0; i < uiValues; ++i) {
    const char *szValue = aszValues[i];
    if (szValue == nullptr || strncmp(szValue, kszLinePrefix, ulPrefix) != 0) continue;
    char *szEnd = nullptr;
    const long lLine = strtol(szValue + ulPrefix, &szEnd, kiDecimal);
    if (szEnd == szValue + ulPrefix || *szEnd != '\0' || lLine < 0) continue;
    if (lBest < 0 || lLine < lBest) {
      lBest = lLine;
      tCamera.sFirstLine = szValue;
    }
  }
  g_free(aszValues);
  if (tCamera.sFirstLine.empty()) {
    return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "%s has no input line among its %s values",
                    tCamera.sDeviceId.c_str(), kszTriggerSource);
  }
  *psLine = tCamera.sFirstLine;
  return 0;
}

CORSTATUS WriteTriggerEnable(tArvCamera &tCamera, int32_t lValue) {
  // Fennick switches a triggered camera's trigger off before it changes the
  // camera's parameters and on again after, which with a live camera
  // running is before every triggered frame.  With the acquisition left
  // running and no start armed, the switch out waits: switched on again
  // before anything needs it, the camera keeps its mode and its acquisition
  // (no frame can be delivered meanwhile, since no start asks for one);
  // otherwise ArvSettleTriggerMode carries it out.
  if (lValue == 0 && tCamera.bTriggerOn && tCamera.bAcquiring && tCamera.bLeftRunning) {
    if (!tCamera.bTriggerOffWanted) {
      ArvTrace("%s: TriggerMode = Off waits: the acquisition waits for triggers until a start or the end of the stream",
               tCamera.sDeviceId.c_str());
    }
    tCamera.bTriggerOffWanted = true;
    return 0;
  }
  tCamera.bTriggerOffWanted = false;
  // Leaving trigger mode, an acquisition left running for the next trigger
  // stops first: the camera would run free otherwise, and the next start
  // must see only frames that begin after it.
  CORSTATUS ulStatus = lValue != 0 ? 0 : ArvStopLeftRunning(tCamera);
  if (ulStatus != 0) return ulStatus;
  ulStatus = SelectFrameStart(tCamera, kszFeatureTriggerEnable);
  if (ulStatus != 0) return ulStatus;
  ulStatus = SetEnumeration(tCamera, kszTriggerMode, lValue != 0 ? kszTriggerModeOn : kszTriggerModeOff,
                             kszFeatureTriggerEnable);
  // What the camera has after a failed write is not known: it counts as
  // free-running, the case that starts and stops the camera itself.
  tCamera.bTriggerOn = ulStatus == 0 && lValue != 0;
  return ulStatus;
}

CORSTATUS WriteTriggerSource(tArvCamera &tCamera, int32_t lValue) {
  std::string sSource;
  if (lValue == klTriggerSourceSoftware) {
    sSource = kszTriggerSourceSoftware;
  } else if (lValue == klTriggerSourceLine) {
    const CORSTATUS ulStatus = FirstLine(tCamera, &sSource);
    if (ulStatus != 0) return ulStatus;
  } else {
    return ArvFail(CORARV_KIND_INVALID_ARGUMENT, "%s %d has no meaning (0: the first line, 2: software)",
                    kszFeatureTriggerSource, lValue);
  }
  const CORSTATUS ulStatus = SelectFrameStart(tCamera, kszFeatureTriggerSource);
  if (ulStatus != 0) return ulStatus;
  return SetEnumeration(tCamera, kszTriggerSource, sSource.c_str(), kszFeatureTriggerSource);
}

CORSTATUS WriteTriggerSoftware(tArvCamera &tCamera, int32_t lValue) {
  // Writing 0 fires nothing, as a command feature written 0 would not.
  if (lValue == 0) return 0;
  if (ImplementedNode(tCamera, kszTriggerSoftware) == nullptr) {
    return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "%s has no %s command", tCamera.sDeviceId.c_str(),
                    kszTriggerSoftware);
  }
  const CORSTATUS ulStatus = SelectFrameStart(tCamera, kszFeatureTriggerSoftware);
  if (ulStatus != 0) return ulStatus;
  ArvTrace("%s: execute %s", tCamera.sDeviceId.c_str(), kszTriggerSoftware);
  GError *ptError = nullptr;
  arv_device_execute_command(tCamera.ptDevice, kszTriggerSoftware, &ptError);
  if (ptError != nullptr) {
    return ArvFailWithError(CORARV_KIND_CAMERA, ptError, "%s: executing %s", tCamera.sDeviceId.c_str(),
                             kszTriggerSoftware);
  }
  return 0;
}

}  // namespace

CORSTATUS ArvSettleTriggerMode(tArvCamera &tCamera) {
  if (!tCamera.bTriggerOffWanted) return 0;
  const CORSTATUS ulStatus = ArvStopLeftRunning(tCamera);
  if (ulStatus != 0) return ulStatus;
  return WriteTriggerEnable(tCamera, 0);
}

CORSTATUS ArvWriteFeature(tArvCamera &tCamera, const char *szName, int32_t lValue) {
  for (const tNumberFeature &tFeature : katNumbers) {
    if (strcmp(szName, tFeature.szName) == 0) return WriteNumber(tCamera, tFeature, lValue);
  }
  if (strcmp(szName, kszFeatureTriggerEnable) == 0) return WriteTriggerEnable(tCamera, lValue);
  // The trigger's other features act on the mode the camera is in, so a
  // switch out that waits is carried out first.
  const bool bTriggerFeature =
      strcmp(szName, kszFeatureTriggerSource) == 0 || strcmp(szName, kszFeatureTriggerSoftware) == 0;
  if (bTriggerFeature) {
    const CORSTATUS ulStatus = ArvSettleTriggerMode(tCamera);
    if (ulStatus != 0) return ulStatus;
  }
  if (strcmp(szName, kszFeatureTriggerSource) == 0) return WriteTriggerSource(tCamera, lValue);
  if (strcmp(szName, kszFeatureTriggerSoftware) == 0) return WriteTriggerSoftware(tCamera, lValue);
  return ArvFail(CORARV_KIND_UNKNOWN_FEATURE, "\"%.64s\" is not a feature this library writes", szName);
}
