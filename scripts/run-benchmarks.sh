#!/usr/bin/env bash
# Builds the Release configurations, x86-64 and the 32-bit x86 build that
# hosts get, and runs every benchmark in each, each measured side by side
# with its baseline in the same run; builds the Windows Release DLL too and
# runs the status call's benchmark on it under wine (the one benchmark that
# builds for Windows), so the shipped DLL is measured; then prints the table of figures,
# baselines and ratios (ratio = the library's cost over the baseline's, so
# 1.0 is the floor), keeps it in bench/results.txt, and writes the figures
# of the results file to bench/results.json, each with the build it comes
# from.  It also records the peak resident memory of the demo host program
# and of the eight-camera benchmark (x86-64).  Both builds use Google
# Benchmark from Debian (libbenchmark-dev, and libbenchmark-dev:i386 for
# the 32-bit one).
#
# Usage: scripts/run-benchmarks.sh
# Environment:
#   FENNICK_BENCH_BUILD_DIR    x86-64 build tree (default build/linux-release)
#   FENNICK_BENCH_BUILD_DIR32  32-bit build tree (default build/linux32-release)
#   FENNICK_BENCH_BUILD_DIR_WIN Windows build tree (default build/win32-release);
#                              left out, with a notice, when wine is missing
#   FENNICK_BENCH_REPETITIONS  repetitions of every benchmark (default 5);
#                              the eight-camera runs use at most 3
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly build_dir="${FENNICK_BENCH_BUILD_DIR:-build/linux-release}"
readonly build_dir32="${FENNICK_BENCH_BUILD_DIR32:-build/linux32-release}"
readonly build_label=x86-64
readonly build_label32=x86-32
readonly build_dir_win="${FENNICK_BENCH_BUILD_DIR_WIN:-build/win32-release}"
readonly build_label_win=win32
readonly status_program=fennick_bench_status_call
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

# Configures and builds one Release tree: preset, build folder, targets.
build_tree() {
  local preset="$1" dir="$2"
  shift 2
  note "building $dir (Release)"
  mkdir -p "$dir/bench-logs"
  if ! cmake --preset "$preset" -B "$dir" >"$dir/bench-logs/configure.log" 2>&1; then
    cat "$dir/bench-logs/configure.log" >&2
    note "configure of $dir failed"
    return 1
  fi
  if ! cmake --build "$dir" --target "$@" >"$dir/bench-logs/build.log" 2>&1; then
    tail -n 40 "$dir/bench-logs/build.log" >&2
    note "build of $dir failed (the benchmarks need Google Benchmark: scripts/install-deps.sh installs it)"
    return 1
  fi
}

# Runs every benchmark program of one build; their figures go to the file
# given, one tab-separated line each.
run_programs() {
  local dir="$1" out="$2"
  for p in "${programs[@]}"; do
    reps=$repetitions
    if [ "$p" = live8 ] && [ "$reps" -gt "$live_repetitions_max" ]; then reps=$live_repetitions_max; fi
    note "running $p in $dir ($reps repetitions, log in $dir/bench-logs/$p.log)"
    if ! "$dir/bin/fennick_bench_$p" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time="$min_time_s" --fennick_figures="$out" >"$dir/bench-logs/$p.log" 2>&1; then
      note "$p failed; see $dir/bench-logs/$p.log"
      failed=1
    fi
  done
}

# Runs the status call's benchmark of one build (it times itself, without
# Google Benchmark): build folder, figures file, and the command that runs
# a program of that build, if any (wine for the Windows one).
run_status_call() {
  local dir="$1" out="$2"
  shift 2
  note "running status_call in $dir (log in $dir/bench-logs/status_call.log)"
  if ! "$@" "$dir/bin/$status_program$exe_suffix" --fennick_figures="$out" >"$dir/bench-logs/status_call.log" 2>&1; then
    note "status_call failed; see $dir/bench-logs/status_call.log"
    failed=1
  fi
}

