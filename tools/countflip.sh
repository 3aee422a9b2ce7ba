#!/usr/bin/env bash
# Instructions of one flip-digit frame against one plain blit of the digits, per processor: the
# frame counter (bench/count/flipcount.cpp, built with TONVIK_BUILD_BENCHMARKS=ON) counted by
# callgrind in a native build, and under qemu-user one instruction at a time in the ARM builds of
# `tools/dev.sh cross` (its configure step and `--target flipcount` are enough). Each mode's
# frames averaged over the animation, and the dearest moments alone. The difference of N rounds
# and 0 rounds is the frames' share.
# Usage: countflip.sh [native build dir] [arm64 build dir] [armhf build dir]; an ARM build left
# out is not counted. The emulated runs take minutes each, TONVIK_JOBS of them at once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native_dir="${1:-$here/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="${TONVIK_JOBS:-4}"
frames=100  # per round
arm_rounds=1  # each run is minutes long under the emulator
modes=("flip" "rotate" "flip 60" "rotate 60" "flip 540" "rotate 540")
# The same hashing in every run, so two runs differ by their frames alone.
export QT_HASH_SEED=0

native() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$native_dir/bench/flipcount" "$@" \
        >/dev/null 2>&1
    callgrind_annotate "$work/cg" | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,
}

# emulated QEMU BUILD ARGS: the emulated program's instructions, one traced block each.
emulated() {
    local pigpio
    pigpio="$(sed -n 's/^TONVIK_PIGPIO_ROOT:[A-Z]*=//p' "$2/CMakeCache.txt")"
    "$1" -L / -E LD_LIBRARY_PATH="$pigpio/usr/lib" -singlestep -d nochain,exec -D /dev/stdout \
        "$2/bench/flipcount" "${@:3}" 2>/dev/null | grep -c '^Trace'
}

per_frame() {  # rounds, total of N rounds, total of 0 rounds
    echo $((($2 - $3) / (frames * $1)))
}
report() {  # processor, mode, frame, blit
    echo "$1, $2: $3 per frame, $(awk -v f="$3" -v b="$4" 'BEGIN { printf "%.2f", f / b }') blits"
}

# The emulated runs go side by side, each into a file of its own named after its arguments.
arm=()
[ -n "${2:-}" ] && arm+=("arm64 qemu-aarch64 $2")
[ -n "${3:-}" ] && arm+=("armhf qemu-arm $3")
(
    for target in "${arm[@]}"; do
        read -r name qemu dir <<<"$target"
        for what in "blit" "${modes[@]}"; do
            # The programs of 0 rounds are the same whatever the moment: one per mode.
            for args in "$arm_rounds $what" "0 ${what% *}"; do
                out="$work/$name $args"
                [ -e "$out" ] && continue
                while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
                # shellcheck disable=SC2086
                emulated "$qemu" "$dir" $args >"$out" &
            done
        done
    done
    wait
) &

rounds=2
blit=$(per_frame $rounds "$(native $rounds blit)" "$(native 0 blit)")
echo "x86-64, one blit: $blit"
for what in "${modes[@]}"; do
    # shellcheck disable=SC2086
    report x86-64 "$what" "$(per_frame $rounds "$(native $rounds $what)" "$(native 0 ${what% *})")" "$blit"
done

wait
for target in "${arm[@]}"; do
    read -r name _ <<<"$target"
    count() { cat "$work/$name $1 $2"; }
    blit=$(per_frame $arm_rounds "$(count $arm_rounds blit)" "$(count 0 blit)")
    echo "$name, one blit: $blit"
    for what in "${modes[@]}"; do
        report "$name" "$what" "$(per_frame $arm_rounds "$(count $arm_rounds "$what")" "$(count 0 "${what% *}")")" "$blit"
    done
done
