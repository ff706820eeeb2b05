#!/usr/bin/env bash
# Checks the installed Fennick.dll as the Windows loader and a host's linker
# see it: exactly the exports of the .def, imports from KERNEL32.dll,
# msvcrt.dll and CorAPI.dll only, no debug sections (the debug information
# is in Fennick.dll.debug beside it, named by .gnu_debuglink, in DWARF 4,
# and gdb reads it from the DLL alone), and a version resource with the
# project's version.
#
# Usage: check_dll_tables.sh <objdump> <prefix> <Fennick.def> <version>
set -euo pipefail
objdump=$1
prefix=$2
def=$3
version=$4
dll=$prefix/bin/Fennick.dll
readonly expected_imports="CorAPI.dll KERNEL32.dll msvcrt.dll"

source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

headers=$("$objdump" -p "$dll")

# The names in the export table's name pointer table, one per line.
check_exports_match_def "$def" "$(awk '/^\[Ordinal\/Name Pointer\] Table/ { in_table = 1; next }
               in_table && /^\t\[ *[0-9]+\] / { print $NF; next }
               in_table { in_table = 0 }' <<<"$headers")"

imports=$(awk '/DLL Name:/ { print $3 }' <<<"$headers" | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$imports" != "$expected_imports" ]; then
  fail "imports are from '$imports', not from '$expected_imports'"
else
  echo "ok: imports from $imports only"
fi

sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { print $2 }')
if grep -q '^\.debug' <<<"$sections"; then
  fail "debug sections in the shipped DLL: $(grep '^\.debug' <<<"$sections" | tr '\n' ' ')"
elif ! grep -qx '\.gnu_debuglink' <<<"$sections"; then
  fail "no .gnu_debuglink naming the debug file"
elif ! "$objdump" -h "$dll.debug" | grep -q '\.debug_info'; then
  fail "$dll.debug holds no debug information"
else
  echo "ok: no debug sections; the debug information is in $(basename "$dll").debug"
fi

# The debug file is DWARF 4, the version wine's debugger reads, and gdb
# finds it through .gnu_debuglink from the shipped DLL alone: an address of
# a backtrace from a site resolves to Fennick's source.
# The runtime's own objects keep the version they were built with; the unit
# that holds the exports is ours (with link-time optimisation it is the
# link's own unit, not one named after a source file).
unit_version=$("$objdump" --dwarf=info "$dll.debug" |
  awk '/^ *Version:/ { version = $2 } /DW_AT_name *: ztGenieSetup$/ && !found { print version; found = 1 }')
if [ "$unit_version" != 4 ]; then
  fail "the exports' unit in $dll.debug is DWARF ${unit_version:-absent}, not 4"
elif ! command -v gdb >/dev/null; then
  fail "gdb not found (scripts/install-deps.sh installs it)"
# The function, not its first line: with link-time optimisation that line
# can be code inlined from another file.
elif ! gdb -nx -batch -ex 'info functions ztGenieSetup' "$dll" 2>&1 | grep -q 'entry_points\.cpp'; then
  fail "gdb does not resolve ztGenieSetup of $dll to its source: $(gdb -nx -batch -ex 'info functions ztGenieSetup' "$dll" 2>&1)"
else
  echo "ok: DWARF 4 in $(basename "$dll").debug, and gdb resolves ztGenieSetup of the stripped DLL to its source"
fi

# Version resource strings are UTF-16.
resource=$(strings -el "$dll")
if grep -qx 'FileVersion' <<<"$resource" && grep -qx "$version" <<<"$resource"; then
  echo "ok: version resource with FileVersion $version"
else
  fail "no version resource with FileVersion $version"
fi
exit "$failed"
