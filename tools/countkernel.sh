#!/usr/bin/env bash
# Instructions of one 4096-point transform with its power spectrum, per processor: the emulated
# ARM ones counted by qemu-user one instruction at a time, the native ones by callgrind. Timings
# under an emulator mean nothing; instruction counts do. Needs the cross set-up of
# `tools/dev.sh cross` (compilers, qemu-user, multiarch) and valgrind.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runs=20
flags=(-std=c++17 -O2 -fPIC -DQT_NO_VERSION_TAGGING -I"$here" $(pkg-config --cflags Qt5Core))
sources=("$here/bench/count/kernelcount.cpp" "$here/audio/oxfftkernel.cpp")

# Instructions of the whole program for N runs; the difference of two N is the kernel's share.
emulated() { "$1" -L / -singlestep -d nochain,exec -D /dev/stdout "$2" "${@:3}" | grep -c '^Trace'; }
native() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$@" >/dev/null 2>&1
    callgrind_annotate "$work/cg" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,
}
per_run() { echo $(( ($2 - $1) / runs )); }

g++ "${flags[@]}" "${sources[@]}" -o "$work/amd64"
echo "x86-64, four lanes (AVX2): $(per_run "$(native "$work/amd64" 0 wide)" "$(native "$work/amd64" $runs wide)")"
echo "x86-64, two lanes (SSE2): $(per_run "$(native "$work/amd64" 0)" "$(native "$work/amd64" $runs)")"
aarch64-linux-gnu-g++ "${flags[@]}" "${sources[@]}" -o "$work/arm64"
echo "arm64, two lanes (NEON): $(per_run "$(emulated qemu-aarch64 "$work/arm64" 0)" "$(emulated qemu-aarch64 "$work/arm64" $runs)")"
arm-linux-gnueabihf-g++ "${flags[@]}" "${sources[@]}" -o "$work/armhf"
echo "armhf, plain scalars: $(per_run "$(emulated qemu-arm "$work/armhf" 0)" "$(emulated qemu-arm "$work/armhf" $runs)")"
