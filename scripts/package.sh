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
# pkg-config files), CHANGELOG.md and a README for hosts.  The version is
# the one project() sets.  Only the shipped targets are built, not the tests.
#
# Usage: scripts/package.sh [preset...]   (default: the three above)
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
  cp CHANGELOG.md "$stage/CHANGELOG.md"
  cp packaging/README.md "$stage/README.md"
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
