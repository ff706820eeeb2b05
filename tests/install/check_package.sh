#!/usr/bin/env bash
# Checks a package that scripts/package.sh wrote: it holds exactly the
# expected files (no more, no fewer) in one folder named after it, and once
# unpacked somewhere else the consumer host builds against it with CMake
# and runs: the package is complete and relocatable.
#
# Usage: check_package.sh <archive> <toolchain file or none> [runner...]
#   e.g. check_package.sh build/packages/Fennick-1.0.0-win32.zip \
#          cmake/toolchain-mingw-i686.cmake cmake/wine-run.sh build/win32-release/wineprefix
set -euo pipefail
archive=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
toolchain=$2
shift 2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/check_common.sh"

name=$(basename "$archive")
name=${name%.zip}
name=${name%.tar.gz}
version=$(sed -E 's/^Fennick-([0-9]+\.[0-9]+\.[0-9]+)-.*/\1/' <<<"$name")
platform=${name#Fennick-$version-}
major=${version%%.*}

# The files every package holds, then those of its platform.
expected="CHANGELOG.md
README.md
include/corsim/corapi.h
include/corsim/corsim.h
include/fennick.h
include/fennick_callconv.h
include/fennick_version.h
lib/cmake/Fennick/FennickConfig.cmake
lib/cmake/Fennick/FennickConfigVersion.cmake"
linux_files="bin/corapi-probe
bin/corapi-probe.debug
lib/libcorapi_probe_checks.so
lib/libcorapi_probe_checks.so.debug
lib/libCorAPI.so
lib/libCorAPI.so.debug
lib/libFennick.so
lib/libFennick.so.$major
lib/libFennick.so.$version
lib/libFennick.so.$version.debug
lib/pkgconfig/fennick-simulator.pc
lib/pkgconfig/fennick.pc"
case "$platform" in
  win32)
    expected+="
bin/CorAPI.dll
bin/CorAPI.dll.debug
bin/corapi-probe.exe
bin/corapi-probe.exe.debug
bin/corapi_probe_checks.dll
bin/corapi_probe_checks.dll.debug
bin/Fennick.dll
bin/Fennick.dll.debug
lib/CorAPI.lib
lib/Fennick.def
lib/Fennick.lib
lib/libCorAPI.dll.a
lib/libFennick.dll.a" ;;
  linux-i686) expected+="
$linux_files" ;;
  linux-x86_64) expected+="
$linux_files
lib/fennick/aravis/libCorAPI.so
lib/fennick/aravis/libCorAPI.so.debug" ;;
  *) echo "check_package: unknown platform $platform" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$archive")
listed=$(cd "$work" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | sort)
wanted=$(sed "s|^|$name/|" <<<"$expected" | sort)
if [ "$listed" != "$wanted" ]; then
  fail "$(basename "$archive") does not hold exactly the expected files:"
  diff <(echo "$wanted") <(echo "$listed") || true
else
  echo "ok: $(basename "$archive") holds the $(wc -l <<<"$listed") expected files in $name/"
fi

if "$here/consumer_build.sh" cmake "$work/$name" "$work/consumer" "$toolchain" "$@" >"$work/consumer.log" 2>&1; then
  echo "ok: the consumer host builds against the unpacked package and runs"
else
  cat "$work/consumer.log"
  fail "the consumer host against the unpacked package"
fi
exit "$failed"
