/* The simulator's configuration without code: the cameras and mode a host
 * gets when nothing calls a control.  Out of the box these are four timed
 * cameras of different sizes whose MAC addresses arrive out of order; a file
 * beside the library and then the environment can change them, setting by
 * setting (the format is in corsim.h).  A setting that cannot be read is
 * reported on standard error and leaves the simulator with no cameras, so a
 * host never runs on a configuration its developer did not mean. */
#include "sim_config.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

#include "corsim.h"
#include "sim_behaviour.h"
#include "sim_state.h"

namespace {

struct tOutOfBoxCamera {
  const char *szMAC;
  uint32_t ulWidth;
  uint32_t ulHeight;
};

// In server order.  Their MAC texts are not in ascending order, so a host
// sees set-up sort them; each has its own size, so a mix-up shows.
constexpr tOutOfBoxCamera katOutOfBox[CORSIM_DEFAULT_CAMERAS] = {
    {"00:01:0d:c2:7f:40", 1280, 720},
    {"00:01:0d:c2:1a:07", 640, 480},
    {"00:01:0d:c2:ff:13", 800, 600},
    {"00:01:0d:c2:55:9e", 1024, 768},
};
constexpr uint32_t kulOutOfBoxMode = CORSIM_MODE_TIMED;

constexpr char kszMessagePrefix[] = "CorAPI simulator: ";
constexpr char kszMessageSuffix[] = "; the simulator offers no cameras\n";
constexpr char kszTextSource[] = "configuration text";

constexpr char kcComment = '#';
constexpr char kszSeparators[] = "\n;";  // a setting ends at either
constexpr char kcLineEnd = '\n';
constexpr char kcAssign = '=';
constexpr char kcSizeSeparator = 'x';
constexpr char kcMACSeparator = ':';
constexpr char kcDecimalPoint = '.';
constexpr char kszCameraPrefix[] = "camera";

// Frame rates are kept in thousandths of a hertz, as "FrameRate" has them.
constexpr uint32_t kulMilliPerUnit = 1000;
constexpr uint32_t kulRateDecimals = 3;
constexpr int32_t klMinFrameRate = 100;      // 0.1 Hz
constexpr int32_t klMaxFrameRate = 1000000;  // 1000 Hz
constexpr uint32_t kulMaxSide = 65535;       // pixels or rows of a camera
constexpr uint32_t kulDecimalBase = 10;
constexpr uint32_t kulHexBase = 16;
constexpr size_t kulMACGroups = 6;
constexpr size_t kulMACGroupDigits = 2;
constexpr size_t kulMACTextLength = kulMACGroups * (kulMACGroupDigits + 1u) - 1u;  // "00:01:0d:c2:1a:07"

/* The configuration as the settings build it up. */
struct tDraft {
  uint32_t ulCount = CORSIM_DEFAULT_CAMERAS;
  uint32_t ulMode = kulOutOfBoxMode;
  int32_t lFrameRate = 0;                    // every camera's, 0 for the simulator's default
  std::vector<CorSimCameraConfig> vCameras;  // CORSIM_MAX_CAMERAS of them, as set so far
  std::vector<bool> vbOwnRate;               // the camera has a frame_rate of its own
  uint32_t ulCamerasNamed = 0;               // 1 + the highest camera number a setting named
  std::string sWhereNamed;                   // where that setting was, for the message
  tSimBehaviour tBehaviour;                  // the behaviour switches (sim_behaviour.h)
  bool bInProfile = false;                   // settings of a profile, which may not name another
};

tDraft OutOfBoxDraft() {
  tDraft tDraftOut;
  tDraftOut.vCameras.resize(CORSIM_MAX_CAMERAS);
  tDraftOut.vbOwnRate.assign(CORSIM_MAX_CAMERAS, false);
  for (uint32_t i = 0; i < CORSIM_MAX_CAMERAS; ++i) {
    CorSimCameraConfig &tConfig = tDraftOut.vCameras[i];
    CorSimDefaultCamera(i, &tConfig);
    if (i < CORSIM_DEFAULT_CAMERAS) {
      snprintf(tConfig.szMAC, sizeof(tConfig.szMAC), "%s", katOutOfBox[i].szMAC);
      tConfig.ulWidth = katOutOfBox[i].ulWidth;
      tConfig.ulHeight = katOutOfBox[i].ulHeight;
    }
  }
  return tDraftOut;
}

int DigitValue(char cDigit, uint32_t ulBase) {
  int iValue = -1;
  if (cDigit >= '0' && cDigit <= '9') iValue = cDigit - '0';
  if (cDigit >= 'a' && cDigit <= 'f') iValue = cDigit - 'a' + static_cast<int>(kulDecimalBase);
  if (cDigit >= 'A' && cDigit <= 'F') iValue = cDigit - 'A' + static_cast<int>(kulDecimalBase);
  return iValue >= 0 && static_cast<uint32_t>(iValue) < ulBase ? iValue : -1;
}

/* A decimal number of digits only, at most ulMax. */
bool ParseUnsigned(std::string_view svText, uint32_t ulMax, uint32_t *pulValue) {
  if (svText.empty()) return false;
  uint64_t ullValue = 0;
  for (const char cDigit : svText) {
    const int iDigit = DigitValue(cDigit, kulDecimalBase);
    if (iDigit < 0) return false;
    ullValue = ullValue * kulDecimalBase + static_cast<uint64_t>(iDigit);
    if (ullValue > ulMax) return false;
  }
  *pulValue = static_cast<uint32_t>(ullValue);
  return true;
}

/* Hertz with up to three decimals, in thousandths; read digit by digit so
 * that no locale's decimal comma can change what a file means. */
bool ParseFrameRate(std::string_view svText, int32_t *plMilliHz) {
  const size_t ulPoint = svText.find(kcDecimalPoint);
  std::string_view svWhole = svText.substr(0, ulPoint);
  std::string_view svFraction = ulPoint == std::string_view::npos ? std::string_view{} : svText.substr(ulPoint + 1u);
  if (ulPoint != std::string_view::npos && svFraction.empty()) return false;
  if (svFraction.size() > kulRateDecimals) return false;
  uint32_t ulWhole = 0;
  uint32_t ulFraction = 0;
  if (!ParseUnsigned(svWhole, static_cast<uint32_t>(klMaxFrameRate), &ulWhole)) return false;
  if (!svFraction.empty() && !ParseUnsigned(svFraction, kulMilliPerUnit, &ulFraction)) return false;
  for (size_t i = svFraction.size(); i < kulRateDecimals; ++i) ulFraction *= kulDecimalBase;
  const uint64_t ullMilliHz = uint64_t{ulWhole} * kulMilliPerUnit + ulFraction;
  if (ullMilliHz < static_cast<uint64_t>(klMinFrameRate) || ullMilliHz > static_cast<uint64_t>(klMaxFrameRate)) {
    return false;
  }
  *plMilliHz = static_cast<int32_t>(ullMilliHz);
  return true;
}

bool ParseSize(std::string_view svText, uint32_t *pulWidth, uint32_t *pulHeight) {
  size_t ulCross = svText.find(kcSizeSeparator);
  if (ulCross == std::string_view::npos) ulCross = svText.find('X');
  if (ulCross == std::string_view::npos) return false;
  return ParseUnsigned(SimTrim(svText.substr(0, ulCross)), kulMaxSide, pulWidth) &&
         ParseUnsigned(SimTrim(svText.substr(ulCross + 1u)), kulMaxSide, pulHeight) && *pulWidth != 0 && *pulHeight != 0;
}

/* Six groups of two hexadecimal digits with ':' between them, kept as written. */
bool ParseMAC(std::string_view svText, char *szMAC) {
  if (svText.size() != kulMACTextLength) return false;
  for (size_t i = 0; i < svText.size(); ++i) {
    const bool bSeparator = i % (kulMACGroupDigits + 1u) == kulMACGroupDigits;
    if (bSeparator ? svText[i] != kcMACSeparator : DigitValue(svText[i], kulHexBase) < 0) return false;
  }
  memcpy(szMAC, svText.data(), svText.size());
  szMAC[svText.size()] = '\0';
  return true;
}

/* One setting of camera iCam; "" when it was taken, else what is wrong. */
std::string ApplyCameraSetting(tDraft &tDraftIn, uint32_t iCam, std::string_view svField, std::string_view svValue) {
  CorSimCameraConfig &tConfig = tDraftIn.vCameras[iCam];
  if (SimSameWord(svField, "mac")) {
    return ParseMAC(svValue, tConfig.szMAC) ? "" : "a MAC address is six pairs of hex digits, 00:01:0d:c2:1a:07";
  }
  if (SimSameWord(svField, "size")) {
    if (ParseSize(svValue, &tConfig.ulWidth, &tConfig.ulHeight)) return "";
    return "a size is WIDTHxHEIGHT, each 1.." + std::to_string(kulMaxSide);
  }
  if (SimSameWord(svField, "format")) {
    if (SimSameWord(svValue, "mono8"))
      tConfig.ulFormat = CORSIM_FORMAT_MONO8;
    else if (SimSameWord(svValue, "mono16"))
      tConfig.ulFormat = CORSIM_FORMAT_MONO16;
    else
      return "the format is mono8 or mono16";
    return "";
  }
  if (SimSameWord(svField, "frame_rate")) {
    if (!ParseFrameRate(svValue, &tConfig.lFrameRate)) return "a frame rate is 0.1 .. 1000 hertz";
    tDraftIn.vbOwnRate[iCam] = true;
    return "";
  }
  if (SimSameWord(svField, "fail")) {
    if (SimSameWord(svValue, "open"))
      tConfig.bFailGetHandle = 1;
    else if (SimSameWord(svValue, "none"))
      tConfig.bFailGetHandle = 0;
    else
      return "fail is open or none";
    return "";
  }
  return "unknown setting";
}

bool ApplyText(tDraft &tDraftIn, std::string_view svText, const std::string &sSource, bool bNumberLines);
bool ReadTextFile(const std::string &sPath, std::string *psText);
std::string ApplyProfile(tDraft &tDraftIn, std::string_view svPath);

/* One "key = value" setting; "" when it was taken, else what is wrong. */
std::string ApplySetting(tDraft &tDraftIn, std::string_view svKey, std::string_view svValue,
                         const std::string &sWhere) {
  if (SimSameWord(svKey, "cameras")) {
    return ParseUnsigned(svValue, CORSIM_MAX_CAMERAS, &tDraftIn.ulCount)
               ? ""
               : "cameras is a number 0.." + std::to_string(CORSIM_MAX_CAMERAS);
  }
  if (SimSameWord(svKey, "mode")) {
    if (SimSameWord(svValue, "timed"))
      tDraftIn.ulMode = CORSIM_MODE_TIMED;
    else if (SimSameWord(svValue, "manual"))
      tDraftIn.ulMode = CORSIM_MODE_MANUAL;
    else
      return "the mode is timed or manual";
    return "";
  }
  if (SimSameWord(svKey, "frame_rate")) {
    return ParseFrameRate(svValue, &tDraftIn.lFrameRate) ? "" : "a frame rate is 0.1 .. 1000 hertz";
  }
  if (SimSameWord(svKey, "profile")) return ApplyProfile(tDraftIn, svValue);
  const std::string sBehaviour = SimApplyBehaviourSetting(tDraftIn.tBehaviour, svKey, svValue);
  if (sBehaviour != kszSimNotBehaviour) return sBehaviour;
  // cameraK.field
  const size_t ulPrefix = sizeof(kszCameraPrefix) - 1u;
  const size_t ulDot = svKey.find('.');
  uint32_t iCam = 0;
  if (ulDot == std::string_view::npos || ulDot <= ulPrefix || !SimSameWord(svKey.substr(0, ulPrefix), kszCameraPrefix) ||
      !ParseUnsigned(svKey.substr(ulPrefix, ulDot - ulPrefix), CORSIM_MAX_CAMERAS - 1u, &iCam)) {
    return "unknown setting";
  }
  const std::string sProblem = ApplyCameraSetting(tDraftIn, iCam, svKey.substr(ulDot + 1u), svValue);
  if (sProblem.empty() && iCam + 1u > tDraftIn.ulCamerasNamed) {
    tDraftIn.ulCamerasNamed = iCam + 1u;
    tDraftIn.sWhereNamed = sWhere;
  }
  return sProblem;
}

void Report(const std::string &sWhere, const std::string &sProblem) {
  const std::string sLine = kszMessagePrefix + sWhere + ": " + sProblem + kszMessageSuffix;
  fputs(sLine.c_str(), stderr);
  fflush(stderr);
}

/* Applies every setting of svText; false after the first it cannot read,
 * which has then been reported.  sSource names the text in messages; a
 * file's messages also give the line. */
bool ApplyText(tDraft &tDraftIn, std::string_view svText, const std::string &sSource, bool bNumberLines) {
  uint32_t ulLine = 1;
  size_t ulStart = 0;
  while (ulStart <= svText.size()) {
    size_t ulEnd = svText.find_first_of(kszSeparators, ulStart);
    if (ulEnd == std::string_view::npos) ulEnd = svText.size();
    std::string_view svSetting = svText.substr(ulStart, ulEnd - ulStart);
    const size_t ulComment = svSetting.find(kcComment);
    if (ulComment != std::string_view::npos) {
      svSetting = svSetting.substr(0, ulComment);
      // A comment runs to the end of its line, over any ';' in it.
      const size_t ulLineEnd = svText.find(kcLineEnd, ulStart);
      ulEnd = ulLineEnd == std::string_view::npos ? svText.size() : ulLineEnd;
    }
    svSetting = SimTrim(svSetting);
    const std::string sWhere = bNumberLines ? sSource + " line " + std::to_string(ulLine) : sSource;
    if (!svSetting.empty()) {
      const size_t ulAssign = svSetting.find(kcAssign);
      std::string sProblem = "a setting is key = value";
      if (ulAssign != std::string_view::npos) {
        sProblem =
            ApplySetting(tDraftIn, SimTrim(svSetting.substr(0, ulAssign)), SimTrim(svSetting.substr(ulAssign + 1u)), sWhere);
      }
      if (!sProblem.empty()) {
        // Appended piece by piece: gcc 12 at -O3 takes "'" + std::string
        // for an overlapping copy of 2 GiB (a false -Wrestrict).
        std::string sLine(1, '\'');
        sLine.append(svSetting).append("': ").append(sProblem);
        Report(sWhere, sLine);
        return false;
      }
    }
    if (ulEnd < svText.size() && svText[ulEnd] == kcLineEnd) ++ulLine;
    ulStart = ulEnd + 1u;
  }
  return true;
}

/* Checks what only the whole configuration shows; false after reporting. */
bool CheckWhole(const tDraft &tDraftIn) {
  if (tDraftIn.ulCamerasNamed > tDraftIn.ulCount) {
    Report(tDraftIn.sWhereNamed, "camera" + std::to_string(tDraftIn.ulCamerasNamed - 1u) +
                                     " is set, but cameras = " + std::to_string(tDraftIn.ulCount));
    return false;
  }
  for (uint32_t i = 0; i < tDraftIn.ulCount; ++i) {
    const CorSimCameraConfig &tA = tDraftIn.vCameras[i];
    const uint64_t ullBytes = uint64_t{tA.ulWidth} * tA.ulHeight * CorSimBytesPerPixel(tA.ulFormat);
    if (ullBytes > CORSIM_MAX_BUFFER_BYTES) {
      Report("camera" + std::to_string(i), "its frames are larger than the " +
                                               std::to_string(CORSIM_MAX_BUFFER_BYTES >> 20) +
                                               " MiB a frame buffer may have");
      return false;
    }
    for (uint32_t j = 0; j < i; ++j) {
      if (strcmp(tA.szMAC, tDraftIn.vCameras[j].szMAC) == 0) {
        Report("camera" + std::to_string(i),
               "has the MAC address " + std::string(tA.szMAC) + " of camera" + std::to_string(j));
        return false;
      }
    }
  }
  return true;
}

/* Reads a whole file; false after reporting one that cannot be read, with
 * errno left for the caller to tell a file that is not there. */
bool ReadTextFile(const std::string &sPath, std::string *psText) {
  FILE *pFile = fopen(sPath.c_str(), "rb");
  if (pFile == nullptr) return false;
  char acChunk[512];
  size_t ulRead = 0;
  while ((ulRead = fread(acChunk, 1, sizeof(acChunk), pFile)) > 0) psText->append(acChunk, ulRead);
  const bool bFailed = ferror(pFile) != 0;
  fclose(pFile);
  if (bFailed) {
    Report(sPath, "cannot be read");
    errno = 0;  // reported already
  }
  return !bFailed;
}

/* The file beside the library, if there is one: false after reporting a
 * file that is there but cannot be read. */
bool ReadConfigFile(std::string *psPath, std::string *psText) {
  const std::string sDir = SimModuleDir();
  if (sDir.empty()) return true;
  *psPath = sDir + CORSIM_CONFIG_FILE;
  errno = 0;
  if (ReadTextFile(*psPath, psText)) return true;
  if (errno == ENOENT) {
    psPath->clear();
    return true;
  }
  if (errno != 0) Report(*psPath, std::string("cannot be read: ") + strerror(errno));
  return false;
}

/* The settings of a profile file (corapi-probe writes them); a relative
 * path is taken from the library's folder.  "" when they were all taken. */
std::string ApplyProfile(tDraft &tDraftIn, std::string_view svPath) {
  if (tDraftIn.bInProfile) return "a profile cannot name another profile";
  if (svPath.empty()) return "profile names a file";
  std::string sPath(svPath);
  const bool bAbsolute = sPath[0] == '/' || sPath[0] == '\\' || (sPath.size() > 1u && sPath[1] == ':');
  if (!bAbsolute) sPath = SimModuleDir() + sPath;
  std::string sText;
  errno = 0;
  if (!ReadTextFile(sPath, &sText)) {
    return errno != 0 ? "the profile " + sPath + " cannot be read: " + strerror(errno) : "the profile cannot be read";
  }
  tDraftIn.bInProfile = true;
  const bool bGood = ApplyText(tDraftIn, sText, sPath, true);
  tDraftIn.bInProfile = false;
  // Its own message has named the setting and line.
  return bGood ? "" : "the profile " + sPath + " has a setting that cannot be read";
}

/* The cameras and mode of the configuration; no cameras when it could not
 * be read.  szText null: the startup configuration. */
bool BuildConfig(const char *szText, const tSimBehaviour &tSiteBehaviour, std::vector<tSimCamera> *pvCameras,
                 uint32_t *pulMode, tSimBehaviour *ptBehaviour) {
  tDraft tDraftOut = OutOfBoxDraft();
  bool bGood = true;
  if (szText != nullptr) {
    // A test's own text meets the site's library, as the startup one did.
    tDraftOut.tBehaviour = tSiteBehaviour;
    bGood = ApplyText(tDraftOut, szText, kszTextSource, true);
  } else {
    std::string sPath;
    std::string sFileText;
    bGood = ReadConfigFile(&sPath, &sFileText);
    if (bGood && !sPath.empty()) bGood = ApplyText(tDraftOut, sFileText, sPath, true);
    const char *szProfile = getenv(CORSIM_PROFILE_ENV);
    if (bGood && szProfile != nullptr) {
      const std::string sProblem = ApplyProfile(tDraftOut, szProfile);
      if (!sProblem.empty()) Report(CORSIM_PROFILE_ENV, sProblem);
      bGood = sProblem.empty();
    }
    const char *szEnv = getenv(CORSIM_CONFIG_ENV);
    if (bGood && szEnv != nullptr) bGood = ApplyText(tDraftOut, szEnv, CORSIM_CONFIG_ENV, false);
  }
  bGood = bGood && CheckWhole(tDraftOut);
  *pulMode = tDraftOut.ulMode;
  // A configuration that cannot be read leaves the ordinary behaviour.
  *ptBehaviour = bGood ? tDraftOut.tBehaviour : tSimBehaviour{};
  pvCameras->clear();
  if (!bGood) return false;
  for (uint32_t i = 0; i < tDraftOut.ulCount; ++i) {
    if (!tDraftOut.vbOwnRate[i]) tDraftOut.vCameras[i].lFrameRate = tDraftOut.lFrameRate;
  }
  if (SimMakeCameras(tDraftOut.ulCount, tDraftOut.vCameras.data(), pvCameras) != 0) {
    Report(szText != nullptr ? kszTextSource : CORSIM_CONFIG_ENV, "the cameras could not be made");
    return false;
  }
  return true;
}

}  // namespace

