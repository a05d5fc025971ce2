# The MS-DOS program ITEMKEYS.COM, for a build configured with
# cmake/dos-com.cmake; CMakeLists.txt includes this file when ITEMKEYS_DOS
# is set, with
#   itemkeys_core_sources  the core's .cc files (all but main and sys_*)
#   itemkeys_main_source   src/main.cc
#   itemkeys_src_dir       src/, which holds sys_dos.cc and the DOS files
# It links them with the DOS system layer, start-up and C functions into
# ITEMKEYS.elf (kept for size and nm) and makes ITEMKEYS.COM in the top
# build directory from it, printing the section sizes after each link.
enable_language(C ASM)

add_executable(itemkeys_dos
  ${itemkeys_main_source} ${itemkeys_core_sources}
  ${itemkeys_src_dir}/sys_dos.cc ${itemkeys_src_dir}/sys_bare.cc
  ${itemkeys_src_dir}/dos_libc.c ${itemkeys_src_dir}/bare_libc.c ${itemkeys_src_dir}/dos_start.S)
set_target_properties(itemkeys_dos PROPERTIES
  OUTPUT_NAME ITEMKEYS SUFFIX .elf
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS ${itemkeys_src_dir}/dos.ld)
target_include_directories(itemkeys_dos PRIVATE ${itemkeys_src_dir})
# --score is left out (ITEMKEYS_NO_SCORE) unless ITEMKEYS_DOS_SCORE is on:
# with it the program, its data and the stack pass the segment's end
# (docs/HACKING.md).
option(ITEMKEYS_DOS_SCORE "Put --score into ITEMKEYS.COM (it does not fit)" OFF)
# ITEMKEYS_DOS_STACK_MARK makes the start-up measure the stack's deepest
# use for tests/dos/run, which then prints and checks it (docs/HACKING.md).
option(ITEMKEYS_DOS_STACK_MARK "Leave the stack's high-water mark to tests/dos/run" OFF)
target_compile_definitions(itemkeys_dos PRIVATE ITEMKEYS_DOS
  $<$<NOT:$<BOOL:${ITEMKEYS_DOS_SCORE}>>:ITEMKEYS_NO_SCORE>
  $<$<BOOL:${ITEMKEYS_DOS_STACK_MARK}>:ITEMKEYS_DOS_STACK_MARK>)
# What the program cannot be built without, after the user's and the
# build type's flags (so that -Oz wins over -O3):
#   -m16              real-mode code for a 386 or later (32-bit operations
#                     behind operand-size prefixes) in one 64 KiB segment
#   -march=i386       code for any 386 (CMOV or SSE would also hang DOSBox)
#   -fno-pic          Debian's compilers default to PIE
#   -ffreestanding, -fno-stack-protector, -fno-asynchronous-unwind-tables,
#   -nostdlib -static no C library, no start-up but dos_start.S
#   --build-id=none   no note section in the image
# and what keeps it small enough to leave room in the segment: the
# smallest code (-Oz), arguments in registers (-mregparm=3; every function
# of the program is built so, the C functions and main called by the
# start-up too), a stack aligned to 4 bytes (as each compiler spells it),
# no frame pointer, constant local arrays and structs kept once in .rodata
# rather than built on the stack at each call (-fmerge-all-constants: the
# program never compares the addresses of two constants), a switch as
# compares rather than a table of addresses (-fno-jump-tables), and with
# clang inlining only where it makes the code no larger (-Oz still inlines
# more; -inline-threshold=0).  Together they save 953 bytes with clang and
# 214 with g++.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(itemkeys_dos_compiler -mpreferred-stack-boundary=2)
else()
  set(itemkeys_dos_compiler -mstack-alignment=4 "SHELL:-mllvm -inline-threshold=0")
endif()
set(itemkeys_dos_options -m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector
  -fno-asynchronous-unwind-tables -Oz -mregparm=3 ${itemkeys_dos_compiler}
  -fomit-frame-pointer -ffunction-sections -fdata-sections -fmerge-all-constants
  -fno-jump-tables ${itemkeys_warning_flags})
if(ITEMKEYS_WERROR)
  list(APPEND itemkeys_dos_options -Werror)
endif()
target_compile_options(itemkeys_dos PRIVATE
  "$<$<COMPILE_LANGUAGE:C,CXX>:${itemkeys_dos_options}>"
  "$<$<COMPILE_LANGUAGE:CXX>:${itemkeys_freestanding_flags}>"
  "$<$<COMPILE_LANGUAGE:ASM>:-m16>")
set_source_files_properties(${itemkeys_src_dir}/dos_libc.c ${itemkeys_src_dir}/bare_libc.c PROPERTIES COMPILE_OPTIONS
  "-fno-builtin;$<$<C_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>")
target_link_options(itemkeys_dos PRIVATE -m16 -nostdlib -static -Wl,--build-id=none
  -Wl,-T,${itemkeys_src_dir}/dos.ld -Wl,--gc-sections -Wl,--orphan-handling=error -Wl,--no-warn-rwx-segments
  -Wl,-Map,${CMAKE_BINARY_DIR}/ITEMKEYS.map)

get_filename_component(itemkeys_binutils_dir "${CMAKE_OBJCOPY}" DIRECTORY)
find_program(ITEMKEYS_SIZE NAMES size HINTS "${itemkeys_binutils_dir}" REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/ITEMKEYS.COM
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:itemkeys_dos> ${CMAKE_BINARY_DIR}/ITEMKEYS.COM
  COMMAND ${ITEMKEYS_SIZE} $<TARGET_FILE:itemkeys_dos>
  DEPENDS itemkeys_dos
  COMMENT "Making ITEMKEYS.COM"
  VERBATIM)
add_custom_target(itemkeys_com ALL DEPENDS ${CMAKE_BINARY_DIR}/ITEMKEYS.COM)

# ITEMKEYS.COM, README.TXT and LICENSE.TXT, and the zip of them.
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
