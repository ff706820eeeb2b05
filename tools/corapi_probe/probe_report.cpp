/* corapi-probe's report (probe_report.h). */
#include "probe_report.h"

#include <stdio.h>
#include <time.h>

#include "fennick_version.h"

namespace {

// Keeps one verdict and text per check in a tProbeReport, prints verdicts as they arrive and
// finally writes the profile. ProbeRequestFor puts the report's address in the request, and
// OnVerdict, OnSetting and OnNote are called back with it. ProbeNotCheckedRest fills the gaps
// before ProbeFinish counts and writes, and ProbeExitStatus reads the same verdicts. The name
// table is indexed by eProbeCheck, so its order must follow that enum.
constexpr const char *kaszCheckNames[kProbeCheckCount] = {
    "operations", "enumeration", "features", "camera_file", "one_frame",    "stopped_wait",
    "timeout",    "failed_open", "disconnect", "buffer_reads", "live",
};

// Both tables are indexed by eProbeVerdict, the words for people and the keys for the profile. A
// new verdict needs an entry in each, at its enum position.
constexpr const char *kaszVerdictWords[] = {"ok", "differs", "not checked", "differs (informative)"};
constexpr const char *kaszVerdictKeys[] = {"ok", "differs", "not_checked", "informative"};
constexpr char kszSettingPrefix[] = "probe.";
constexpr size_t kulDateSize = 32;

void OnVerdict(void *pSink, int32_t eCheck, int32_t eVerdict, const char *szText) {
  // A null text becomes an empty one, because a std::string must not be built from a null pointer.
  ProbeVerdict(*static_cast<tProbeReport *>(pSink), eCheck, eVerdict, szText != nullptr ? szText : "");
}

void OnSetting(void *pSink, const char *szKey, const char *szValue) {
  if (szKey == nullptr || szValue == nullptr) return;
  // Each camera reports the library's behaviour; the simulator has one of
  // each, so the last camera's stands, in the place of the first.
  auto &vSettings = static_cast<tProbeReport *>(pSink)->vSettings;
  for (auto &tSetting : vSettings) {
    if (tSetting.first == szKey) {
      tSetting.second = szValue;
      return;
    }
  }
  vSettings.emplace_back(szKey, szValue);
}

void OnNote(void *, const char *szText) {
  if (szText != nullptr) ProbePrint(std::string("  ") + szText);
}

// Relies on ok being the first verdict in the enum and informative the last.
bool KnownVerdict(int32_t eVerdict) { return eVerdict >= kProbeVerdictOk && eVerdict <= kProbeVerdictInformative; }

}  // namespace

const char *ProbeCheckName(int32_t eCheck) {
  return eCheck >= 0 && eCheck < kProbeCheckCount ? kaszCheckNames[eCheck] : "?";
}

void ProbePrint(const std::string &sLine) {
  fputs(sLine.c_str(), stdout);
  fputc('\n', stdout);
  // Flushed so that a line is out before the next check starts, even when the output goes to a
  // pipe or a file.
  fflush(stdout);
}

void ProbeVerdict(tProbeReport &tReport, int32_t eCheck, int32_t eVerdict, const std::string &sText) {
  // Both numbers index arrays below and can come from the checks library. An unknown one is
  // dropped, and its check stays open for ProbeNotCheckedRest.
  if (eCheck < 0 || eCheck >= kProbeCheckCount || !KnownVerdict(eVerdict)) return;
  tReport.abHave[eCheck] = true;
  tReport.aeVerdict[eCheck] = eVerdict;
  tReport.asText[eCheck] = sText;
  ProbePrint(std::string(kaszCheckNames[eCheck]) + ": " + kaszVerdictWords[eVerdict] + ": " + sText);
}

void ProbeNotCheckedRest(tProbeReport &tReport, const std::string &sWhy) {
  for (int32_t i = 0; i < kProbeCheckCount; ++i) {
    // Verdicts already given are kept. After a failed operations check, the other 10 of the 11 are
    // filled in and printed here.
    if (!tReport.abHave[i]) ProbeVerdict(tReport, i, kProbeVerdictNotChecked, sWhy);
  }
}

