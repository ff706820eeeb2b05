#!/usr/bin/env bash
# Builds the Release configuration and runs the Aravis benchmarks (Fennick
# on the Aravis backend against Aravis's own API) inside network namespaces
# that scripts/aravis-netns.sh makes and removes; it needs root for them:
#   - one simulated GigE Vision camera, 1280x1024 at 60 Hz;
#   - eight cameras, each on a link shaped to 1 Gbit/s, 1600x1080 at 60 Hz,
#     in two access patterns: camera 0 live with cameras 1..7 in loops of
#     single frames (against Aravis streaming all eight), and camera 0 live
#     with cameras 1..7 taking software-triggered single frames as fast as
#     they come (against Aravis doing the same per camera: software
#     trigger, one buffer, no restart); Aravis streaming all eight is the
#     triggered pattern's ceiling;
#   - the same eight with one link (camera 8) losing 10 % of its packets;
#     its CPU per frame in results.json is the triggered pattern's.
#
# Usage: bench/aravis/run-aravis-bench.sh [--settings] [FIGURES]
#   FIGURES     a figures file of scripts/run-benchmarks.sh: the figures
#               (aravis_*, aravis8_*) are appended to it, and that script
#               puts them in its table and in bench/results.json.  Without
#               it they are merged into bench/results.json here, replacing
#               earlier aravis_* and aravis8_* entries and keeping all others.
#   --settings  afterwards runs the eight cameras once with each stream
#               setting changed, one at a time, and writes what each changed
#               to <build>/bench-logs/aravis8-settings.txt.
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
readonly program8="$build_dir/bench/aravis/fennick_aravis8_bench"
readonly link_rate=1gbit
readonly lossy_camera=8
readonly lost_per_thousand=100
readonly jumbo_mtu=9000
readonly jumbo_packet=8000

