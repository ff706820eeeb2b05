#!/usr/bin/env bash
# Runs corapi-probe for a test and judges its report.
#
# Usage:
#   probe_case.sh run STATUS DIFFERING OUT -- COMMAND...
#       COMMAND (the probe and its arguments, with --out OUT) must exit with
#       STATUS; the check DIFFERING ("none" for none) must be the only one
#       whose line says it differs, and every other check must be ok; OUT
#       must hold the same verdict for every check.
#   probe_case.sh readback DIR -- COMMAND...
#       Runs COMMAND with --out DIR/first.cfg, then again with only
#       CORSIM_PROFILE=DIR/first.cfg (no CORSIM_CONFIG) and --out
#       DIR/second.cfg; the settings and verdicts of the two files (every
#       line but the comments) must be the same.
#   probe_case.sh alone STATUS DIR FILE... -- COMMAND... -- PATTERN...
#       Copies the files into an empty DIR, runs COMMAND there (its program
#       named as DIR/<name>) and expects STATUS and a line matching each
#       extended regular expression.
set -uo pipefail

readonly checks=(operations enumeration features camera_file one_frame stopped_wait timeout failed_open disconnect
                 buffer_reads live)

fail() {
  echo "probe_case: $*"
  exit 1
}

# Runs the command; its output (CR LF under wine made LF) goes to $output.
run_probe() {
  output=$("$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  printf '%s\n' "$output"
}

mode=${1:-}
shift || true
case "$mode" in
  run)
    [ $# -ge 5 ] && [ "$4" = "--" ] || fail "usage: run STATUS DIFFERING OUT -- COMMAND..."
    expected=$1 differing=$2 out=$3
    shift 4
    rm -f "$out"
    run_probe "$@"
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
    [ -f "$out" ] || fail "no file $out"
    for check in "${checks[@]}"; do
      if [ "$check" = "$differing" ]; then
        grep -Eq "^$check: differs" <<<"$output" || fail "$check does not differ"
        grep -Eq "^probe\\.$check = (differs|informative)$" "$out" || fail "$out does not say $check differs"
      else
        grep -Eq "^$check: ok: " <<<"$output" || fail "$check is not ok"
        grep -Eq "^probe\\.$check = ok$" "$out" || fail "$out does not say $check is ok"
      fi
    done
    ;;
  readback)
    [ $# -ge 3 ] && [ "$2" = "--" ] || fail "usage: readback DIR -- COMMAND..."
    dir=$1
    shift 2
    rm -rf "$dir" && mkdir -p "$dir"
    run_probe "$@" --out "$dir/first.cfg"
    [ -f "$dir/first.cfg" ] || fail "no first file"
    first_status=$status
    run_probe env -u CORSIM_CONFIG "CORSIM_PROFILE=$dir/first.cfg" "$@" --out "$dir/second.cfg"
    [ -f "$dir/second.cfg" ] || fail "no second file"
    [ "$status" -eq "$first_status" ] || fail "exit status $status read back, $first_status first"
    grep -v '^#' "$dir/first.cfg" | tr -d '\r' >"$dir/first.settings"
    grep -v '^#' "$dir/second.cfg" | tr -d '\r' >"$dir/second.settings"
    [ -s "$dir/first.settings" ] || fail "the first file holds no settings"
    diff "$dir/first.settings" "$dir/second.settings" || fail "the profile read back gave other answers"
    ;;
  alone)
    [ $# -ge 4 ] || fail "usage: alone STATUS DIR FILE... -- COMMAND... -- PATTERN..."
    expected=$1 dir=$2
    shift 2
    rm -rf "$dir" && mkdir -p "$dir"
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do cp "$1" "$dir/"; shift; done
    shift
    command=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do command+=("$1"); shift; done
    shift || true
    cd "$dir" || fail "cannot enter $dir"
    run_probe "${command[@]}"
    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
    for pattern in "$@"; do grep -Eq -- "$pattern" <<<"$output" || fail "no line matches: $pattern"; done
    ;;
  *)
    fail "usage: probe_case.sh run|readback|alone ..."
    ;;
esac
echo "probe_case: passed"
