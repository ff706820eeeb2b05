#!/usr/bin/env bash
# Builds the Release configuration and runs the Aravis benchmark (Fennick on
# the Aravis backend against Aravis's own API, on one simulated GigE Vision
# camera) inside network namespaces that scripts/aravis-netns.sh makes and
# removes; it needs root for them.
#
# Usage: bench/aravis/run-aravis-bench.sh [FIGURES]
#   FIGURES  a figures file of scripts/run-benchmarks.sh: the two figures
#            (aravis_fps, aravis_cpu_per_frame) are appended to it, and that
#            script puts them in its table and in bench/results.json.
#            Without it they are merged into bench/results.json here,
#            replacing earlier aravis_* entries and keeping all others.
# Environment:
#   FENNICK_BENCH_BUILD_DIR    build tree (default build/linux-release)
#   FENNICK_BENCH_REPETITIONS  repetitions of each side (default 3)
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.."

readonly build_dir="${FENNICK_BENCH_BUILD_DIR:-build/linux-release}"
readonly repetitions="${FENNICK_BENCH_REPETITIONS:-3}"
readonly results=bench/results.json
readonly timeout_s=600
readonly log_dir="$build_dir/bench-logs"
readonly program="$build_dir/bench/aravis/fennick_aravis_bench"

note() { echo "run-aravis-bench: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  note "needs root, for the network namespaces that keep the camera off the machine's network; not run"
  exit 1
fi

mkdir -p "$log_dir"
note "building $build_dir (Release)"
if ! cmake --preset linux-release -B "$build_dir" >"$log_dir/aravis-configure.log" 2>&1 ||
   ! cmake --build "$build_dir" --target fennick_aravis_bench >"$log_dir/aravis-build.log" 2>&1; then
  tail -n 40 "$log_dir/aravis-configure.log" "$log_dir/aravis-build.log" >&2
  note "build failed (it needs Aravis and Google Benchmark: scripts/install-deps.sh installs them)"
  exit 1
fi

figures="${1:-}"
own_figures=0
if [ -z "$figures" ]; then
  figures="$log_dir/aravis-figures.tsv"
  : >"$figures"
  own_figures=1
fi
figures="$(realpath "$figures")"

note "running the Aravis benchmark ($repetitions repetitions, log in $log_dir/aravis.log)"
if ! scripts/aravis-netns.sh --cameras 1 --timeout "$timeout_s" -- \
    "$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --fennick_figures="$figures" >"$log_dir/aravis.log" 2>&1; then
  tail -n 20 "$log_dir/aravis.log" >&2
  note "the benchmark failed; see $log_dir/aravis.log"
  exit 1
fi
grep '^figure ' "$log_dir/aravis.log" >&2 || true
[ "$own_figures" = 1 ] || exit 0

# Merged into the results file: the one object per line that
# scripts/run-benchmarks.sh writes, earlier aravis_* entries dropped.
kept=()
if [ -f "$results" ]; then
  while IFS= read -r line; do
    kept+=("$(sed 's/^[[:space:]]*//; s/,[[:space:]]*$//' <<<"$line")")
  done < <(grep -E '^[[:space:]]*\{"name": ' "$results" | grep -v '"name": "aravis_')
fi
while IFS=$'\t' read -r name value unit baseline ratio in_results _; do
  [ "$in_results" = 1 ] || continue
  num() { if [ "$1" = - ] || [ -z "$1" ]; then echo null; else echo "$1"; fi; }
  kept+=("{\"name\": \"$name\", \"value\": $(num "$value"), \"unit\": \"$unit\", \"baseline\": $(num "$baseline"), \"ratio\": $(num "$ratio")}")
done <"$figures"
{
  printf '['
  for i in "${!kept[@]}"; do
    [ "$i" -eq 0 ] || printf ','
    printf '\n  %s' "${kept[$i]}"
  done
  printf '\n]\n'
} >"$results"
note "merged the Aravis figures into $results"
