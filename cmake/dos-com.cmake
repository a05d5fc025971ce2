# Builds ITEMKEYS.COM, the MS-DOS program, with the host's compilers:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-com.cmake
#   cmake --build build-dos
# The flags that make real-mode code of them are set on the target
# (cmake/dos-build.cmake), so that flags of the user's own
# (-DCMAKE_CXX_FLAGS=-g) add to them.  The link, start-up and C functions
# are the project's own, so no DOS compiler or library is needed.  Debian:
# apt-get install g++-multilib.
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

set(ITEMKEYS_DOS ON CACHE BOOL "Build ITEMKEYS.COM for MS-DOS")
