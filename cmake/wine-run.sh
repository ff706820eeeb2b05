#!/usr/bin/env bash
# Runs one Windows test program under wine for CTest (the cross build's
# CMAKE_CROSSCOMPILING_EMULATOR).
#
# Usage: wine-run.sh <wine-prefix-dir> <program.exe> [arguments...]
#
# The wine prefix lives inside the build tree and is created on first use.
# Creation and the start of the wine server happen under a lock, so tests
# that ctest starts in parallel neither build the prefix twice nor start two
# servers.  The server and wine's system processes are started detached, with
# their standard streams on /dev/null: otherwise they inherit the first test's
# output pipe and ctest waits for them long after the test has finished.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 <wine-prefix-dir> <program.exe> [arguments...]" >&2
  exit 2
fi

prefix=$1
shift

# How long the server stays up after its last client, in seconds: long enough
# to span the gaps between tests, short enough to be gone soon after a run.
readonly server_persist_s=30
# wineserver's exit status when a server already runs for the prefix.
readonly server_already_running=2
# Written once the prefix is complete; a prefix without it is rebuilt.
readonly ready_marker=.fennick-prefix-ready

export WINEPREFIX=$prefix
# err+module keeps the loader's messages about missing DLLs, which plain -all
# hides (a missing DLL would otherwise be a bare exit code 53).
export WINEDEBUG=-all,err+module
# No Mono or Gecko installers: they would want a display or the network.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9

if [ ! -f "$prefix/$ready_marker" ]; then
  rm -rf "$prefix"
  mkdir -p "$prefix"
  # Started before wineboot so that the server wineboot uses is the
  # long-lived, detached one.
  wineserver -p"$server_persist_s" </dev/null >/dev/null 2>&1 || true
  if ! wineboot -i </dev/null >"$prefix.boot.log" 2>&1; then
    echo "wine-run: creating the wine prefix $prefix failed; see $prefix.boot.log" >&2
    exit 1
  fi
  touch "$prefix/$ready_marker"
fi

server_status=0
wineserver -p"$server_persist_s" </dev/null >/dev/null 2>&1 || server_status=$?
if [ "$server_status" -ne "$server_already_running" ]; then
  # A fresh server: start wine's system processes now, detached, rather than
  # from the test program.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi

flock -u 9
exec 9>&-

exec wine "$@"
