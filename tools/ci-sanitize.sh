#!/usr/bin/env bash
# CI's sanitizer and fuzzing steps: the whole suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer into a build folder of its own and run with leak checking on, then
# each libFuzzer target (Debian's clang) for a bounded time from the seed corpus in fuzz/corpus.
#   tools/ci-sanitize.sh [suite|fuzz|all]      (default all)
# TONVIK_JOBS limits the build's parallel jobs; TONVIK_FUZZ_SECONDS the time per fuzz target.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${TONVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
fuzz_seconds="${TONVIK_FUZZ_SECONDS:-60}"
asan_build="${TONVIK_ASAN_BUILD_DIR:-$here/build-asan}"
fuzz_build="${TONVIK_FUZZ_BUILD_DIR:-$here/build-fuzz}"
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

install_packages() {
    local missing=()
    for p in clang libclang-rt-14-dev; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

suite() {
    echo "== Suite under AddressSanitizer and UndefinedBehaviorSanitizer ($asan_build)"
    cmake -S "$here" -B "$asan_build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=ON \
        -DCMAKE_CXX_FLAGS="-O1 -g $sanitizers" \
        -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" >/dev/null
    cmake --build "$asan_build" -j "$jobs"
    # Leaks are reported at exit; the suppressions name the libraries' own, each explained there.
    # They need whole stacks, and Qt's libraries have no frame pointers: unwind the slow way.
    export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    (cd "$asan_build" && ctest --output-on-failure -j "$jobs")
}

fuzz() {
    install_packages
    echo "== Fuzz targets, $fuzz_seconds s each ($fuzz_build)"
    CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz_build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
        -DTONVIK_BUILD_FUZZERS=ON >/dev/null
    local targets=()
    for source in "$here"/fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
    cmake --build "$fuzz_build" -j "$jobs" --target "${targets[@]}"
    export ASAN_OPTIONS="detect_leaks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    mkdir -p "$fuzz_build/logs"
    for target in "${targets[@]}"; do
        local name="${target#fuzz_}" found="$fuzz_build/findings/$target"
        local corpus="$fuzz_build/corpus/$target" log="$fuzz_build/logs/$target.log"
        local options=(-max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
        # Whole buffers of every format: 4096 frames of 8 channels of 32-bit samples.
        [ "$target" = fuzz_audiobuffer ] && options+=(-max_len=140000)
        rm -rf "$found"
        mkdir -p "$found" "$corpus"
        # New inputs go to a scratch corpus; the seeds in the repository stay as they are. What a
        # run finds is left in findings/ and fails CI: it becomes a test case.
        local status=0
        "$fuzz_build/fuzz/$target" "${options[@]}" -artifact_prefix="$found/" "$corpus" "$here/fuzz/corpus/$name" \
            >"$log" 2>&1 || status=$?
        echo "-- $target: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') inputs in" \
            "$fuzz_seconds s, corpus $(ls "$corpus" | wc -l) files, exit $status"
        if [ "$status" -ne 0 ] || [ -n "$(ls -A "$found")" ]; then
            tail -n 60 "$log" >&2
            echo "$target found failing inputs: $(ls "$found")" >&2
            return 1
        fi
    done
}

case "${1:-all}" in
suite) suite ;;
fuzz) fuzz ;;
all)
    suite
    fuzz
    ;;
*)
    echo "usage: tools/ci-sanitize.sh [suite|fuzz|all]" >&2
    exit 2
    ;;
esac
