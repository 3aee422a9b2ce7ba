#!/usr/bin/env bash
# CPU of the whole program over a minute on its clock page and on its player page, against a
# minimal Qt program and against gst-launch-1.0 playing the same local stream.
#   bench/cpu.sh [build folder] [seconds]     (build with tools/dev.sh test; needs gstreamer1.0-tools)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
seconds="${2:-60}"
warmup=5
driver="$build/bench/tonvikcpu"
[ -x "$driver" ] || { echo "no $driver: build with tools/dev.sh test" >&2; exit 1; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 missing: apt-get install gstreamer1.0-tools" >&2; exit 1; }

# Settings of its own, never the user's; the platform of a machine without a screen.
home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

ticks=$(getconf CLK_TCK)
# User and system ticks of a process, all its threads together.
cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Runs a command for warm-up plus the measured seconds; prints its CPU in percent of one core.
measure() {
    "$@" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    sleep "$warmup"
    kill -0 "$pid" 2>/dev/null || { echo "failed: $*" >&2; echo "nan"; return; }
    local t0 c0 t1 c1
    t0=$(date +%s.%N); c0=$(cputicks "$pid")
    sleep "$seconds"
    t1=$(date +%s.%N); c1=$(cputicks "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v c="$((c1 - c0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" 'BEGIN { printf "%.2f\n", 100 * c / hz / (t1 - t0) }'
}

fifo="$home/station"
mkfifo "$fifo"
"$driver" station >"$fifo" 2>/dev/null &
pids+=("$!")
read -r url <"$fifo"
echo "station: $url; $seconds s each after $warmup s"

minimal=$(measure "$driver" minimal)
clock=$(measure "$driver" clock)
player=$(measure "$driver" player "$url")
gst=$(measure gst-launch-1.0 -q playbin "uri=$url")

printf '%-34s %6s %%\n' "minimal Qt program" "$minimal" "Tonvik, clock page" "$clock" \
    "gst-launch-1.0 playbin, same stream" "$gst" "Tonvik, player page, playing" "$player"
awk -v a="$clock" -v b="$minimal" -v c="$player" -v d="$gst" 'BEGIN {
    if (b > 0) printf "clock page / minimal Qt program:   %.2f\n", a / b
    else printf "clock page / minimal Qt program:   no measurable CPU in the minimal program\n"
    if (d > 0) printf "player page / gst-launch-1.0:      %.2f\n", c / d
}'
