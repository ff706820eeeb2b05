#!/usr/bin/env bash
# Builds the native Linux configuration and runs the demo host program on
# four simulated cameras.  The images land in build/demo-images/ (or in the
# folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-build/demo-images}"
cmake --preset linux >/dev/null
cmake --build --preset linux --target fennick_demo >/dev/null
./build/linux/bin/fennick_demo "$out"
