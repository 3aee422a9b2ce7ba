# 32-bit ARM with hardware floating point (the 32-bit system many Pi 3 owners run):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake \
#         -DTONVIK_PIGPIO_ROOT=/path/to/unpacked/pigpio        (or: bash tools/dev.sh cross armhf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TONVIK_CROSS_TRIPLET arm-linux-gnueabihf)
set(TONVIK_DEBIAN_ARCH armhf)
set(TONVIK_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
