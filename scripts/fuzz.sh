#!/usr/bin/env bash
# Builds the fuzz target (tests/fuzz/, libFuzzer with Debian's clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it from the seed
# corpus for a bounded time.  scripts/test-all.sh runs it for a minute; run
# it longer by hand:
#
#   scripts/fuzz.sh [seconds] [workers] [build folder]
#
# Defaults: 60 seconds, 1 worker, build/linux-fuzz.  It prints the executions,
# the rate (in all and per worker) and the coverage.  What the fuzzer finds
# new goes into <build folder>/corpus, never into the seed corpus; a failing
# input is written to <build folder>/crash-* and the script exits non-zero.
# Replay one with  GENIE_FUZZ_TRACE=1 <build folder>/genie_fuzz <file>  to
# see the calls it decodes into.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds="${1:-60}"
workers="${2:-1}"
build="${3:-build/linux-fuzz}"
readonly input_timeout_s=20  # an input that runs longer than this counts as a hang

cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

mkdir -p "$build/corpus"
build_abs="$(cd "$build" && pwd)"
seeds="$(pwd)/tests/fuzz/corpus"
log="$build_abs/fuzz.log"
fork=()
if [ "$workers" -gt 1 ]; then fork=(-fork="$workers"); fi
# Standard output of the library (its diagnostics) is closed: libFuzzer
# reports on standard error.
status=0
(cd "$build_abs" && ./genie_fuzz "${fork[@]}" -max_total_time="$seconds" -timeout="$input_timeout_s" \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$build_abs/" corpus "$seeds") >"$log" 2>&1 || status=$?
# The figures, from the last status line libFuzzer wrote: "#N DONE cov: ..."
# with one worker, "#N: cov: ... exec/s: R ... time: Ts" with several.
awk -v workers="$workers" -v seconds="$seconds" '
  /^#[0-9]+[:[:space:]]/ { line = $0 }
  /^Done [0-9]+ runs in [0-9]+ second/ { done_s = $5 }
  END {
    if (line == "") { print "fuzz: no status line in the log"; exit }
    n = line; sub(/^#/, "", n); sub(/[:[:space:]].*$/, "", n)
    cov = "-"; ft = "-"; corp = "-"; rate = "-"; t = seconds
    for (i = 1; i <= split(line, f, " "); ++i) {
      if (f[i] == "cov:") cov = f[i + 1]
      if (f[i] == "ft:") ft = f[i + 1]
      if (f[i] == "corp:") corp = f[i + 1]
      if (f[i] == "exec/s:") rate = f[i + 1]
      if (f[i] == "time:") { t = f[i + 1]; sub(/s$/, "", t) }
    }
    if (done_s != "") t = done_s
    if (t + 0 > 0) rate = sprintf("%.0f", n / t)
    printf "fuzz: %d executions in %ss with %d worker(s): %s exec/s, %.0f exec/s per worker\n", n, t, workers, rate, rate / workers
    printf "fuzz: coverage %s edges, %s features, corpus %s\n", cov, ft, corp
  }' "$log"
if [ "$status" -ne 0 ]; then
  grep -E 'ERROR|genie_fuzz: |SUMMARY|Test unit written' "$log" | head -n 20 || true
  echo "fuzz: FAILED (see $log)"
  exit "$status"
fi
echo "fuzz: no failure in ${seconds}s"
