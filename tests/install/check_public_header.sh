#!/usr/bin/env bash
# Compiles the installed public header on its own (only the prefix's include
# folder on the path, so no header of Fennick's source tree can be reached)
# as C89, C99 and C++, with -Wall -Wextra -pedantic and warnings as errors,
# and checks that its version macros are the project's version.  For a
# Windows compiler it also checks that a host's calls go through the DLL's
# import slots (__imp__ztGenieSetup): the header declares the exports
# dllimport unless Fennick itself is being built.
#
# Usage: check_public_header.sh <prefix> <version> <C compiler> <C++ compiler> [compiler flags...]
set -euo pipefail
prefix=$1
version=$2
cc=$3
cxx=$4
shift 4
flags=("$@" -Wall -Wextra -pedantic -Werror -I"$prefix/include")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
IFS=. read -r major minor patch <<<"$version"
cat >"$work/uses_header.c" <<SRC
#include "fennick.h"
#if FENNICK_VERSION_MAJOR != $major || FENNICK_VERSION_MINOR != $minor || FENNICK_VERSION_PATCH != $patch
#error "the header's version is not $version"
#endif
/* Something of each kind the header declares, so that a mistake in it
 * shows up whatever the compiler leaves unchecked in declarations alone. */
static tGenie tRecord;
int32_t (FENNICK_CDECL *pfnSetup)(int32_t, int32_t *, int32_t *, tGenie *) = ztGenieSetup;
int UsesHeader(void) {
  int32_t iWidth, iHeight;
  return ztGenieSetup(0, &iWidth, &iHeight, &tRecord) == 0 && tRecord.lMagic == GENIE_MAGIC && pfnSetup != 0;
}
SRC
cp "$work/uses_header.c" "$work/uses_header.cpp"

failed=0
check() {
  if "$@" -c -o "$work/out.o"; then
    echo "ok: $*"
  else
    echo "FAILED: $*"
    failed=1
  fi
}
check "$cc" -std=c89 "${flags[@]}" "$work/uses_header.c"
check "$cc" -std=c99 "${flags[@]}" "$work/uses_header.c"
check "$cxx" -std=c++98 "${flags[@]}" "$work/uses_header.cpp"
check "$cxx" -std=c++20 "${flags[@]}" "$work/uses_header.cpp"

if "$cc" -dumpmachine | grep -Eq 'mingw|windows'; then
  if "$cc" -std=c99 "${flags[@]}" -S -o "$work/uses_header.s" "$work/uses_header.c" &&
    grep -q '__imp__ztGenieSetup' "$work/uses_header.s"; then
    echo "ok: a host imports ztGenieSetup through __imp__ztGenieSetup"
  else
    echo "FAILED: a host's reference to ztGenieSetup does not go through the DLL's import slot"
    failed=1
  fi
fi
exit "$failed"
