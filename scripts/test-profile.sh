#!/usr/bin/env bash
# Runs the library's tests against a site's camera library as corapi-probe
# found it: the simulator reads the probe's file as its profile
# (CORSIM_PROFILE) and behaves as that library did, and the tests of each
# preset run on it.  The simulator's own tests (label simulator), which test
# its ordinary behaviour, the probe's (which set their own), and the Aravis
# suite are left out.  Each preset must have been built (scripts/test-all.sh
# or cmake --build --preset P).
#
# Usage: scripts/test-profile.sh PROFILE [preset...]   (default: linux)
#   PROFILE may also be simulator settings text in place of a file, e.g.
#   'stopped_wait = timeout_at_once', which is put in CORSIM_CONFIG instead.
# Exit status: ctest's of the last preset that failed, else 0.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

[ $# -ge 1 ] || { echo "usage: $0 PROFILE [preset...]" >&2; exit 2; }
profile=$1
shift
presets=("${@:-linux}")

if [ -f "$profile" ]; then
  export CORSIM_PROFILE
  CORSIM_PROFILE=$(cd "$(dirname "$profile")" && pwd)/$(basename "$profile")
  unset CORSIM_CONFIG
  echo "=== the simulator's profile: $CORSIM_PROFILE"
else
  export CORSIM_CONFIG=$profile
  unset CORSIM_PROFILE
  echo "=== the simulator's settings: $CORSIM_CONFIG"
fi
status=0
for preset in "${presets[@]}"; do
  echo "=== ctest --preset $preset"
  ctest --preset "$preset" -j8 -LE simulator -E 'aravis|^probe\.' || status=$?
done
exit "$status"
