#!/usr/bin/env bash
# CI: the cross builds for the Pi's processors, their tests under qemu-user, their packages.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
for arch in ${TONVIK_CROSS_ARCHES:-arm64 armhf}; do
    start=$SECONDS
    bash "$here/tools/dev.sh" cross "$arch"
    echo "Cross build and emulated tests for $arch: $((SECONDS - start)) s"
done
