/* The simulator's behaviour switches: the points where one camera library
 * may behave differently from another, each settable like the simulator's
 * other settings (corsim.h lists the keys), so that tests can run against
 * what a site's library does.  Every switch's default is the simulator's
 * ordinary behaviour.
 *
 * The switches of the startup configuration (file, profile, environment)
 * are the site's: a reset keeps them, and CorSimConfigure(text) starts from
 * them, so a whole test run can be made to meet a site's library. */
#ifndef FENNICK_SIM_BEHAVIOUR_H
#define FENNICK_SIM_BEHAVIOUR_H

#include <stdint.h>

#include <string>
#include <string_view>

#include "corapi.h"
#include "corsim.h"

/* The writable features, in a fixed order (sim_device.cpp has their names). */
enum eSimFeature : uint32_t {
  kSimFeatureExposureTime,
  kSimFeatureFrameRate,
  kSimFeatureGain,
  kSimFeatureBlackLevel,
  kSimFeatureTriggerEnable,
  kSimFeatureTriggerSource,
  kSimFeatureTriggerSoftware,
  kSimFeatureCount
};

/* What CorXferWait does on a transfer that CorXferStop stopped while it ran. */
enum eSimStoppedWait : uint32_t {
  kSimStoppedWaitPrompt,      // returns 0 once a callback still running has returned
  kSimStoppedWaitAtOnce,      // returns the time-out status at once, callback or not
  kSimStoppedWaitAtDeadline,  // returns the time-out status only when its time-out has run out
};

struct tSimFeatureRule {
  bool bMissing;  // the camera has no such feature: reads and writes fail
  bool bLimited;  // writes outside lMin..lMax are refused
  int32_t lMin;
  int32_t lMax;
  bool bFromFile;  // loading the camera file sets the feature to lFileValue
  int32_t lFileValue;
};

struct tSimBehaviour {
  eSimStoppedWait eStoppedWait = kSimStoppedWaitPrompt;
  bool bFailedOutputWritten = false;   // a failed call writes CORSIM_FAILED_OUTPUT_HANDLE to its output handle
  bool bDisconnectRunning = false;     // CorXferDisconnect of a running transfer stops it and succeeds
  bool bCallbackOnCaller = false;      // a start's first frame lands inside CorXferStart, on the caller's thread
  CORSTATUS ulTimeoutStatus = CORSIM_STATUS_TIMEOUT;  // what CorXferWait returns when it runs out
  tSimFeatureRule atFeature[kSimFeatureCount] = {};
};

/* Settings text helpers the configuration reader shares: svText without
 * blanks at either end; and whether svText is svWord, letters in either case. */
std::string_view SimTrim(std::string_view svText);
bool SimSameWord(std::string_view svText, std::string_view svWord);

/* Takes one behaviour setting into tBehaviour: "" when it was taken, the
 * problem when it is one but its value is wrong, and kszSimNotBehaviour when
 * the key is not a behaviour key at all. */
extern const char kszSimNotBehaviour[];
std::string SimApplyBehaviourSetting(tSimBehaviour &tBehaviour, std::string_view svKey, std::string_view svValue);

#endif /* FENNICK_SIM_BEHAVIOUR_H */
