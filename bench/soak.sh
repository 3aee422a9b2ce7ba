#!/usr/bin/env bash
# Soak: the whole radio for a given time (default 10 minutes) on the offscreen platform, a local
# station playing, the clock animating and dial detents arriving through a fake daemon
# (bench/soak/tonvik_soak.cpp). Samples resident memory and CPU every 10 seconds and reports the
# resident memory at start (after a minute of warming up) and at the end, and its growth per hour
# fitted over the samples after the warm-up.
#   bench/soak.sh [minutes]        TONVIK_BUILD_DIR: build folder (default build/)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TONVIK_BUILD_DIR:-$here/build}"
minutes="${1:-10}"
seconds=$((minutes * 60))
interval=10
warmup=60

if [ ! -x "$build/bench/tonvik_soak" ]; then
    cmake -S "$here" -B "$build" -DBUILD_TESTING=ON -DTONVIK_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$build" -j "${TONVIK_JOBS:-2}" --target tonvik_soak
fi

samples="$(mktemp)"
trap 'rm -f "$samples"' EXIT
"$build/bench/tonvik_soak" "$seconds" &
pid=$!
ticks=$(getconf CLK_TCK)
start=$(date +%s)
echo "soak: pid $pid for $minutes min, a sample every $interval s"
while kill -0 "$pid" 2>/dev/null; do
    now=$(($(date +%s) - start))
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || true)
    if [ -n "$rss" ] && [ -n "$cpu" ]; then
        echo "$now $rss $cpu" >>"$samples"
        # One line a minute, so that a plateau shows from a leak.
        [ $((now % 60)) -lt "$interval" ] && echo "soak: $now s: $((rss / 1024)) MiB resident"
    fi
    sleep "$interval"
done
status=0
wait "$pid" || status=$?

awk -v warmup="$warmup" -v ticks="$ticks" '
    function fit(from, to,    i, k, sx, sy, mx, my, sxy, sxx) {
        k = to - from + 1
        for (i = from; i <= to; ++i) { sx += x[i]; sy += y[i] }
        mx = sx / k; my = sy / k
        for (i = from; i <= to; ++i) { sxy += (x[i] - mx) * (y[i] - my); sxx += (x[i] - mx) ^ 2 }
        return sxx > 0 ? sxy / sxx : 0
    }
    { t[NR] = $1; r[NR] = $2; c[NR] = $3 }
    END {
        n = 0
        for (i = 1; i <= NR; ++i) if (t[i] >= warmup) { ++n; x[n] = t[i]; y[n] = r[i]; if (n == 1) first = i }
        if (n < 2) { print "soak: too short to measure"; exit 1 }
        slope = fit(1, n)
        # Bounded caches (Qt keeps up to 10 MiB of pixmaps) fill in the first quarter hour; a leak
        # goes on growing in the second half too.
        half = 1; while (half < n && x[half] < x[n] / 2) ++half
        late = n - half >= 2 ? fit(half, n) : slope
        max = 0; for (i = 1; i <= n; ++i) if (y[i] > max) max = y[i]
        cpu = (c[NR] - c[first]) / ticks / (t[NR] - t[first]) * 100
        printf "soak: resident memory at %d s: %.1f MiB; at the end (%d s): %.1f MiB; highest %.1f MiB\n",
            x[1], y[1] / 1024, x[n], y[n] / 1024, max / 1024
        printf "soak: growth %.2f MiB per hour (least squares over %d samples after %d s)\n",
            slope * 3600 / 1024, n, warmup
        printf "soak: growth %.2f MiB per hour over the second half (from %d s)\n", late * 3600 / 1024, x[half]
        printf "soak: CPU %.1f %% of one core on average after the warm-up\n", cpu
    }' "$samples"
echo "soak: the program ended with status $status"
exit "$status"
