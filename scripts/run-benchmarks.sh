#!/usr/bin/env bash
# Builds the Release configuration and runs every benchmark, each measured
# side by side with its baseline in the same run, then prints the table of
# figures, baselines and ratios (ratio = the library's cost over the
# baseline's, so 1.0 is the floor), keeps it in bench/results.txt, and writes
# the figures of the results file to bench/results.json.  It also records the
# peak resident memory of the demo host program and of the eight-camera
# benchmark.
#
# Usage: scripts/run-benchmarks.sh
# Environment:
#   FENNICK_BENCH_BUILD_DIR    build tree (default build/linux-release)
#   FENNICK_BENCH_REPETITIONS  repetitions of every benchmark (default 5);
#                              the eight-camera runs use at most 3
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly build_dir="${FENNICK_BENCH_BUILD_DIR:-build/linux-release}"
readonly repetitions="${FENNICK_BENCH_REPETITIONS:-5}"
readonly live_repetitions_max=3   # one eight-camera run takes about 2.5 s
readonly min_time_s=0.25          # per repetition of a benchmark
readonly programs=(locks delivery roundtrip live8)
readonly table=bench/results.txt
readonly results=bench/results.json
readonly bin="$build_dir/bin"
readonly log_dir="$build_dir/bench-logs"
readonly figures="$log_dir/figures.tsv"

note() { echo "run-benchmarks: $*" >&2; }

note "building $build_dir (Release)"
mkdir -p "$log_dir"
if ! cmake --preset linux-release -B "$build_dir" >"$log_dir/configure.log" 2>&1; then
  cat "$log_dir/configure.log" >&2
  note "configure failed"
  exit 1
fi
targets=(fennick_peak_rss)
for p in "${programs[@]}"; do targets+=("fennick_bench_$p"); done
have_demo=0
if cmake --build "$build_dir" --target help 2>/dev/null | grep -q '^fennick_demo:'; then
  targets+=(fennick_demo)
  have_demo=1
fi
if ! cmake --build "$build_dir" --target "${targets[@]}" >"$log_dir/build.log" 2>&1; then
  tail -n 40 "$log_dir/build.log" >&2
  note "build failed (the benchmarks need Google Benchmark: scripts/install-deps.sh installs it)"
  exit 1
fi

: >"$figures"
failed=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for p in "${programs[@]}"; do
  reps=$repetitions
  if [ "$p" = live8 ] && [ "$reps" -gt "$live_repetitions_max" ]; then reps=$live_repetitions_max; fi
  note "running $p ($reps repetitions, log in $log_dir/$p.log)"
  if ! "$bin/fennick_bench_$p" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_min_time="$min_time_s" --fennick_figures="$figures" >"$log_dir/$p.log" 2>&1; then
    note "$p failed; see $log_dir/$p.log"
    failed=1
  fi
done

# Fennick on the Aravis backend against Aravis's own API: inside network
# namespaces, so only as root; its two figures go into the same table.
if [ "$(id -u)" -eq 0 ]; then
  note "running the Aravis benchmark (log in $log_dir/aravis.log)"
  if ! FENNICK_BENCH_REPETITIONS=3 FENNICK_BENCH_BUILD_DIR="$build_dir" bench/aravis/run-aravis-bench.sh "$figures"; then
    note "the Aravis benchmark failed; see $log_dir/aravis.log"
    failed=1
  fi
else
  note "not root: the Aravis benchmark (network namespaces) is left out"
fi

# Peak resident memory: the library allocates nothing itself, so these move
# only when the host side, the simulator or the library starts allocating.
rss_demo=-
rss_live8=-
if [ "$have_demo" = 1 ]; then
  note "running the demo for its peak memory"
  if "$bin/fennick_peak_rss" "$log_dir/demo.rss" "$bin/fennick_demo" "$log_dir/demo-images" >"$log_dir/demo.log" 2>&1; then
    rss_demo=$(cat "$log_dir/demo.rss")
  else
    note "the demo failed; see $log_dir/demo.log"
    failed=1
  fi
fi
note "running the eight-camera benchmark (library only) for its peak memory"
if "$bin/fennick_peak_rss" "$log_dir/live8.rss" "$bin/fennick_bench_live8" --benchmark_filter=live8/library \
    >"$log_dir/live8-memory.log" 2>&1; then
  rss_live8=$(cat "$log_dir/live8.rss")
else
  note "the eight-camera memory run failed; see $log_dir/live8-memory.log"
  failed=1
fi

{
  echo "Fennick benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo "Release build in $build_dir; median of $repetitions repetitions ($live_repetitions_max for live8), interleaved."
  echo "Load average before the runs: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews wake-ups and copies)."
  echo "ratio = library cost / baseline cost (time or CPU per unit of work): 1.0 is the floor, lower is better."
  echo "Rows marked * are the figures of bench/results.json."
  echo
  awk -F'\t' 'BEGIN {
      printf "  %-38s %14s %-15s %14s %9s  %s\n", "figure", "value", "unit", "baseline", "ratio", "compared"
    }
    { printf "%s %-38s %14s %-15s %14s %9s  %s\n", ($6 == 1 ? "*" : " "), $1, $2, $3, $4, $5, $7 }' "$figures"
  printf "  %-38s %14s %-15s %14s %9s  %s\n" peak_rss_demo "$rss_demo" KiB - - "fennick_demo, whole run"
  printf "  %-38s %14s %-15s %14s %9s  %s\n" peak_rss_live8 "$rss_live8" KiB - - \
    "eight-camera benchmark, library run only"
} >"$table"
cat "$table"

# The results file: the figures the issue names, in the order measured.
awk -F'\t' 'function num(s) { return (s == "-" || s == "") ? "null" : s }
  BEGIN { printf "[" ; n = 0 }
  $6 == 1 {
    printf "%s\n  {\"name\": \"%s\", \"value\": %s, \"unit\": \"%s\", \"baseline\": %s, \"ratio\": %s}",
      (n++ ? "," : ""), $1, num($2), $3, num($4), num($5)
  }
  END { printf "\n]\n" }' "$figures" >"$results"
note "wrote $table and $results"
exit "$failed"
