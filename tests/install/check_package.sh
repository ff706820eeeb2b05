#!/usr/bin/env bash
# Checks a package that scripts/package.sh wrote: it holds exactly the
# expected files (no more, no fewer) in one folder named after it, and once
# unpacked somewhere else the consumer host builds against it with CMake
# and runs, the grab example builds from the package's own examples/ folder
# and takes a frame from each simulated camera, and the CorAPI.dll check in
# tools/ works from there with its own list of operations: the package is
# complete, relocatable and enough for a host developer on its own.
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
doc/host-guide.md
examples/CMakeLists.txt
examples/grab.c
examples/grab_platform.h
examples/grab_platform_posix.c
examples/grab_platform_win32.c
examples/stb/stb_image_write.h
tools/check-corapi.sh
tools/corapi.def
tools/pe-names.sh
include/corsim/corapi.h
include/corsim/corsim.h
include/fennick.h
include/fennick_callconv.h
include/fennick_version.h
lib/cmake/Fennick/FennickConfig.cmake
lib/cmake/Fennick/FennickConfigVersion.cmake"
linux_files="lib/libCorAPI.so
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
# The example, from the package alone.  The default simulated cameras are
# four; the first frame of each lands in a PNG file.
example=$work/example
example_args=(-S "$work/$name/examples" -B "$example" -G Ninja)
if [ "$toolchain" != none ]; then
  example_args+=(-DCMAKE_TOOLCHAIN_FILE="$(realpath "$toolchain")" -DFennick_DIR="$work/$name/lib/cmake/Fennick")
else
  example_args+=(-DCMAKE_PREFIX_PATH="$work/$name")
fi
if cmake "${example_args[@]}" >"$work/example.log" 2>&1 && cmake --build "$example" >>"$work/example.log" 2>&1; then
  grab=$(find "$example" -maxdepth 1 -name 'grab*' -type f | head -n1)
  if (cd "$example" && "$@" "$grab" --frames 1 --out images) >>"$work/example.log" 2>&1 &&
     [ "$(find "$example/images" -name 'slot*_frame0.png' -size +0 | wc -l)" = 4 ]; then
    echo "ok: the example builds from the unpacked package and writes a frame of each of the 4 cameras"
  else
    cat "$work/example.log"
    fail "the example from the unpacked package does not write the 4 frames"
  fi
else
  cat "$work/example.log"
  fail "the example does not build from the unpacked package"
fi

# The CorAPI.dll check, from a copy of tools/ that nothing else is beside.
tools=$work/tools-alone
cp -r "$work/$name/tools" "$tools"
if [ "$platform" = win32 ]; then
  if "$tools/check-corapi.sh" "$work/$name/bin/CorAPI.dll" "$work/$name/bin/Fennick.dll" >"$work/check.log" 2>&1; then
    echo "ok: tools/check-corapi.sh passes the simulator's CorAPI.dll for the package's Fennick.dll"
  else
    cat "$work/check.log"
    fail "tools/check-corapi.sh on the package's own DLLs"
  fi
else
  # No 32-bit DLL in a Linux package: the check must get as far as the
  # file, which is not one, having read its list of operations.
  check_status=0
  "$tools/check-corapi.sh" "$work/$name/README.md" >"$work/check.log" 2>&1 || check_status=$?
  if [ "$check_status" != 0 ] && ! grep -q 'list of operations\|no operations' "$work/check.log"; then
    echo "ok: tools/check-corapi.sh reads its own list of operations"
  else
    cat "$work/check.log"
    fail "tools/check-corapi.sh does not find its list of operations"
  fi
fi
exit "$failed"
