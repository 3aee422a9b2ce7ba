# Shared by the ARM toolchain files: Debian's cross compilers, Debian's ARM packages installed
# beside the native ones (multiarch), and the pigpio client unpacked into a folder of its own,
# since its ARM development package cannot be installed beside the native one.
#
# Expects TONVIK_CROSS_TRIPLET and CMAKE_SYSTEM_PROCESSOR from the file that includes this one.
# TONVIK_PIGPIO_ROOT: the folder the pigpio packages were unpacked into (tools/dev.sh sets it).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TONVIK_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TONVIK_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TONVIK_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE ${TONVIK_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "")

# Values given on the first configure reach try_compile and later runs too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TONVIK_PIGPIO_ROOT)
if(NOT TONVIK_PIGPIO_ROOT AND DEFINED ENV{TONVIK_PIGPIO_ROOT})
  set(TONVIK_PIGPIO_ROOT $ENV{TONVIK_PIGPIO_ROOT})
endif()

# Libraries and packages come from the target's multiarch folders;
# programs such as moc, uic and rcc are the native ones, which serve every architecture.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)

# Debian puts the pigpio client in /usr/lib, outside the multiarch folders, where the native one
# lies too: name the ARM one outright.
set(PIGPIOD_IF2_LIBRARY ${TONVIK_PIGPIO_ROOT}/usr/lib/libpigpiod_if2.so CACHE FILEPATH "")

# Tests run under qemu-user, with the target's loader and libraries from multiarch.
set(TONVIK_QEMU_LIBRARY_PATH ${TONVIK_PIGPIO_ROOT}/usr/lib)
# GStreamer scans its plugins in the process: a scanner child would be an ARM program. Tests learn
# that they run emulated, where CPU figures mean nothing.
set(CMAKE_CROSSCOMPILING_EMULATOR ${TONVIK_QEMU};-L;/;-E;LD_LIBRARY_PATH=${TONVIK_QEMU_LIBRARY_PATH}
  ;-E;GST_REGISTRY_FORK=no;-E;TONVIK_TEST_EMULATED=1)
