# Cross-compiles TOVIK.COM, a flat DOS program for a 386 or later, with Debian's own GCC in
# real mode: no C or C++ library, no exceptions, no heap.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(TOVIK_HOST dos)

set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics \
-mregparm=3 -freg-struct-return -mpreferred-stack-boundary=2 -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-pie \
-ffunction-sections -fdata-sections -malign-data=abi")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -no-pie -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/dos-com.ld")
