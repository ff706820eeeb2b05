#!/usr/bin/env bash
# Builds the native Linux configuration and runs the Aravis demo host
# program on three simulated GigE Vision cameras (arv-fake-gv-camera-0.8),
# all inside network namespaces that scripts/aravis-netns.sh makes and
# removes again; it needs root for them.  The images land in
# build/demo-images-aravis/ (or in the folder given as the first argument).
set -euo pipefail
cd "$(dirname "$0")/.."

readonly cameras=3
readonly timeout_s=120

out="${1:-build/demo-images-aravis}"
if [ "$(id -u)" -ne 0 ]; then
  echo "run-demo-aravis: needs root, for the network namespaces that keep the cameras off the machine's network" >&2
  exit 1
fi
cmake --preset linux >/dev/null
cmake --build --preset linux --target fennick_aravis_demo >/dev/null
scripts/aravis-netns.sh --cameras "$cameras" --timeout "$timeout_s" -- \
  ./build/linux/tools/aravis_demo/fennick_aravis_demo "$out"
