# The browser page, itemkeys.html, for a build configured with
# cmake/wasm32.cmake; CMakeLists.txt includes this file when ITEMKEYS_WASM
# is set, with the core's sources and main.cc as for the other systems.
# It links them with the WebAssembly system layer and C functions into
# itemkeys.wasm, a module with no start-up of its own, and makes the page
# from it and the files of web/ with web/make_page.  When node is found,
# the tests of tests/web/module_test.mjs run the module on the stored
# fixtures and the failures a page can meet, through the page's glue.
enable_language(C)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_executable(itemkeys_wasm
  ${itemkeys_main_source} ${itemkeys_core_sources}
  ${itemkeys_src_dir}/sys_wasm.cc ${itemkeys_src_dir}/sys_bare.cc
  ${itemkeys_src_dir}/wasm_libc.c ${itemkeys_src_dir}/bare_libc.c)
set_target_properties(itemkeys_wasm PROPERTIES
  OUTPUT_NAME itemkeys SUFFIX .wasm
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(itemkeys_wasm SYSTEM PRIVATE ${itemkeys_src_dir}/wasm_include)
target_include_directories(itemkeys_wasm PRIVATE ${itemkeys_src_dir})
target_compile_definitions(itemkeys_wasm PRIVATE ITEMKEYS_WASM)
# What the module cannot be built without, after the user's and the build
# type's flags (so that -Os is what the module gets: the page must stay
# under 64 KiB, and it runs as fast as -O2): no C or C++ library
# (-ffreestanding -nostdlib, no stack protector), and -mbulk-memory, which
# makes memcpy and memset single instructions that every browser of the
# last years runs.
set(itemkeys_wasm_options -ffreestanding -nostdlib -mbulk-memory -fno-stack-protector -Os
  ${itemkeys_warning_flags})
if(ITEMKEYS_WERROR)
  list(APPEND itemkeys_wasm_options -Werror)
endif()
target_compile_options(itemkeys_wasm PRIVATE ${itemkeys_wasm_options}
  "$<$<COMPILE_LANGUAGE:CXX>:${itemkeys_freestanding_flags}>")
# memchr's vectors; the rest of the module stays scalar.
set_source_files_properties(${itemkeys_src_dir}/wasm_libc.c PROPERTIES COMPILE_OPTIONS -msimd128)
# The check's units and the scoring, which take a small part of a run's
# time, for size (-Oz), so that the page stays under 64 KiB.
set_source_files_properties(${itemkeys_src_dir}/check_keys.cc ${itemkeys_src_dir}/check_items.cc
  ${itemkeys_src_dir}/line_scan.cc ${itemkeys_src_dir}/findings.cc ${itemkeys_src_dir}/score.cc
  PROPERTIES COMPILE_OPTIONS -Oz)
# No entry: the page calls wasm_main.  The memory is 2 MiB and never grows
# (the tool's tables and buffers take about 1 MiB); the stack is 64 KiB.
# -O0 last: clang runs binaryen's wasm-opt after the link of an optimised
# build wherever one is installed, which would make the module depend on
# the machine (and wasm-opt 108 refuses its vectors).
target_link_options(itemkeys_wasm PRIVATE -nostdlib
  -Wl,--no-entry -Wl,--strip-all -Wl,--initial-memory=2097152 -Wl,--max-memory=2097152
  -Wl,-z,stack-size=65536 -O0)

set(itemkeys_web_dir ${PROJECT_SOURCE_DIR}/web)
set(itemkeys_web_sources
  ${itemkeys_web_dir}/page.html ${itemkeys_web_dir}/page.css ${itemkeys_web_dir}/page.js
  ${itemkeys_web_dir}/worker.js ${itemkeys_web_dir}/glue.js)
# itemkeys.html, and the same bytes under the release's name beside the
# .deb and the zips, itemkeys-VERSION.html.
set(itemkeys_release_page ${CMAKE_BINARY_DIR}/itemkeys-${PROJECT_VERSION}.html)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/itemkeys.html ${itemkeys_release_page}
  COMMAND Python3::Interpreter ${itemkeys_web_dir}/make_page $<TARGET_FILE:itemkeys_wasm>
    ${itemkeys_web_dir} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/itemkeys.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/itemkeys.html ${itemkeys_release_page}
  DEPENDS itemkeys_wasm ${itemkeys_web_sources} ${itemkeys_web_dir}/make_page
  COMMENT "Making itemkeys.html"
  VERBATIM)
add_custom_target(itemkeys_page ALL DEPENDS ${CMAKE_BINARY_DIR}/itemkeys.html ${itemkeys_release_page})

find_program(ITEMKEYS_NODE NAMES node nodejs)
if(ITEMKEYS_NODE)
  enable_testing()
  add_test(NAME module COMMAND ${ITEMKEYS_NODE} --test ${PROJECT_SOURCE_DIR}/tests/web/module_test.mjs)
  set_tests_properties(module PROPERTIES ENVIRONMENT
    "ITEMKEYS_WASM=${CMAKE_BINARY_DIR}/itemkeys.wasm;ITEMKEYS_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()
