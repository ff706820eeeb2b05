#!/usr/bin/env bash
# Installs, from Debian's packages, everything the three builds, the tests, the
# demo, the benchmarks and the trace report need, and does nothing when all of
# it is present.
set -euo pipefail

packages=(
  cmake ninja-build g++ g++-multilib
  g++-mingw-w64-i686-posix mingw-w64-i686-dev
  wine wine32:i386
  libgtest-dev googletest libbenchmark-dev libbenchmark-dev:i386 libpng-dev libstb-dev
  clang libclang-rt-14-dev llvm lld
  libaravis-dev libusb-1.0-0-dev aravis-tools aravis-tools-cli iproute2
  clang-tools-14 pkg-config gdb
  python3 python3-matplotlib
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# wine's 32-bit half lives in the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