bench_targets=("$status_program")
for p in "${programs[@]}"; do bench_targets+=("fennick_bench_$p"); done
targets=(fennick_peak_rss "${bench_targets[@]}")
have_demo=0
mkdir -p "$log_dir"
if cmake --preset linux-release -B "$build_dir" >/dev/null 2>&1 &&
    cmake --build "$build_dir" --target help 2>/dev/null | grep -q '^fennick_demo:'; then
  targets+=(fennick_demo)
  have_demo=1
fi
build_tree linux-release "$build_dir" "${targets[@]}" || exit 1
build_tree linux32-release "$build_dir32" "${bench_targets[@]}" || exit 1
have_wine=0
if command -v wine >/dev/null 2>&1; then
  build_tree win32-release "$build_dir_win" "$status_program" || exit 1
  have_wine=1
else
  note "wine not found: the Windows DLL's status call is left out"
fi

figures32="$log_dir/figures-$build_label32.tsv"
figures_win="$log_dir/figures-$build_label_win.tsv"
: >"$figures"
: >"$figures32"
: >"$figures_win"
failed=0
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
exe_suffix=
run_status_call "$build_dir" "$figures"
run_status_call "$build_dir32" "$figures32"
if [ "$have_wine" = 1 ]; then
  exe_suffix=.exe
  run_status_call "$build_dir_win" "$figures_win" cmake/wine-run.sh "$PWD/$build_dir_win/wineprefix"
  exe_suffix=
fi
run_programs "$build_dir" "$figures"
run_programs "$build_dir32" "$figures32"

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

# Every figure with the build it comes from, x86-64 first.
labelled="$log_dir/figures-labelled.tsv"
{
  awk -F'\t' -v b="$build_label" 'NF { print $0 "\t" b }' "$figures"
  awk -F'\t' -v b="$build_label32" 'NF { print $0 "\t" b }' "$figures32"
  awk -F'\t' -v b="$build_label_win" 'NF { print $0 "\t" b }' "$figures_win"
} >"$labelled"

{
  echo "Fennick benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
  echo "Release builds: $build_label in $build_dir, $build_label32 (-m32, the code hosts get) in $build_dir32,"
  echo "$build_label_win (the shipped DLL, under wine; status_call only) in $build_dir_win;"
  echo "median of $repetitions repetitions ($live_repetitions_max for live8), interleaved."
  echo "Load average before the runs: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews wake-ups and copies)."
  echo "ratio = library cost / baseline cost (time or CPU per unit of work): 1.0 is the floor, lower is better."
  echo "Rows marked * are the figures of bench/results.json."
  echo
  awk -F'\t' 'BEGIN {
      printf "  %-38s %-6s %14s %-15s %14s %9s  %s\n", "figure", "build", "value", "unit", "baseline", "ratio", "compared"
    }
    { printf "%s %-38s %-6s %14s %-15s %14s %9s  %s\n", ($6 == 1 ? "*" : " "), $1, $8, $2, $3, $4, $5, $7 }' "$labelled"
  printf "  %-38s %-6s %14s %-15s %14s %9s  %s\n" peak_rss_demo "$build_label" "$rss_demo" KiB - - "fennick_demo, whole run"
  printf "  %-38s %-6s %14s %-15s %14s %9s  %s\n" peak_rss_live8 "$build_label" "$rss_live8" KiB - - \
    "eight-camera benchmark, library run only"
} >"$table"
cat "$table"

# The results file: the figures the issue names, in the order measured,
# each with its build.
awk -F'\t' -v dir="$build_dir" -v dir32="$build_dir32" -v dirwin="$build_dir_win" -v b="$build_label" \
    -v bwin="$build_label_win" '
  function num(s) { return (s == "-" || s == "") ? "null" : s }
  BEGIN { printf "[" ; n = 0 }
  $6 == 1 {
    printf "%s\n  {\"name\": \"%s\", \"build\": \"%s\", \"build_dir\": \"%s\", \"value\": %s, \"unit\": \"%s\", \"baseline\": %s, \"ratio\": %s}",
      (n++ ? "," : ""), $1, $8, ($8 == b ? dir : ($8 == bwin ? dirwin : dir32)), num($2), $3, num($4), num($5)
  }
  END { printf "\n]\n" }' "$labelled" >"$results"
note "wrote $table and $results"
exit "$failed"
