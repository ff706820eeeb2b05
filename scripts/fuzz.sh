#!/usr/bin/env bash
# Builds the fuzz target (tests/fuzz/, libFuzzer with Debian's clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it from the seed
# corpus for a bounded time.  scripts/test-all.sh runs it for a minute; run
# it longer by hand:
#
#   scripts/fuzz.sh [seconds] [workers] [build folder]
#
# Defaults: 60 seconds, 1 worker, build/linux-fuzz.  What the fuzzer finds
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
grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec)|^#[0-9]+.*DONE|^Done [0-9]+ runs' "$log" || true
if [ "$status" -ne 0 ]; then
  grep -E 'ERROR|genie_fuzz: |SUMMARY|Test unit written' "$log" | head -n 20 || true
  echo "fuzz: FAILED (see $log)"
  exit "$status"
fi
echo "fuzz: no failure in ${seconds}s"
