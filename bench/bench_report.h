/* Turning Google Benchmark runs into figures with their baselines.
 *
 * Every benchmark program measures the library and a baseline that does the
 * same work by the shortest road (memcpy, bare atomics, a bare event round
 * trip) in the same process: as separate benchmark runs, or, where one unit
 * of work is long enough to time on its own, in turns within one run, each
 * with a counter of its own.  A figure names the library's run and counter
 * and the baseline's run and counter, the quantity to take from each; the
 * program's main hands its table of figures to BenchMain, which runs the
 * benchmarks, computes value, baseline and ratio from the median of the
 * repetitions (or the only run), prints them and appends them, one
 * tab-separated line each, to the file given with --fennick_figures=PATH.
 * scripts/run-benchmarks.sh gathers those lines into the table and the
 * results file.
 */
#ifndef FENNICK_BENCH_REPORT_H
#define FENNICK_BENCH_REPORT_H

#include <stdint.h>

/* What a figure takes from a run. */
enum eBenchQuantity : uint32_t {
  kBenchRealTimeNs, /* wall time per iteration, in nanoseconds */
  kBenchCounter,    /* the user counter named szCounter */
};

typedef struct tBenchFigure {
  const char *szName;        /* name in the results file and the table */
  const char *szLibraryRun;  /* benchmark name of the library's run */
  const char *szBaselineRun; /* benchmark name of the baseline's run; null for a figure without one */
  eBenchQuantity eQuantity;
  const char *szCounter;         /* counter name for kBenchCounter, else null */
  const char *szBaselineCounter; /* the baseline run's counter, when it is not szCounter */
  double dScale;                 /* raw quantity times dScale gives the value in szUnit */
  const char *szUnit;
  bool bHigherIsBetter; /* a rate: the ratio is then baseline / value */
  bool bInResults;      /* written to bench/results.json (the others are table rows only) */
  const char *szWhat;   /* what is compared, for the table */
} tBenchFigure;

/* Runs the benchmarks registered so far with Google Benchmark's usual
 * command line, then computes and reports the figures.  Returns the exit
 * status: non-zero when a benchmark failed or a figure's runs are missing. */
int BenchMain(int argc, char **argv, const tBenchFigure *atFigures, uint32_t ulFigures);

#endif
