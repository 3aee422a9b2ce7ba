# 64-bit ARM (Pi 3, 4 and 5 with a 64-bit system):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake \
#         -DTONVIK_PIGPIO_ROOT=/path/to/unpacked/pigpio        (or: bash tools/dev.sh cross arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TONVIK_CROSS_TRIPLET aarch64-linux-gnu)
set(TONVIK_DEBIAN_ARCH arm64)
set(TONVIK_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-common.cmake)
