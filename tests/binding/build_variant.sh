#!/usr/bin/env bash
# Builds Fennick.dll in a build tree of its own with other settings, as a
# user does who configures the project with them, and copies it out.
#
# Usage: build_variant.sh SOURCE_DIR BUILD_DIR OUT_DIR [CMAKE_ARGUMENT...]
#   The build tree is kept between runs, so a second run only relinks.
set -euo pipefail

[ $# -ge 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR OUT_DIR [CMAKE_ARGUMENT...]" >&2; exit 2; }
source_dir=$1
build_dir=$2
out_dir=$3
shift 3

# Compile jobs of one variant build: several run at once beside other tests.
readonly build_jobs=4

cmake -S "$source_dir" -B "$build_dir" "$@" >"$build_dir.configure.log" 2>&1 || {
  cat "$build_dir.configure.log"
  echo "build_variant: configuring $build_dir failed"
  exit 1
}
grep '^-- Fennick: Fennick.dll' "$build_dir.configure.log" || true
cmake --build "$build_dir" --target Fennick --parallel "$build_jobs"
mkdir -p "$out_dir"
cp "$build_dir/bin/Fennick.dll" "$out_dir/Fennick.dll"
