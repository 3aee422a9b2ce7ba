#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12:  tools/dev.sh run | test | build
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TONVIK_BUILD_DIR:-$here/build}"
jobs="${TONVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}"

install_packages() {
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/tools/packages.txt")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" -j "$jobs"
}

case "${1:-}" in
run)
    install_packages
    configure_and_build -DBUILD_TESTING=OFF
    # A platform chosen by the caller (linuxfb or eglfs on the Pi's own screen) or a desktop.
    if [ -n "${QT_QPA_PLATFORM:-}${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        exec "$build/tonvik"
    fi
    port="${TONVIK_VNC_PORT:-5900}"
    echo "No display found: Tonvik runs on Qt's VNC platform instead."
    echo "Connect a VNC viewer to localhost:$port (for example: vncviewer localhost:$port) to see and"
    echo "touch it; from another machine use this machine's address. Ctrl+C ends it."
    # Wide enough for the on-screen dials beside the window, as high as the device's screen.
    exec "$build/tonvik" -platform "vnc:size=1280x480:port=$port"
    ;;
test)
    install_packages
    # The benchmarks are built too, so they keep compiling; running them is left to bench/.
    configure_and_build -DBUILD_TESTING=ON -DTONVIK_BUILD_BENCHMARKS=ON
    cd "$build"
    ctest --output-on-failure -j "$jobs"
    ;;
build)
    install_packages
    configure_and_build -DBUILD_TESTING=ON
    ;;
*)
    echo "usage: tools/dev.sh run|test|build" >&2
    exit 2
    ;;
esac
