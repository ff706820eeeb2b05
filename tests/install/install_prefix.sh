#!/usr/bin/env bash
# Fills a fresh prefix from a build tree with `cmake --install`, every
# component, as a host developer installs Fennick.  The other tests of this
# folder then look only at that prefix, never at the build tree.
#
# Usage: install_prefix.sh <build dir> <prefix>
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix"
