#!/usr/bin/env bash
# Instructions of one flip-digit frame against one plain blit of the digits, counted by callgrind
# on the frame counter of a native build (bench/count/flipcount.cpp, built with
# TONVIK_BUILD_BENCHMARKS=ON): each mode's frames averaged over the animation, and the dearest
# moments alone. The difference of two runs is the frames' share. Usage: countflip.sh [build dir]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
counter="${1:-$here/build}/bench/flipcount"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rounds=2  # of 100 frames each

total() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$counter" "$@" >/dev/null 2>&1
    callgrind_annotate "$work/cg" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,
}
per_frame() { echo $((($(total "$rounds" "$@") - $(total 0 "$@")) / (100 * rounds))); }

blit=$(per_frame blit)
echo "x86-64, one blit: $blit"
for what in "flip" "rotate" "flip 60" "rotate 60" "flip 540" "rotate 540"; do
    # shellcheck disable=SC2086
    frame=$(per_frame $what)
    echo "x86-64, $what: $frame per frame, $(awk -v f="$frame" -v b="$blit" 'BEGIN { printf "%.2f", f / b }') blits"
done
