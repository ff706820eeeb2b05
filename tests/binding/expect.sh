#!/usr/bin/env bash
# Runs a command for a test and passes when it exits with the status given
# and its output has a line matching each pattern (extended regular
# expressions, as grep -E).  The output is printed either way, so a failing
# test shows what the command said.
#
# Usage: expect.sh STATUS [PATTERN...] -- COMMAND [ARGUMENTS...]
set -uo pipefail

[ $# -ge 3 ] || { echo "usage: $0 STATUS [PATTERN...] -- COMMAND [ARGUMENTS...]" >&2; exit 2; }
expected_status=$1
shift
patterns=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  patterns+=("$1")
  shift
done
[ "${1:-}" = "--" ] || { echo "expect: no -- before the command" >&2; exit 2; }
shift

# Programs run under wine end their lines with CR LF.
output=$("$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
printf '%s\n' "$output"

verdict=0
if [ "$status" -ne "$expected_status" ]; then
  echo "expect: exit status $status, expected $expected_status"
  verdict=1
fi
for pattern in ${patterns[@]+"${patterns[@]}"}; do
  if ! grep -Eq -- "$pattern" <<<"$output"; then
    echo "expect: no line matches: $pattern"
    verdict=1
  fi
done
exit "$verdict"