tProbeRequest ProbeRequestFor(tProbeReport &tReport, int32_t iCamera, bool bQuick) {
  tProbeRequest tRequest{};
  tRequest.iCamera = iCamera;
  tRequest.bQuick = bQuick ? 1 : 0;
  // The request only points at the report, so the report must outlive every call made with it.
  tRequest.pSink = &tReport;
  tRequest.pfnVerdict = OnVerdict;
  tRequest.pfnSetting = OnSetting;
  tRequest.pfnNote = OnNote;
  return tRequest;
}

int ProbeExitStatus(const tProbeReport &tReport) {
  for (int32_t i = 0; i < kProbeCheckCount; ++i) {
    // Only differs gives 1; informative and not checked leave the status at 0.
    if (tReport.abHave[i] && tReport.aeVerdict[i] == kProbeVerdictDiffers) return 1;
  }
  return 0;
}

bool ProbeFinish(const tProbeReport &tReport, const std::string &sOutFile) {
  int aiCount[kProbeVerdictInformative + 1] = {};
  // A check without a verdict counts as not checked, so the four counts add up to
  // kProbeCheckCount.
  for (int32_t i = 0; i < kProbeCheckCount; ++i) ++aiCount[tReport.abHave[i] ? tReport.aeVerdict[i] : kProbeVerdictNotChecked];
  ProbePrint("corapi-probe: " + std::to_string(aiCount[kProbeVerdictOk]) + " ok, " +
             std::to_string(aiCount[kProbeVerdictDiffers]) + " differ, " +
             std::to_string(aiCount[kProbeVerdictInformative]) + " differ only informatively, " +
             std::to_string(aiCount[kProbeVerdictNotChecked]) + " not checked, of " +
             std::to_string(kProbeCheckCount) + " checks");

  // Written byte for byte, so that a profile is the same file on every system.
  FILE *pFile = fopen(sOutFile.c_str(), "wb");
  if (pFile == nullptr) {
    ProbePrint("corapi-probe: cannot write " + sOutFile);
    return false;
  }
  // Stays empty when gmtime fails. The formatted date takes 23 characters and a NUL, which fits in
  // 32.
  char szDate[kulDateSize] = "";
  const time_t tNow = time(nullptr);
  const struct tm *ptNow = gmtime(&tNow);
  if (ptNow != nullptr) strftime(szDate, sizeof(szDate), "%Y-%m-%d %H:%M:%S UTC", ptNow);
  fprintf(pFile,
          "# corapi-probe for Fennick %s, %s\n"
          "# Camera library: %s\n"
          "# Every line that is not a comment is a setting of the camera simulator:\n"
          "# CORSIM_PROFILE=<this file> (or 'profile = <this file>' in corsim.cfg)\n"
          "# makes the simulator behave as this camera library did.\n",
          FENNICK_VERSION_STRING, szDate, tReport.sLibraryPath.c_str());
  for (const auto &[sKey, sValue] : tReport.vSettings) fprintf(pFile, "%s = %s\n", sKey.c_str(), sValue.c_str());
  for (int32_t i = 0; i < kProbeCheckCount; ++i) {
    const int32_t eVerdict = tReport.abHave[i] ? tReport.aeVerdict[i] : kProbeVerdictNotChecked;
    // The text may hold ';' or '#', which end a setting: it goes in a comment line.
    fprintf(pFile, "# %s: %s: %s\n%s%s = %s\n", kaszCheckNames[i], kaszVerdictWords[eVerdict],
            tReport.asText[i].c_str(), kszSettingPrefix, kaszCheckNames[i], kaszVerdictKeys[eVerdict]);
  }
  // Closing writes out what is still buffered, so a full disk may show only here; the message
  // therefore waits for this result.
  const bool bGood = fclose(pFile) == 0;
  ProbePrint(bGood ? "corapi-probe: findings written to " + sOutFile : "corapi-probe: cannot write " + sOutFile);
  return bGood;
}
