#!/usr/bin/env bash
# Set-up, build, run and test on Debian 12:  tools/dev.sh run | test | build | package | pictures | cross arm64|armhf
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TONVIK_BUILD_DIR:-$here/build}"
jobs="${TONVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}"

install_packages() {
    local list="${1:-$here/tools/packages.txt}" arch="${2:-}"
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e "s/ARCH/$arch/g" "$list")
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    # The target's packages must never take away what the native build needs.
    local removed
    removed="$(apt-get install -s -y --no-install-recommends "${missing[@]}" | sed -n 's/^Remv //p')"
    if [ -n "$removed" ]; then
        echo "Installing these would remove: $removed" >&2
        echo "Not installing; see PLATFORM-NOTES on cross builds." >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The ARM pigpio client, unpacked into a folder of its own: its development package installed
# for ARM would remove the native one.
unpack_pigpio() {
    local arch="$1" root="$2"
    [ -e "$root/usr/lib/libpigpiod_if2.so.1" ] && return 0
    local debs
    debs="$(mktemp -d)"
    (cd "$debs" && apt-get download -qq "libpigpiod-if-dev:$arch" "libpigpiod-if2-1:$arch")
    rm -rf "$root"
    mkdir -p "$root"
    for deb in "$debs"/*.deb; do
        dpkg -x "$deb" "$root"
    done
    rm -rf "$debs"
}

# Cross build for a Pi processor; the tests that run there run under qemu-user.
cross_build() {
    local arch="$1"
    case "$arch" in
    arm64 | armhf) ;;
    *)
        echo "usage: tools/dev.sh cross arm64|armhf" >&2
        exit 2
        ;;
    esac
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        $sudo dpkg --add-architecture "$arch"
        $sudo apt-get update -qq
    fi
    install_packages "$here/tools/packages-cross.txt" "$arch"
    local dir="${TONVIK_CROSS_BUILD_DIR:-$here/build-$arch}"
    unpack_pigpio "$arch" "$dir/pigpio"
    # Left out under the emulator: the programs that start another program (the MP3 encoder or
    # an ARM child); QProcess cannot start one under qemu-user. They run in the native build.
    local left_out="tst_pigpioexit;tst_tonvikprocess;tst_kioskfiles;tst_oxshutdowncontrol;tst_screens"
    left_out+=";tst_playerjourney;tst_oxplayercontrol;tst_listjourney;tst_alarmjourney;tst_badmedia"
    left_out+=";tst_daemonfaults"
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$arch.cmake" -DTONVIK_PIGPIO_ROOT="$dir/pigpio" \
        -DBUILD_TESTING="${TONVIK_CROSS_TESTS:-ON}" -DTONVIK_LEFT_OUT_TESTS="$left_out" >/dev/null
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && cpack -G DEB | grep -i 'generated')
    [ "${TONVIK_CROSS_TESTS:-ON}" = ON ] || return 0
    echo "Not run on $arch under qemu-user: ${left_out//;/, } (they run in the native build)."
    cd "$dir"
    ctest --output-on-failure -j "$jobs"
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
cross)
    cross_build "${2:-}"
    ;;
pictures)
    install_packages
    configure_and_build -DTONVIK_BUILD_TOOLS=ON
    "$build/tools/tonvik_renderpages" "$here/docs/pictures"
    ;;
package)
    install_packages
    # The tree the tests built, installed below /usr: no second build.
    configure_and_build -DCMAKE_INSTALL_PREFIX=/usr
    (cd "$build" && cpack -G DEB | grep -i 'generated')
    ;;
*)
    echo "usage: tools/dev.sh run|test|build|package|pictures|cross arm64|armhf" >&2
    exit 2
    ;;
esac
