#!/usr/bin/env bash
# Checks the installed Linux libraries: libFennick.so carries its major
# version as SONAME (libFennick.so.<major>, a link to the versioned file) and
# exports exactly the names of the .def; no installed library has a run path
# other than $ORIGIN (none may name the build or source tree, or any absolute
# folder); none carries debug sections (they are in <file>.debug beside it).
#
# Usage: check_elf_run_paths.sh <prefix> <Fennick.def> <version>
set -euo pipefail
prefix=$1
def=$2
version=$3
major=${version%%.*}

source "$(dirname "${BASH_SOURCE[0]}")/check_common.sh"

libdir=$(dirname "$(find "$prefix" -name "libFennick.so.$version" | head -n1)")
if [ ! -f "$libdir/libFennick.so.$version" ]; then
  echo "FAILED: no libFennick.so.$version under $prefix"
  exit 1
fi
if [ "$(readlink "$libdir/libFennick.so.$major")" != "libFennick.so.$version" ]; then
  fail "libFennick.so.$major is not a link to libFennick.so.$version"
fi
soname=$(readelf -d "$libdir/libFennick.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
if [ "$soname" != "libFennick.so.$major" ]; then
  fail "SONAME is '$soname', not libFennick.so.$major"
else
  echo "ok: SONAME $soname"
fi

check_exports_match_def "$def" "$(readelf --dyn-syms -W "$libdir/libFennick.so.$version" |
  awk '$4 == "FUNC" && $5 == "GLOBAL" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }')"

while IFS= read -r -d '' file; do
  case "$file" in *.debug) continue ;; esac
  readelf -h "$file" >/dev/null 2>&1 || continue
  paths=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  if [ -n "$paths" ] && [ "$paths" != '$ORIGIN' ]; then
    fail "${file#$prefix/} has run path '$paths'"
  else
    echo "ok: ${file#$prefix/} run path '${paths:-none}'"
  fi
  if readelf -S -W "$file" | grep -q ' \.debug_'; then
    fail "${file#$prefix/} carries debug sections"
  elif [ ! -f "$file.debug" ]; then
    fail "${file#$prefix/} has no debug file beside it"
  fi
done < <(find "$prefix" -type f -name '*.so*' -print0)
exit "$failed"
