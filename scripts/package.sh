#!/usr/bin/env bash
# Builds the release presets and writes the packages that hosts take into
# build/packages/:
#
#   Fennick-<version>-win32.zip            from win32-release
#   Fennick-<version>-linux-i686.tar.gz    from linux32-release
#   Fennick-<version>-linux-x86_64.tar.gz  from linux-release (with the Aravis library)
#
# Each holds one folder Fennick-<version>-<platform>/ with every install
# component (bin/ or lib/, include/, the import libraries and the CMake and
# pkg-config files), CHANGELOG.md, a README for hosts, the host guide in
# doc/, the grab example in examples/ with a CMake file that builds it
# against the package (and the stb header it writes PNG files with), and
# the CorAPI.dll check in tools/ with the list of operations it needs.  The
# version is the one project() sets.  Only the shipped targets are built,
# not the tests.
#
# Nothing is made while CHANGELOG.md lists unreleased changes or names
# another newest version than project() (scripts/check-changelog.sh).
#
# Usage: scripts/package.sh [preset...]   (default: the three above)
# Environment: FENNICK_CHANGELOG  the changelog to check and ship
#                                 (default CHANGELOG.md)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly default_presets=(win32-release linux32-release linux-release)
readonly out=build/packages
presets=("${@:-${default_presets[@]}}")

# The platform part of a package name.
platform_of() {
  case "$1" in
    win32-release) echo win32 ;;
    linux32-release) echo linux-i686 ;;
    linux-release) echo linux-x86_64 ;;
    *) echo "package: $1 is not a release preset" >&2; return 1 ;;
  esac
}

changelog=${FENNICK_CHANGELOG:-CHANGELOG.md}
project_version=$(sed -n -E 's/^project\(Fennick VERSION ([0-9]+\.[0-9]+\.[0-9]+).*/\1/p' CMakeLists.txt)
scripts/check-changelog.sh "$changelog" "$project_version" || exit 1

# What goes into every package beside the install: the host guide, the
# example with its build and its PNG writer, the CorAPI.dll check.
readonly example_files=(examples/grab.c examples/grab_platform.h examples/grab_platform_posix.c
                        examples/grab_platform_win32.c)
readonly tool_files=(scripts/check-corapi.sh scripts/pe-names.sh corapi/corapi.def)
add_host_files() {
  local stage=$1 preset=$2 stb_dir
  stb_dir=$(sed -n 's/^FENNICK_STB_INCLUDE_DIR:PATH=//p' "build/$preset/CMakeCache.txt")
  mkdir -p "$stage/doc" "$stage/examples/stb" "$stage/tools"
  cp docs/host-guide.md "$stage/doc/host-guide.md"
  cp "${example_files[@]}" "$stage/examples/"
  cp packaging/examples/CMakeLists.txt "$stage/examples/CMakeLists.txt"
  cp "$stb_dir/stb_image_write.h" "$stage/examples/stb/"
  cp "${tool_files[@]}" "$stage/tools/"
}

mkdir -p "$out"
for preset in "${presets[@]}"; do
  platform=$(platform_of "$preset")
  echo "=== package $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target fennick_shipped
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")
  name=Fennick-$version-$platform
  stage=$out/stage/$name
  rm -rf "$stage"
  cmake --install "build/$preset" --prefix "$stage" >/dev/null
  cp "$changelog" "$stage/CHANGELOG.md"
  cp packaging/README.md "$stage/README.md"
  add_host_files "$stage" "$preset"
  if [ "$platform" = win32 ]; then
    archive=$name.zip
    (cd "$out/stage" && cmake -E tar cf "../$archive" --format=zip "$name")
  else
    archive=$name.tar.gz
    tar -C "$out/stage" --owner=0 --group=0 --numeric-owner -czf "$out/$archive" "$name"
  fi
  echo "$out/$archive ($(du -k "$out/$archive" | cut -f1) KiB):"
  (cd "$out" && cmake -E tar tf "$archive" | sort | sed 's/^/  /')
done
rm -rf "$out/stage"
