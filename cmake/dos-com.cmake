# Builds ITEMKEYS.COM, the MS-DOS program, with the host's compilers:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-com.cmake
#   cmake --build build-dos
# -m16 makes real-mode code for a 386 or later (32-bit operations behind
# operand-size prefixes) in one 64 KiB segment; the link, start-up and C
# functions are the project's own (cmake/dos-build.cmake), so no DOS
# compiler or library is needed.  Debian: apt-get install g++-multilib.
# -DITEMKEYS_DOS_CLANG=ON uses clang and clang++ instead of gcc and g++.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

option(ITEMKEYS_DOS_CLANG "Build ITEMKEYS.COM with clang" OFF)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ITEMKEYS_DOS_CLANG)
if(ITEMKEYS_DOS_CLANG)
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_ASM_COMPILER clang)
else()
  set(CMAKE_C_COMPILER gcc)
  set(CMAKE_CXX_COMPILER g++)
  set(CMAKE_ASM_COMPILER gcc)
endif()

# No C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: code for any 386 (CMOV or SSE would also hang DOSBox).  -fno-pic:
# Debian's compilers default to PIE.
set(itemkeys_dos_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables")
set(CMAKE_C_FLAGS_INIT "${itemkeys_dos_flags}")
set(CMAKE_CXX_FLAGS_INIT "${itemkeys_dos_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--build-id=none")

set(ITEMKEYS_DOS ON CACHE BOOL "Build ITEMKEYS.COM for MS-DOS")
