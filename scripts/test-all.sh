#!/usr/bin/env bash
# Configures, builds and tests every configuration in turn, with warnings as
# errors, and prints one line per configuration and the total time.
#
# Usage: scripts/test-all.sh [preset...]   (default: all of them, in order,
#                                          then the release builds and their
#                                          packages, then the fuzz target
#                                          for a minute)
# Environment:
#   FENNICK_FUZZ_SECONDS  how long the fuzz target runs (default 60; 0 skips it).
#                         A run given presets tests only those: it skips the
#                         release step and the fuzz target, whatever this says.
#
# The release step makes the packages from the release presets with
# scripts/package.sh and checks each one; it builds and runs the whole
# suite in the 32-bit release builds (the shipped DLL under wine, and its
# Linux twin), since those optimised builds are what hosts get, and the
# tests of an installed prefix (tests/install/) in the x86-64 one.
#
# A failing step does not stop the run: the remaining configurations are
# still tried, so one run shows everything that is broken.  The exit status
# is non-zero if any step of any configuration failed.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly default_presets=(linux linux32 win32 linux-asan linux-tsan)
readonly release_presets=(win32-release linux32-release linux-release)
readonly release_suite_presets=(win32-release linux32-release)
readonly test_jobs=8

fuzz_seconds="${FENNICK_FUZZ_SECONDS:-60}"
run_release=1
if [ $# -gt 0 ]; then
  presets=("$@")
  fuzz_seconds=0
  run_release=0
else
  presets=("${default_presets[@]}")
fi

now_ms() { date +%s%3N; }
seconds_since() { awk -v a="$1" -v b="$(now_ms)" 'BEGIN { printf "%.1f", (b - a) / 1000 }'; }

summary=()
failed=0
run_start=$(now_ms)

for preset in "${presets[@]}"; do
  echo "=== $preset"
  log_dir=build/$preset
  status=PASS
  detail=""

  step_start=$(now_ms)
  if ! cmake --preset "$preset" -DFENNICK_WERROR=ON; then
    status="FAIL (configure)"
  fi
  t_configure=$(seconds_since "$step_start")

  t_build=-
  if [ "$status" = PASS ]; then
    step_start=$(now_ms)
    if ! cmake --build --preset "$preset"; then
      status="FAIL (build)"
    fi
    t_build=$(seconds_since "$step_start")
  fi

  t_test=-
  if [ "$status" = PASS ]; then
    step_start=$(now_ms)
    mkdir -p "$log_dir"
    if ! ctest --preset "$preset" --output-on-failure -j"$test_jobs" 2>&1 | tee "$log_dir/test-all.ctest.log"; then
      status="FAIL (test)"
    fi
    t_test=$(seconds_since "$step_start")
    detail=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log_dir/test-all.ctest.log" | tail -n1)
  fi

  [ "$status" = PASS ] || failed=1
  summary+=("$(printf '%-12s %-17s configure %5ss  build %5ss  test %5ss  %s' \
    "$preset" "$status" "$t_configure" "$t_build" "$t_test" "$detail")")
done

if [ "$run_release" = 1 ]; then
  echo "=== release builds and packages"
  step_start=$(now_ms)
  status=PASS
  for preset in "${release_presets[@]}"; do
    cmake --preset "$preset" -DFENNICK_WERROR=ON >/dev/null || status="FAIL (configure $preset)"
  done
  if [ "$status" = PASS ] && ! scripts/package.sh "${release_presets[@]}"; then
    status="FAIL (package)"
  fi
  if [ "$status" = PASS ]; then
    for preset in "${release_presets[@]}"; do
      if [[ " ${release_suite_presets[*]} " == *" $preset "* ]]; then
        if ! cmake --build --preset "$preset"; then
          status="FAIL (build $preset)"
        elif ! ctest --preset "$preset" --output-on-failure -j"$test_jobs" 2>&1 | tee "build/$preset/test-all.ctest.log"; then
          status="FAIL (test $preset: $(grep -Eo '[0-9]+ tests failed out of [0-9]+' "build/$preset/test-all.ctest.log" | tail -n1))"
        fi
      elif ! ctest --preset "$preset" -R '^(install|consumer)_' --output-on-failure -j"$test_jobs"; then
        status="FAIL (test $preset)"
      fi
    done
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32-release/CMakeCache.txt)
    packages=build/packages/Fennick-$version
    wine_runner=("$PWD/cmake/wine-run.sh" "$PWD/build/win32-release/wineprefix")
    tests/install/check_package.sh "$packages-win32.zip" \
      cmake/toolchain-mingw-i686.cmake "${wine_runner[@]}" || status="FAIL (package check)"
    tests/install/check_package.sh "$packages-linux-i686.tar.gz" \
      cmake/toolchain-linux-m32.cmake || status="FAIL (package check)"
    tests/install/check_package.sh "$packages-linux-x86_64.tar.gz" none || status="FAIL (package check)"
  fi
  [ "$status" = PASS ] || failed=1
  summary+=("$(printf '%-12s %-17s %s (%ss)' release "$status" "${release_presets[*]}, packages; whole suite in ${release_suite_presets[*]}" "$(seconds_since "$step_start")")")
fi

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "=== fuzz ($fuzz_seconds s)"
  mkdir -p build
  step_start=$(now_ms)
  status=PASS
  if ! scripts/fuzz.sh "$fuzz_seconds" 1 build/linux-fuzz 2>&1 | tee build/linux-fuzz.summary.log; then
    status=FAIL
    failed=1
  fi
  detail=$(grep -Eo '^fuzz: [0-9]+ executions in [0-9]+s' build/linux-fuzz.summary.log | tail -n1)
  summary+=("$(printf '%-12s %-17s %s (%ss)' fuzz "$status" "$detail" "$(seconds_since "$step_start")")")
fi

echo
echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "total $(seconds_since "$run_start")s"
exit "$failed"