void SimApplyStartupConfig(tSimState &tState) {
  try {
    BuildConfig(nullptr, tSimBehaviour{}, &tState.vCameras, &tState.ulMode, &tState.tSiteBehaviour);
  } catch (...) {
    // Out of memory while reading the settings: no cameras rather than a
    // half-made configuration.
    tState.vCameras.clear();
    tState.tSiteBehaviour = tSimBehaviour{};
  }
  tState.tBehaviour = tState.tSiteBehaviour;
}

extern "C" CORSTATUS CorSimConfigure(const char *szText) {
  try {
    std::vector<tSimCamera> vCameras;
    uint32_t ulMode = kulOutOfBoxMode;
    tSimState &tState = SimState();
    tSimBehaviour tSite;
    {
      std::lock_guard<std::mutex> lk(tState.mtx);
      tSite = tState.tSiteBehaviour;
    }
    tSimBehaviour tBehaviour;
    const bool bGood = BuildConfig(szText, tSite, &vCameras, &ulMode, &tBehaviour);
    std::lock_guard<std::mutex> lk(tState.mtx);
    // Open objects refer to cameras by number; they must not change under them.
    if (CamLibAnyOpen(tState)) return CORSIM_STATUS_NOT_READY;
    tState.vCameras = std::move(vCameras);
    tState.ulMode = ulMode;
    tState.tBehaviour = tBehaviour;
    // The startup configuration read afresh is the site's from now on.
    if (szText == nullptr) tState.tSiteBehaviour = tBehaviour;
    return bGood ? CORSTATUS{0} : CORSIM_STATUS_INVALID_ARGUMENT;
  } catch (...) {
    return kSimStatusException;
  }
}