note() { echo "run-aravis-bench: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  note "needs root, for the network namespaces that keep the camera off the machine's network; not run"
  exit 1
fi

mkdir -p "$log_dir"
note "building $build_dir (Release)"
if ! cmake --preset linux-release -B "$build_dir" >"$log_dir/aravis-configure.log" 2>&1 ||
   ! cmake --build "$build_dir" --target fennick_aravis_bench fennick_aravis8_bench >"$log_dir/aravis-build.log" 2>&1; then
  tail -n 40 "$log_dir/aravis-configure.log" "$log_dir/aravis-build.log" >&2
  note "build failed (it needs Aravis and Google Benchmark: scripts/install-deps.sh installs them)"
  exit 1
fi

settings=0
if [ "${1:-}" = --settings ]; then settings=1; shift; fi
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

# run8 LOG FIGURES [NETNS OPTION...] [-- ENV...]: the eight-camera benchmark,
# both sides, once per repetition.
run8() {
  local log="$1" out="$2"
  shift 2
  local netns_args=() env_args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do netns_args+=("$1"); shift; done
  [ $# -eq 0 ] || { shift; env_args=("$@"); }
  scripts/aravis-netns.sh --cameras 8 --link-rate "$link_rate" "${netns_args[@]}" --timeout "$timeout_s" -- \
    env "${env_args[@]}" "$program8" --benchmark_repetitions="${run_repetitions:-$repetitions}" \
    --benchmark_enable_random_interleaving=true --fennick_figures="$out" >"$log" 2>&1
}

note "running the eight-camera benchmark ($repetitions repetitions, log in $log_dir/aravis8.log)"
if ! run8 "$log_dir/aravis8.log" "$figures"; then
  tail -n 20 "$log_dir/aravis8.log" >&2
  note "the eight-camera benchmark failed; see $log_dir/aravis8.log"
  exit 1
fi
grep '^figure ' "$log_dir/aravis8.log" >&2 || true
note "running it with camera $lossy_camera's link losing $lost_per_thousand packets per thousand (log in $log_dir/aravis8-lossy.log)"
if ! run8 "$log_dir/aravis8-lossy.log" "$figures" --lost-ratio "$lost_per_thousand" --lossy-camera "$lossy_camera"; then
  tail -n 20 "$log_dir/aravis8-lossy.log" >&2
  note "the lossy eight-camera benchmark failed; see $log_dir/aravis8-lossy.log"
  exit 1
fi
grep '^figure ' "$log_dir/aravis8-lossy.log" >&2 || true

if [ "$settings" = 1 ]; then
  # One repetition per variant: the figures of each, beside Aravis's own on
  # the same links, in a table of their own.
  table="$log_dir/aravis8-settings.txt"
  lossy=(--lost-ratio "$lost_per_thousand" --lossy-camera "$lossy_camera")
  variants=(
    "defaults|"
    "ordinary UDP sockets (not root)|--no-raw-sockets"
    "ordinary UDP sockets, socket buffer 212992 (the kernel's default, Aravis's)|--no-raw-sockets -- FENNICK_ARAVIS_SOCKET_BUFFER=212992"
    "packet size 1000|-- FENNICK_ARAVIS_PACKET_SIZE=1000"
    "jumbo frames: MTU $jumbo_mtu, packet size $jumbo_packet|--mtu $jumbo_mtu -- FENNICK_ARAVIS_PACKET_SIZE=$jumbo_packet"
    "inter-packet delay 1000 ns (the fake camera's most)|-- FENNICK_ARAVIS_PACKET_DELAY_NS=1000"
    "lossy link: defaults|${lossy[*]}"
    "lossy link: packet resend off|${lossy[*]} -- FENNICK_ARAVIS_PACKET_RESEND=off"
    "lossy link: frame retention 20000 us|${lossy[*]} -- FENNICK_ARAVIS_FRAME_RETENTION_US=20000"
    "lossy link: packet timeout 5000 us|${lossy[*]} -- FENNICK_ARAVIS_PACKET_TIMEOUT_US=5000"
  )
  {
    echo "Eight cameras, 1600x1080 Mono8 at 60 Hz, links shaped to $link_rate; one repetition each, $(date -u '+%Y-%m-%d %H:%M UTC')."
    echo "Load average before: $(cut -d' ' -f1-3 /proc/loadavg).  Each row: Fennick's figure / Aravis's own API's on the same links."
    printf '%-72s %-20s %-20s %-14s %-12s %s\n' variant fps_min 'fps_mean (lossy:' incomplete resent cpu_us_per_frame
    printf '%-72s %-20s %-20s\n' '' '' 'lossy camera)'
  } >"$table"
  i=0
  for variant in "${variants[@]}"; do
    i=$((i + 1))
    label="${variant%%|*}"
    read -r -a args <<<"${variant#*|}"
    out="$log_dir/aravis8-settings-$i.tsv"
    : >"$out"
    note "settings run $i: $label"
    if ! run_repetitions=1 run8 "$log_dir/aravis8-settings-$i.log" "$out" "${args[@]}"; then
      note "settings run $i failed; see $log_dir/aravis8-settings-$i.log"
      continue
    fi
    cell() { awk -F'\t' -v n="$1" '$1 ~ n { printf "%s/%s", $2, $4 }' "$out"; }
    printf '%-72s %-20s %-20s %-14s %-12s %s\n' "$label" "$(cell '_fps_min')" "$(cell '_fps_mean|_fps_lossy_camera')" \
      "$(cell '_incomplete')" "$(cell '_resent_packets')" "$(cell '_cpu_per_frame')" >>"$table"
  done
  cat "$table" >&2
fi
[ "$own_figures" = 1 ] || exit 0

# Merged into the results file: the one object per line that
# scripts/run-benchmarks.sh writes, earlier aravis_* entries dropped.
kept=()
if [ -f "$results" ]; then
  while IFS= read -r line; do
    kept+=("$(sed 's/^[[:space:]]*//; s/,[[:space:]]*$//' <<<"$line")")
  done < <(grep -E '^[[:space:]]*\{"name": ' "$results" | grep -Ev '"name": "aravis8?_')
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
