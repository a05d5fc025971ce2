# The browser page, itemkeys.html, for a build configured with
# cmake/wasm32.cmake; CMakeLists.txt includes this file when ITEMKEYS_WASM
# is set, with the core's sources and main.cc as for the other systems.
# It links them with the WebAssembly system layer and C functions into
# itemkeys.wasm, a module with no start-up of its own, and into the page's
# (itemkeys-page.wasm, the same but for --help and --version), and makes
# the page from that and the files of web/ with web/make_page.  When node is found,
# the tests of tests/web/module_test.mjs run the module on the stored
# fixtures and the failures a page can meet, through the page's glue.
enable_language(C)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# What a module cannot be built without, after the user's and the build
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
# memchr's vectors; the rest of the module stays scalar.
set_source_files_properties(${itemkeys_src_dir}/wasm_libc.c PROPERTIES COMPILE_OPTIONS -msimd128)
# For size (-Oz), so that the page stays under 64 KiB, the units that take
# a small part of a run's time: the check's, the scoring, the compare's
# matching, the key sheet, the command line and the entry.  The listing's
# readers and writers (text, keys, out, report, wrap) and the check's reader
# of lines stay -Os: -Oz made --check 19% slower under node.
set_source_files_properties(${itemkeys_src_dir}/check_keys.cc ${itemkeys_src_dir}/check_items.cc
  ${itemkeys_src_dir}/line_scan.cc ${itemkeys_src_dir}/findings.cc ${itemkeys_src_dir}/score.cc
  ${itemkeys_src_dir}/compare.cc ${itemkeys_src_dir}/scales.cc ${itemkeys_src_dir}/run.cc
  ${itemkeys_src_dir}/main.cc
  PROPERTIES COMPILE_OPTIONS -Oz)

# itemkeys_module(TARGET NAME [DEFINITION...]): the module NAME.wasm, the
# core built with the definitions given.
function(itemkeys_module target name)
  add_executable(${target}
    ${itemkeys_main_source} ${itemkeys_core_sources}
    ${itemkeys_src_dir}/sys_wasm.cc ${itemkeys_src_dir}/sys_bare.cc
    ${itemkeys_src_dir}/wasm_libc.c ${itemkeys_src_dir}/bare_libc.c)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .wasm
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_include_directories(${target} SYSTEM PRIVATE ${itemkeys_src_dir}/wasm_include)
  target_include_directories(${target} PRIVATE ${itemkeys_src_dir})
  target_compile_definitions(${target} PRIVATE ITEMKEYS_WASM ${ARGN})
  target_compile_options(${target} PRIVATE ${itemkeys_wasm_options}
    "$<$<COMPILE_LANGUAGE:CXX>:${itemkeys_freestanding_flags}>")
  # The C++ units are compiled to bitcode (-flto) and optimised together
  # at the link (--lto-O2, each function as its unit asked: -Os or -Oz),
  # which takes 640 bytes off the page; the C functions stay out of it,
  # which would give every function memchr's vectors.  The phases then
  # stand inside run_itemkeys, whose compiling in the background a node
  # process waits for at its exit: bench/run's module rows take some 30 ms
  # more each; the page's times (tests/web/page_bench.mjs) stay the same.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-flto>)
  # No entry: the page calls wasm_main.  The memory is 2 MiB and never
  # grows (the tool's tables and buffers take about 1 MiB); the stack is
  # 64 KiB.  -O0 last: clang runs binaryen's wasm-opt after the link of an
  # optimised build wherever one is installed, which would make the module
  # depend on the machine (and wasm-opt 108 refuses its vectors).
  target_link_options(${target} PRIVATE -nostdlib -flto -Wl,--lto-O2
    -Wl,--no-entry -Wl,--strip-all -Wl,--initial-memory=2097152 -Wl,--max-memory=2097152
    -Wl,-z,stack-size=65536 -O0)
endfunction()
# itemkeys.wasm, the whole tool, which the tests run as a command too; and
# the page's, itemkeys-page.wasm, without the texts of --help and
# --version, which the page never asks for (940 bytes of the page).
itemkeys_module(itemkeys_wasm itemkeys)
itemkeys_module(itemkeys_page_wasm itemkeys-page ITEMKEYS_NO_HELP)

set(itemkeys_web_dir ${PROJECT_SOURCE_DIR}/web)
set(itemkeys_web_sources
  ${itemkeys_web_dir}/page.html ${itemkeys_web_dir}/page.css ${itemkeys_web_dir}/page.js
  ${itemkeys_web_dir}/worker.js ${itemkeys_web_dir}/glue.js)
# itemkeys.html, and the same bytes under the release's name beside the
# .deb and the zips, itemkeys-VERSION.html.
set(itemkeys_release_page ${CMAKE_BINARY_DIR}/itemkeys-${PROJECT_VERSION}.html)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/itemkeys.html ${itemkeys_release_page}
  COMMAND Python3::Interpreter ${itemkeys_web_dir}/make_page $<TARGET_FILE:itemkeys_page_wasm>
    ${itemkeys_web_dir} ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/itemkeys.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/itemkeys.html ${itemkeys_release_page}
  DEPENDS itemkeys_page_wasm ${itemkeys_web_sources} ${itemkeys_web_dir}/make_page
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
