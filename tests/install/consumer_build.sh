#!/usr/bin/env bash
# Builds the consumer host (consumer/) outside Fennick's tree against an
# installed prefix, the way a customer's build would, and runs it.
#
# Usage: consumer_build.sh cmake     <prefix> <work dir> <toolchain file or none> [runner...]
#        consumer_build.sh pkgconfig <prefix> <work dir> <C compiler> [C flags...]
#        consumer_build.sh clang-cl  <prefix> <work dir> [runner...]
#        consumer_build.sh subdirectory <Fennick source dir> <work dir>
#
#   cmake      its own CMake project, find_package(Fennick); for a cross
#              build the toolchain file is the one Fennick was built with
#   pkgconfig  one compiler call with the flags of `pkg-config fennick-simulator`
#   clang-cl   compiled by clang-cl for i686-pc-windows-msvc on mingw-w64's C
#              headers, linked by lld-link against the MSVC-format import
#              libraries Fennick.lib and CorAPI.lib with SafeSEH on
#   subdirectory  Fennick's source tree added to the host's own CMake build,
#              no install at all
#
# The runner (e.g. cmake/wine-run.sh <wine prefix>) runs a Windows program.
set -euo pipefail
mode=$1
prefix=$(cd "$2" && pwd)
work=$3
shift 3
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/consumer" && pwd)
rm -rf "$work"
mkdir -p "$work"

# Finds the first of the named programs on the PATH.
find_tool() {
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null; then command -v "$name"; return 0; fi
  done
  echo "consumer_build: none of $* found (scripts/install-deps.sh installs them)" >&2
  return 1
}

case "$mode" in
  cmake)
    toolchain=$1
    shift
    args=(-S "$source_dir" -B "$work" -G Ninja)
    if [ "$toolchain" != none ]; then
      toolchain=$(realpath "$toolchain")
      # A cross toolchain confines find_package to its own root: name the
      # package's folder directly, as such a host must.
      args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DFennick_DIR="$prefix/lib/cmake/Fennick")
    else
      args+=(-DCMAKE_PREFIX_PATH="$prefix")
    fi
    cmake "${args[@]}"
    cmake --build "$work"
    program=$(find "$work" -maxdepth 1 -name 'consumer_host*' -type f | head -n1)
    ;;
  pkgconfig)
    cc=$1
    shift
    c_flags=("$@")
    set --
    pc_dir=$(dirname "$(find "$prefix" -name fennick.pc | head -n1)")
    read -r -a pc_flags <<<"$(PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$pc_dir" pkg-config --cflags --libs fennick-simulator)"
    echo "pkg-config fennick-simulator: ${pc_flags[*]}"
    libdir=$(PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$pc_dir" pkg-config --variable=libdir fennick)
    program=$work/consumer_host
    "$cc" "${c_flags[@]}" -std=c99 -Wall -Wextra -pedantic -Werror "$source_dir/consumer_host.c" "${pc_flags[@]}" \
      -Wl,-rpath,"$libdir" -o "$program"
    ;;
  clang-cl)
    clang_cl=$(find_tool clang-cl clang-cl-14)
    lld_link=$(find_tool lld-link lld-link-14)
    dlltool=$(find_tool llvm-dlltool llvm-dlltool-14)
    # mingw-w64's C headers; their printf must be msvcrt's own, not mingw's
    # replacement, which lives in a library we do not link.
    readonly mingw_include=/usr/i686-w64-mingw32/include
    cl_flags=(--target=i686-pc-windows-msvc /nologo /c /O2 /GS- /W4 /WX /X -imsvc "$mingw_include"
      -D__USE_MINGW_ANSI_STDIO=0)
    "$dlltool" -m i386 -D msvcrt.dll -d "$source_dir/msvcrt.def" -l "$work/msvcrt.lib"
    "$clang_cl" "${cl_flags[@]}" -I"$prefix/include" -I"$prefix/include/corsim" \
      /Fo"$work/consumer_host.obj" -- "$source_dir/consumer_host.c"
    "$clang_cl" "${cl_flags[@]}" /Fo"$work/msvc_startup.obj" -- "$source_dir/msvc_startup.c"
    program=$work/consumer_host.exe
    "$lld_link" /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib /safeseh /out:"$program" \
      "$work/consumer_host.obj" "$work/msvc_startup.obj" \
      "$prefix/lib/Fennick.lib" "$prefix/lib/CorAPI.lib" "$work/msvcrt.lib"
    cp "$prefix/bin/Fennick.dll" "$prefix/bin/CorAPI.dll" "$work/"
    ;;
  subdirectory)
    cmake -S "$(dirname "$source_dir")/subdirectory" -B "$work" -G Ninja -DFENNICK_SOURCE_DIR="$prefix"
    cmake --build "$work" --target consumer_host
    program=$work/consumer_host
    ;;
  *)
    echo "consumer_build: unknown mode $mode" >&2
    exit 2
    ;;
esac

echo "running $program"
"$@" "$program"
