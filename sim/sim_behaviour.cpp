/* Reading the behaviour switches from settings (the keys are listed in
 * corsim.h).  sim_config.cpp hands every key it does not know itself here. */
#include "sim_behaviour.h"

#include <stdlib.h>
#include <string.h>

#include "sim_device.h"

const char kszSimNotBehaviour[] = "unknown setting";

namespace {

constexpr char kszFeaturePrefix[] = "feature.";
constexpr char kszCameraFilePrefix[] = "camera_file.";
constexpr char kszProbePrefix[] = "probe.";
constexpr char kszRangeSeparator[] = "..";
constexpr int kiHexBase = 16;
constexpr int kiDecimalBase = 10;

bool StartsWith(std::string_view svText, std::string_view svPrefix) {
  return svText.size() > svPrefix.size() && SimSameWord(svText.substr(0, svPrefix.size()), svPrefix);
}

/* A whole number in ulBase with an optional sign, all of svText, within
 * 32 bits (signed for base 10, unsigned for base 16). */
bool ParseNumber(std::string_view svText, int iBase, int64_t *pllValue) {
  const std::string sText(svText);
  if (sText.empty()) return false;
  char *szEnd = nullptr;
  const long long llValue = strtoll(sText.c_str(), &szEnd, iBase);
  if (szEnd == sText.c_str() || *szEnd != '\0') return false;
  const bool bFits = iBase == kiHexBase ? (llValue >= 0 && llValue <= static_cast<long long>(UINT32_MAX))
                                        : (llValue >= INT32_MIN && llValue <= INT32_MAX);
  if (!bFits) return false;
  *pllValue = llValue;
  return true;
}

bool ParseInt(std::string_view svText, int32_t *plValue) {
  int64_t llValue = 0;
  if (!ParseNumber(svText, kiDecimalBase, &llValue)) return false;
  *plValue = static_cast<int32_t>(llValue);
  return true;
}

/* The writable feature named exactly svName, or -1. */
int32_t FeatureOf(std::string_view svName) { return SimFeatureIndex(std::string(svName).c_str()); }

std::string ApplyFeatureRule(tSimFeatureRule &tRule, std::string_view svValue) {
  if (SimSameWord(svValue, "present")) {
    tRule.bMissing = false;
    tRule.bLimited = false;
    return "";
  }
  if (SimSameWord(svValue, "missing")) {
    tRule.bMissing = true;
    return "";
  }
  const size_t ulDots = svValue.find(kszRangeSeparator);
  int32_t lMin = 0;
  int32_t lMax = 0;
  if (ulDots == std::string_view::npos || !ParseInt(SimTrim(svValue.substr(0, ulDots)), &lMin) ||
      !ParseInt(SimTrim(svValue.substr(ulDots + sizeof(kszRangeSeparator) - 1u)), &lMax) || lMin > lMax) {
    return "a feature is present, missing or MIN..MAX";
  }
  tRule.bMissing = false;
  tRule.bLimited = true;
  tRule.lMin = lMin;
  tRule.lMax = lMax;
  return "";
}

}  // namespace

std::string_view SimTrim(std::string_view svText) {
  const char *const szSpace = " \t\r";
  const size_t ulFirst = svText.find_first_not_of(szSpace);
  if (ulFirst == std::string_view::npos) return {};
  const size_t ulLast = svText.find_last_not_of(szSpace);
  return svText.substr(ulFirst, ulLast - ulFirst + 1u);
}

bool SimSameWord(std::string_view svText, std::string_view svWord) {
  if (svText.size() != svWord.size()) return false;
  for (size_t i = 0; i < svText.size(); ++i) {
    const auto fnLower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fnLower(svText[i]) != fnLower(svWord[i])) return false;
  }
  return true;
}

std::string SimApplyBehaviourSetting(tSimBehaviour &tBehaviour, std::string_view svKey, std::string_view svValue) {
  if (SimSameWord(svKey, "stopped_wait")) {
    if (SimSameWord(svValue, "prompt"))
      tBehaviour.eStoppedWait = kSimStoppedWaitPrompt;
    else if (SimSameWord(svValue, "timeout_at_once"))
      tBehaviour.eStoppedWait = kSimStoppedWaitAtOnce;
    else if (SimSameWord(svValue, "timeout_at_deadline"))
      tBehaviour.eStoppedWait = kSimStoppedWaitAtDeadline;
    else
      return "stopped_wait is prompt, timeout_at_once or timeout_at_deadline";
    return "";
  }
  if (SimSameWord(svKey, "failed_output")) {
    if (SimSameWord(svValue, "untouched"))
      tBehaviour.bFailedOutputWritten = false;
    else if (SimSameWord(svValue, "written"))
      tBehaviour.bFailedOutputWritten = true;
    else
      return "failed_output is untouched or written";
    return "";
  }
  if (SimSameWord(svKey, "disconnect_running")) {
    if (SimSameWord(svValue, "refused"))
      tBehaviour.bDisconnectRunning = false;
    else if (SimSameWord(svValue, "accepted"))
      tBehaviour.bDisconnectRunning = true;
    else
      return "disconnect_running is refused or accepted";
    return "";
  }
  if (SimSameWord(svKey, "callback_thread")) {
    if (SimSameWord(svValue, "worker"))
      tBehaviour.bCallbackOnCaller = false;
    else if (SimSameWord(svValue, "caller"))
      tBehaviour.bCallbackOnCaller = true;
    else
      return "callback_thread is worker or caller";
    return "";
  }
  if (SimSameWord(svKey, "timeout_status")) {
    int64_t llStatus = 0;
    const bool bHex = svValue.size() > 2u && svValue[0] == '0' && (svValue[1] == 'x' || svValue[1] == 'X');
    if (!bHex || !ParseNumber(svValue.substr(2), kiHexBase, &llStatus) || llStatus == 0) {
      return "timeout_status is a non-zero status in hex, 0x80000062";
    }
    tBehaviour.ulTimeoutStatus = static_cast<CORSTATUS>(llStatus);
    return "";
  }
  if (StartsWith(svKey, kszFeaturePrefix)) {
    const int32_t iFeature = FeatureOf(svKey.substr(sizeof(kszFeaturePrefix) - 1u));
    if (iFeature < 0) return "no such writable feature";
    return ApplyFeatureRule(tBehaviour.atFeature[iFeature], svValue);
  }
  if (StartsWith(svKey, kszCameraFilePrefix)) {
    const int32_t iFeature = FeatureOf(svKey.substr(sizeof(kszCameraFilePrefix) - 1u));
    if (iFeature < 0) return "no such writable feature";
    tSimFeatureRule &tRule = tBehaviour.atFeature[iFeature];
    if (SimSameWord(svValue, "none")) {
      tRule.bFromFile = false;
      return "";
    }
    if (!ParseInt(svValue, &tRule.lFileValue)) return "a camera file value is a whole number or none";
    tRule.bFromFile = true;
    return "";
  }
  // The probe's verdicts, which a profile carries beside its settings.
  if (StartsWith(svKey, kszProbePrefix)) return "";
  return kszSimNotBehaviour;
}
