#!/usr/bin/env bash
# Puts a Fennick.dll and a CorAPI.dll side by side in a folder of their own,
# as a host deploys them, and runs the binding host program there.
#
# Usage: host_case.sh CASE_DIR FENNICK_DLL CORAPI_DLL STATUS [PATTERN...] -- HOST_COMMAND...
#   STATUS, the patterns and the command are those of expect.sh.
set -euo pipefail

[ $# -ge 5 ] || { echo "usage: $0 CASE_DIR FENNICK_DLL CORAPI_DLL STATUS [PATTERN...] -- HOST_COMMAND..." >&2; exit 2; }
case_dir=$1
fennick_dll=$2
corapi_dll=$3
shift 3

rm -rf "$case_dir"
mkdir -p "$case_dir"
cp "$fennick_dll" "$case_dir/Fennick.dll"
cp "$corapi_dll" "$case_dir/CorAPI.dll"
cd "$case_dir"
exec "$(dirname "${BASH_SOURCE[0]}")/expect.sh" "$@"
