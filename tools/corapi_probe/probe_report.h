/* corapi-probe's report: one line per check on standard output as the
 * verdicts come, and at the end the same verdicts, with the simulator
 * settings that imitate what was found, in the profile file. */
#ifndef FENNICK_TOOLS_CORAPI_PROBE_REPORT_H
#define FENNICK_TOOLS_CORAPI_PROBE_REPORT_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "probe_interface.h"

struct tProbeReport {
  bool abHave[kProbeCheckCount] = {};
  int32_t aeVerdict[kProbeCheckCount] = {};
  std::string asText[kProbeCheckCount];
  std::vector<std::pair<std::string, std::string>> vSettings;  // in the order they came
  std::string sLibraryPath;                                    // the camera library that was loaded
};

/* The name of a check as printed and as the profile's probe.NAME key. */
const char *ProbeCheckName(int32_t eCheck);

/* Prints one line and flushes: every line of the program goes through here. */
void ProbePrint(const std::string &sLine);

/* Records and prints one verdict. */
void ProbeVerdict(tProbeReport &tReport, int32_t eCheck, int32_t eVerdict, const std::string &sText);

/* Gives every check without a verdict yet the verdict "not checked" with
 * that reason. */
void ProbeNotCheckedRest(tProbeReport &tReport, const std::string &sWhy);

/* The request whose callbacks fill tReport. */
tProbeRequest ProbeRequestFor(tProbeReport &tReport, int32_t iCamera, bool bQuick);

/* Prints the summary and writes the profile file; false (after saying
 * why) when the file cannot be written. */
bool ProbeFinish(const tProbeReport &tReport, const std::string &sOutFile);

/* The exit status the verdicts call for: 1 when any check differs, else 0. */
int ProbeExitStatus(const tProbeReport &tReport);

#endif /* FENNICK_TOOLS_CORAPI_PROBE_REPORT_H */
