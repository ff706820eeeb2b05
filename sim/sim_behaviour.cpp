/* Reading the behaviour switches from settings (the keys are listed in
 * corsim.h).  sim_config.cpp hands every key it does not know itself here. */
#include "sim_behaviour.h"

#include <stdlib.h>
#include <string.h>

#include <initializer_list>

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

/* The place of svValue among the words, in *pulChoice; false when it is none. */
bool ChooseWord(std::string_view svValue, std::initializer_list<const char *> ilWords, uint32_t *pulChoice) {
  uint32_t ulPlace = 0;
  for (const char *szWord : ilWords) {
    if (SimSameWord(svValue, szWord)) {
      *pulChoice = ulPlace;
      return true;
    }
    ++ulPlace;
  }
  return false;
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
  // The switches whose value is one of two or three words.
  uint32_t ulChoice = 0;
  if (SimSameWord(svKey, "stopped_wait")) {
    if (!ChooseWord(svValue, {"prompt", "timeout_at_once", "timeout_at_deadline"}, &ulChoice)) {
      return "stopped_wait is prompt, timeout_at_once or timeout_at_deadline";
    }
    tBehaviour.eStoppedWait = static_cast<eSimStoppedWait>(ulChoice);
    return "";
  }
  const struct {
    const char *szKey;
    const char *szOff;
    const char *szOn;
    bool tSimBehaviour::*pbSwitch;
  } atTwoWay[] = {
      {"failed_output", "untouched", "written", &tSimBehaviour::bFailedOutputWritten},
      {"disconnect_running", "refused", "accepted", &tSimBehaviour::bDisconnectRunning},
      {"callback_thread", "worker", "caller", &tSimBehaviour::bCallbackOnCaller},
  };
  for (const auto &tSwitch : atTwoWay) {
    if (!SimSameWord(svKey, tSwitch.szKey)) continue;
    if (!ChooseWord(svValue, {tSwitch.szOff, tSwitch.szOn}, &ulChoice)) {
      return std::string(tSwitch.szKey) + " is " + tSwitch.szOff + " or " + tSwitch.szOn;
    }
    tBehaviour.*tSwitch.pbSwitch = ulChoice != 0;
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
