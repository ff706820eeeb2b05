// corapi-probe: checks, on a site's machine, every behaviour of the camera
// library CorAPI that Fennick relies on, one line per check, and writes the
// findings as a profile the camera simulator can imitate.
//
// This program binds to nothing of the camera library's at load time, so
// that a library that is missing or lacks an operation is told, not fatal:
// it loads the library beside it itself, looks up each operation under the
// name Fennick.dll imports it by, and only then loads the checks library
// (corapi_probe_checks), which is linked with the camera library exactly as
// Fennick is and runs the other checks.
#include <stdlib.h>
#include <string.h>

#include <string>

#include "fennick_version.h"
#include "module_loader.h"
#include "probe_interface.h"
#include "probe_operation_names.h"
#include "probe_report.h"

namespace {

constexpr int kiExitUsage = 2;
constexpr char kszDefaultOut[] = "corapi-probe-profile.cfg";
constexpr int32_t kiAllCameras = -1;
constexpr int kiDecimalBase = 10;
constexpr int32_t kiMaxCamera = 63;

constexpr char kszUsage[] =
    "Usage: corapi-probe [--camera N] [--out FILE] [--quick]\n"
    "Checks every behaviour of the camera library CorAPI beside this program\n"
    "that Fennick relies on, against the cameras it finds, one line per check:\n"
    "ok, differs (what it saw, and what Fennick will then do) or not checked\n"
    "(why).  The findings also go to FILE, as settings the camera simulator\n"
    "reads (CORSIM_PROFILE=FILE) to behave as this library does.\n"
    "It changes nothing for good: every camera feature it writes is read\n"
    "first and put back, and it never saves a user set.\n"
    "  --camera N  check camera N only (0 is the camera on server 1); default all\n"
    "  --out FILE  where the findings go (default corapi-probe-profile.cfg)\n"
    "  --quick     take no frames: skip the checks that need them\n"
    "  --help      this text\n"
    "Exit status: 0 when everything Fennick relies on holds, 1 when something\n"
    "differs, 2 for a usage error or a camera library that cannot be loaded.\n";

struct tOptions {
  int32_t iCamera = kiAllCameras;
  bool bQuick = false;
  std::string sOut = kszDefaultOut;
};

/* -1 to go on; otherwise the exit status. */
int ParseArguments(int argc, char **argv, tOptions *ptOptions) {
  for (int i = 1; i < argc; ++i) {
    const char *szArg = argv[i];
    if (strcmp(szArg, "--help") == 0) {
      fputs(kszUsage, stdout);
      return 0;
    }
    if (strcmp(szArg, "--quick") == 0) {
      ptOptions->bQuick = true;
      continue;
    }
    const bool bCamera = strcmp(szArg, "--camera") == 0;
    const bool bOut = strcmp(szArg, "--out") == 0;
    if ((bCamera || bOut) && i + 1 < argc) {
      const char *szValue = argv[++i];
      if (bOut) {
        ptOptions->sOut = szValue;
        continue;
      }
      char *szEnd = nullptr;
      const long lCamera = strtol(szValue, &szEnd, kiDecimalBase);
      if (szEnd != szValue && *szEnd == '\0' && lCamera >= 0 && lCamera <= kiMaxCamera) {
        ptOptions->iCamera = static_cast<int32_t>(lCamera);
        continue;
      }
      fprintf(stderr, "corapi-probe: --camera takes a camera number 0..%d, not '%s'\n", kiMaxCamera, szValue);
      return kiExitUsage;
    }
    fprintf(stderr, "corapi-probe: %s '%s'\n%s", bCamera || bOut ? "no value after" : "unknown argument", szArg,
            kszUsage);
    return kiExitUsage;
  }
  return -1;
}

/* Loads a library of the probe's as the system's loader finds it, and
 * failing that from the folders where the build puts it beside the program
 * (a loader that is not asked on the program's behalf, under a sanitizer's
 * interception, does not look there).  The first reason is kept. */
tModuleHandle LoadBeside(const char *szFile, std::string *psError) {
  tModuleHandle hModule = ModuleLoad(szFile, psError);
  const std::string sProgramDir = ModuleProgramDir();
  for (const char *szDir : kaszProbeLibraryDirs) {
    if (hModule != nullptr || sProgramDir.empty()) break;
    std::string sIgnored;
    hModule = ModuleLoad((sProgramDir + szDir + szFile).c_str(), &sIgnored);
  }
  return hModule;
}

/* The first check: every operation under the name Fennick.dll imports it
 * by.  True when all resolve. */
bool CheckOperations(tModuleHandle hLibrary, tProbeReport &tReport) {
  std::string sMissing;
  uint32_t ulMissing = 0;
  for (const tProbeOperationName &tOperation : katProbeOperations) {
    bool bFound = false;
    for (const char *szName : tOperation.aszImportNames) {
      if (szName != nullptr && ModuleFind(hLibrary, szName) != nullptr) bFound = true;
    }
    if (bFound) continue;
    ++ulMissing;
    sMissing += (sMissing.empty() ? "" : ", ") + std::string(tOperation.aszImportNames[0]);
  }
  const std::string sCount = std::to_string(kulProbeOperationCount);
  if (ulMissing == 0) {
    ProbeVerdict(tReport, kProbeCheckOperations, kProbeVerdictOk,
                 "all " + sCount + " operations resolve under the names Fennick imports them by (" +
                     kszProbeImportNaming + ")");
    return true;
  }
  ProbeVerdict(tReport, kProbeCheckOperations, kProbeVerdictDiffers,
               std::to_string(ulMissing) + " of " + sCount + " operations do not resolve (" + sMissing +
                   "); Fennick will not load beside this camera library: the loader refuses it");
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  tOptions tOptionsIn;
  const int iParsed = ParseArguments(argc, argv, &tOptionsIn);
  if (iParsed >= 0) return iParsed;

  ProbePrint(std::string("corapi-probe for Fennick ") + FENNICK_VERSION_STRING +
             ": checks what Fennick relies on in the camera library CorAPI.");
  ProbePrint("It changes nothing for good: every camera feature it writes is read first and put back, "
             "and it never saves a user set.");
  std::string sError;
  const tModuleHandle hLibrary = LoadBeside(kszProbeCorApiFile, &sError);
  if (hLibrary == nullptr) {
    fprintf(stderr, "corapi-probe: cannot load the camera library %s: %s\n", kszProbeCorApiFile, sError.c_str());
    return kiExitUsage;
  }
  tProbeReport tReport;
  tReport.sLibraryPath = ModulePath(hLibrary);
  ProbePrint("Camera library: " + (tReport.sLibraryPath.empty() ? std::string(kszProbeCorApiFile) : tReport.sLibraryPath));

  if (!CheckOperations(hLibrary, tReport)) {
    ProbeNotCheckedRest(tReport, "the camera library lacks operations Fennick calls");
  } else {
    const tModuleHandle hChecks = LoadBeside(kszProbeChecksFile, &sError);
    const auto pfnEntry = hChecks != nullptr ? reinterpret_cast<tProbeEntry>(ModuleFind(hChecks, PROBE_ENTRY_NAME))
                                             : nullptr;
    if (pfnEntry == nullptr) {
      fprintf(stderr, "corapi-probe: cannot load its checks library %s: %s\n", kszProbeChecksFile,
              hChecks == nullptr ? sError.c_str() : "it has no entry point " PROBE_ENTRY_NAME);
      return kiExitUsage;
    }
    const tProbeRequest tRequest = ProbeRequestFor(tReport, tOptionsIn.iCamera, tOptionsIn.bQuick);
    if (pfnEntry(&tRequest) != 0) {
      fprintf(stderr, "corapi-probe: its checks library %s is of another version\n", kszProbeChecksFile);
      return kiExitUsage;
    }
    ProbeNotCheckedRest(tReport, "the checks library gave no verdict");
  }
  if (!ProbeFinish(tReport, tOptionsIn.sOut)) return kiExitUsage;
  return ProbeExitStatus(tReport);
}
