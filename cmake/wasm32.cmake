# Builds the browser page, itemkeys.html, from the same sources compiled to
# WebAssembly with Debian's clang and lld:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32.cmake
#   cmake --build build-web
# There is no C library or C++ library for wasm32: the core is compiled
# freestanding over the three headers of src/wasm_include, and the few C
# functions it calls are the project's own (src/wasm_libc.c).
# The flags that the module cannot be built without are set on its target
# (cmake/wasm-build.cmake), so that flags of the user's own add to them.
# Debian: apt-get install clang lld python3.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32)
set(CMAKE_CXX_COMPILER_TARGET wasm32)

# No library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(ITEMKEYS_WASM ON CACHE BOOL "Build the browser page for WebAssembly")
