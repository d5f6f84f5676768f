# Cross-compiles tovik for 32-bit ARM Linux (Raspberry Pi OS armhf) as ARMv6 code, so that it
# runs on every Pi from the first and the Zero on. Debian's armhf C library is ARMv7 code, so the
# static program links Debian's armel one; a static program brings all it calls, and its float
# ABI meets no library of the system's. What it builds runs here under qemu-user, as the first
# Pi's ARM1176.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1176 -L /usr/arm-linux-gnueabi)
set(TOVIK_DEB_ARCHITECTURE armhf)
