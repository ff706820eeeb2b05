/* Runs the registered benchmarks and reports each figure with its baseline
 * and ratio.  The console shows Google Benchmark's own lines as usual; the
 * collecting reporter keeps, for every benchmark, the median of its
 * repetitions (or its only run when there are none). */
#include "bench_report.h"

#include <benchmark/benchmark.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kszFiguresFlag[] = "--fennick_figures=";
constexpr char kszMedian[] = "median";
constexpr double kdNsPerSecond = 1e9;
constexpr char kszNoValue[] = "-";

/* What is kept of one benchmark's measurements. */
struct tKeptRun {
  bool bMedian = false; /* the values are the median of repetitions */
  bool bFailed = false; /* the benchmark reported an error */
  double dRealNs = 0.0;
  std::map<std::string, double> mapCounters;
};

/* The console reporter, which also keeps what the figures need.  It
 * colours its lines only for a terminal, as Google Benchmark's own does. */
class tCollectingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, tKeptRun> mapRuns;

  tCollectingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &vReports) override {
    for (const Run &tRun : vReports) Keep(tRun);
    ConsoleReporter::ReportRuns(vReports);
  }

 private:
  void Keep(const Run &tRun) {
    tKeptRun &tKept = mapRuns[tRun.run_name.function_name];
    if (tRun.error_occurred) {
      tKept.bFailed = true;
      return;
    }
    const bool bMedian = tRun.run_type == Run::RT_Aggregate && tRun.aggregate_name == kszMedian;
    // Other aggregates (mean, deviation) are left out; single runs stand
    // until the median of all repetitions arrives.
    if (tRun.run_type == Run::RT_Aggregate && !bMedian) return;
    if (!bMedian && tKept.bMedian) return;
    tKept.bMedian = bMedian;
    tKept.dRealNs = tRun.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(tRun.time_unit) * kdNsPerSecond;
    tKept.mapCounters.clear();
    for (const auto &[sName, tCounter] : tRun.counters) tKept.mapCounters[sName] = tCounter.value;
  }
};

/* Takes --fennick_figures=PATH out of the command line, so that Google
 * Benchmark sees only its own flags.  Returns the path or null. */
const char *TakeFiguresPath(int *piArgc, char **argv) {
  const char *szPath = nullptr;
  int iOut = 0;
  for (int i = 0; i < *piArgc; ++i) {
    if (strncmp(argv[i], kszFiguresFlag, sizeof(kszFiguresFlag) - 1) == 0) {
      szPath = argv[i] + sizeof(kszFiguresFlag) - 1;
      continue;
    }
    argv[iOut++] = argv[i];
  }
  *piArgc = iOut;
  argv[iOut] = nullptr;
  return szPath;
}

/* What became of the quantity a figure takes from one run. */
enum eBenchOutcome : uint32_t {
  kBenchMeasured, /* the value is there */
  kBenchNotRun,   /* the run was left out by --benchmark_filter */
  kBenchBroken,   /* the run failed, or lacks the counter */
};

/* The quantity a figure takes from a run (counter szCounter for a counter
 * figure), scaled to its unit. */
eBenchOutcome Quantity(const std::map<std::string, tKeptRun> &mapRuns, const char *szRun, const char *szCounter,
                        const tBenchFigure &tFigure, double *pdValue) {
  if (szRun == nullptr) return kBenchNotRun;
  const auto itRun = mapRuns.find(szRun);
  if (itRun == mapRuns.end()) return kBenchNotRun;
  const tKeptRun &tKept = itRun->second;
  if (tKept.bFailed) return kBenchBroken;
  double dRaw = tKept.dRealNs;
  if (tFigure.eQuantity == kBenchCounter) {
    const auto itCounter = tKept.mapCounters.find(szCounter);
    if (itCounter == tKept.mapCounters.end()) return kBenchBroken;
    dRaw = itCounter->second;
  }
  *pdValue = dRaw * tFigure.dScale;
  return kBenchMeasured;
}

void FormatNumber(char *szOut, size_t ulSize, bool bKnown, double dValue) {
  if (!bKnown || !isfinite(dValue)) {
    snprintf(szOut, ulSize, "%s", kszNoValue);
  } else {
    snprintf(szOut, ulSize, "%.6g", dValue);
  }
}

/* Computes one figure and writes its line to every stream given.  A figure
 * neither of whose runs ran (left out by --benchmark_filter) is skipped,
 * and one of whose runs was left out shows "-" for it.  Returns false when
 * a run failed or lacks its counter. */
bool ReportFigure(const std::map<std::string, tKeptRun> &mapRuns, const tBenchFigure &tFigure, FILE *pfFigures) {
  double dValue = 0.0;
  double dBaseline = 0.0;
  const char *szBaselineCounter = tFigure.szBaselineCounter != nullptr ? tFigure.szBaselineCounter : tFigure.szCounter;
  const eBenchOutcome eValue = Quantity(mapRuns, tFigure.szLibraryRun, tFigure.szCounter, tFigure, &dValue);
  const eBenchOutcome eBaseline = Quantity(mapRuns, tFigure.szBaselineRun, szBaselineCounter, tFigure, &dBaseline);
  if (eValue == kBenchNotRun && eBaseline == kBenchNotRun) return true;
  const bool bValue = eValue == kBenchMeasured;
  const bool bBaseline = eBaseline == kBenchMeasured;
  // The ratio is always cost over the baseline's cost, so a rate (work per
  // time) enters the other way round.
  const double dRatio = tFigure.bHigherIsBetter ? dBaseline / dValue : dValue / dBaseline;
  const bool bRatio = bValue && bBaseline && dValue != 0.0 && dBaseline != 0.0;

  char szValue[32];
  char szBaseline[32];
  char szRatio[32];
  FormatNumber(szValue, sizeof(szValue), bValue, dValue);
  FormatNumber(szBaseline, sizeof(szBaseline), bBaseline, dBaseline);
  FormatNumber(szRatio, sizeof(szRatio), bRatio, dRatio);
  printf("figure %-32s %12s %-12s baseline %12s  ratio %8s  %s\n", tFigure.szName, szValue, tFigure.szUnit, szBaseline,
         szRatio, tFigure.szWhat);
  if (pfFigures != nullptr) {
    fprintf(pfFigures, "%s\t%s\t%s\t%s\t%s\t%d\t%s\n", tFigure.szName, szValue, tFigure.szUnit, szBaseline, szRatio,
            tFigure.bInResults ? 1 : 0, tFigure.szWhat);
  }
  return eValue != kBenchBroken && eBaseline != kBenchBroken;
}

}  // namespace

int BenchMain(int argc, char **argv, const tBenchFigure *atFigures, uint32_t ulFigures) {
  const char *szFiguresPath = TakeFiguresPath(&argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  tCollectingReporter tReporter;
  benchmark::RunSpecifiedBenchmarks(&tReporter);
  benchmark::Shutdown();

  FILE *pfFigures = nullptr;
  if (szFiguresPath != nullptr) {
    pfFigures = fopen(szFiguresPath, "a");
    if (pfFigures == nullptr) {
      fprintf(stderr, "cannot append to %s\n", szFiguresPath);
      return 1;
    }
  }
  bool bAll = true;
  for (uint32_t f = 0; f < ulFigures; ++f) {
    if (!ReportFigure(tReporter.mapRuns, atFigures[f], pfFigures)) bAll = false;
  }
  if (pfFigures != nullptr) fclose(pfFigures);
  fflush(stdout);
  return bAll ? 0 : 1;
}
