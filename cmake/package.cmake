# Install rules and CPack set-up; one `cpack` in a build directory makes
# its package:
#   Linux    itemkeys_VERSION-1_ARCH.deb: bin/itemkeys, the manual page
#            (gzip -n), and in doc/itemkeys copyright (Debian's format, from
#            LICENSE), changelog.gz (docs/changelog), examples/ (the sample
#            and its listing) and changelog.Debian.gz (the package's own,
#            one entry made here); cmake --install installs the same under
#            its prefix, but changelog.Debian.gz
#   Windows  itemkeys-VERSION-win64.zip: itemkeys.exe, README.TXT, LICENSE.TXT
#   MS-DOS   itemkeys-VERSION-dos.zip: ITEMKEYS.COM, README.TXT, LICENSE.TXT
# README.TXT is the manual page, configured for that system, rendered as
# plain text by groff after a few lines for that system (its section of
# docs/readme.in); the .TXT files have CR LF line ends.  All are made at
# build time by this file run as a script (cmake -P, at the end).  CMakeLists.txt includes it for Linux and
# Windows, cmake/dos-build.cmake for MS-DOS.

if(NOT CMAKE_SCRIPT_MODE_FILE)

set(itemkeys_package_script ${CMAKE_CURRENT_LIST_FILE})
set(itemkeys_doc ${PROJECT_SOURCE_DIR}/docs)

# Makes OUT with the script's ACTION from the files DEPENDS; the rest are
# -D settings for the script.
function(itemkeys_package_file out action)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS;SET")
  set(defs "")
  foreach(d IN LISTS arg_SET)
    list(APPEND defs "-D${d}")
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DITEMKEYS_ACTION=${action} -DITEMKEYS_OUT=${out} ${defs}
      -P ${itemkeys_package_script}
    DEPENDS ${arg_DEPENDS} ${itemkeys_package_script}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY itemkeys_package_files ${out})
endfunction()

set(CPACK_PACKAGE_NAME itemkeys)
set(CPACK_PACKAGE_VENDOR "The itemkeys authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list questionnaire items with the scales that score them")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# A package is the same, bit for bit, wherever, whenever and under whatever
# umask it is made: its times are those of the release date (the date of
# the manual page, cmake/cpack_project.cmake), its directories are 755
# (cmake/cpack_modes.cmake), and the .deb's own members are written by
# dpkg-deb (cmake/cpack_deb.cmake).
set(CPACK_ITEMKEYS_EPOCH ${itemkeys_date_epoch})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_deb.cmake)

if(ITEMKEYS_DOS OR WIN32)
  # The zips: the program and two DOS text files, at the top.
  if(ITEMKEYS_DOS)
    install(FILES ${CMAKE_BINARY_DIR}/ITEMKEYS.COM DESTINATION .)
  else()
    install(TARGETS itemkeys RUNTIME DESTINATION .)
  endif()
  # groff is needed only for the zip: without it the build makes no
  # README.TXT, and the zip (cpack, cmake --install) says what is missing.
  find_program(ITEMKEYS_GROFF groff)
  # The system's section of docs/readme.in, configured.
  file(READ ${itemkeys_doc}/readme.in readme)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${itemkeys_doc}/readme.in)
  string(FIND "${readme}" "\n== ${itemkeys_system} ==\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${itemkeys_doc}/readme.in: no section == ${itemkeys_system} ==")
  endif()
  string(LENGTH "\n== ${itemkeys_system} ==\n" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${readme}" ${at} -1 readme)
  string(FIND "${readme}" "\n== " end)
  if(end GREATER_EQUAL 0)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${readme}" 0 ${end} readme)
  endif()
  file(CONFIGURE OUTPUT readme-head.txt CONTENT "${readme}" @ONLY)
  itemkeys_package_file(${CMAKE_BINARY_DIR}/README.TXT text
    DEPENDS ${CMAKE_BINARY_DIR}/readme-head.txt ${CMAKE_BINARY_DIR}/itemkeys.1
    SET ITEMKEYS_HEAD=${CMAKE_BINARY_DIR}/readme-head.txt ITEMKEYS_MAN=${CMAKE_BINARY_DIR}/itemkeys.1
      ITEMKEYS_GROFF=${ITEMKEYS_GROFF})
  itemkeys_package_file(${CMAKE_BINARY_DIR}/LICENSE.TXT text
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE SET ITEMKEYS_IN=${PROJECT_SOURCE_DIR}/LICENSE)
  install(CODE "if(NOT EXISTS \"${CMAKE_BINARY_DIR}/README.TXT\")
      message(FATAL_ERROR \"README.TXT is made by the build when groff is found: install \"
        \"groff (Debian and Ubuntu: apt-get install groff-base), configure and build again\")
    endif()")
  install(FILES ${CMAKE_BINARY_DIR}/README.TXT ${CMAKE_BINARY_DIR}/LICENSE.TXT DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  if(ITEMKEYS_DOS)
    set(CPACK_PACKAGE_FILE_NAME itemkeys-${PROJECT_VERSION}-dos)
  else()
    set(CPACK_PACKAGE_FILE_NAME itemkeys-${PROJECT_VERSION}-win64)
  endif()
  # Unpacked where the user chooses, as DOS and Windows tools come.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(ITEMKEYS_MAINTAINER "The itemkeys authors <itemkeys@example.org>" CACHE STRING
    "Maintainer of the Debian package, NAME <ADDRESS>")
  include(GNUInstallDirs)
  find_program(ITEMKEYS_GZIP gzip REQUIRED)
  install(TARGETS itemkeys RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Without the compiler's .comment section, as Debian's packages have
  # their programs (lintian: binary-has-unneeded-section).
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/itemkeys\" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"objcopy --remove-section=.comment: \${status}\")
    endif()")
  itemkeys_package_file(${CMAKE_BINARY_DIR}/itemkeys.1.gz gzip
    DEPENDS ${CMAKE_BINARY_DIR}/itemkeys.1
    SET ITEMKEYS_IN=${CMAKE_BINARY_DIR}/itemkeys.1 ITEMKEYS_GZIP=${ITEMKEYS_GZIP})
  install(FILES ${CMAKE_BINARY_DIR}/itemkeys.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/doc)
  itemkeys_package_file(${CMAKE_BINARY_DIR}/doc/copyright copyright
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE SET ITEMKEYS_IN=${PROJECT_SOURCE_DIR}/LICENSE)
  itemkeys_package_file(${CMAKE_BINARY_DIR}/doc/changelog.gz gzip
    DEPENDS ${itemkeys_doc}/changelog
    SET ITEMKEYS_IN=${itemkeys_doc}/changelog ITEMKEYS_GZIP=${ITEMKEYS_GZIP})
  # Debian's own changelog of the package, one entry for this version,
  # dated as the manual page.
  itemkeys_format_date(itemkeys_deb_date "%a, %d %b %Y 00:00:00 +0000")
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.Debian CONTENT
"itemkeys (${PROJECT_VERSION}-1) unstable; urgency=medium

  * The package of itemkeys ${PROJECT_VERSION}, made with CPack; the changes
    are in changelog.gz.

 -- ${ITEMKEYS_MAINTAINER}  ${itemkeys_deb_date}
")
  itemkeys_package_file(${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz gzip
    DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.Debian
    SET ITEMKEYS_IN=${CMAKE_BINARY_DIR}/doc/changelog.Debian ITEMKEYS_GZIP=${ITEMKEYS_GZIP})
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # The Debian changelog is the package's, not the tool's: only cpack
  # installs it (the component "debian", left out of a plain install).
  install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)
  # The sample, as Debian keeps examples: cd into examples/sample and run
  # itemkeys to get examples/sample-listing.txt.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # The directories that an install makes follow the umask: the tool's own
  # doc directory is made 755, readable by all, as are its files.  (A
  # package's directories are all set in cmake/cpack_modes.cmake.)
  install(CODE "file(CHMOD \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\"
    PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)")
  file(STRINGS ${itemkeys_doc}/changelog itemkeys_changelog_top LIMIT_COUNT 1)
  if(NOT itemkeys_changelog_top MATCHES "^itemkeys ${PROJECT_VERSION} ")
    message(WARNING "docs/changelog has no entry for ${PROJECT_VERSION} at its top")
  endif()

  # cmake --build BUILD --target uninstall: removes what cmake --install
  # installed (BUILD/install_manifest.txt), and the directories it made.
  add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DITEMKEYS_ACTION=uninstall
      -DITEMKEYS_IN=${CMAKE_BINARY_DIR}/install_manifest.txt -DITEMKEYS_BINDIR=${CMAKE_INSTALL_BINDIR}
      -DITEMKEYS_DATAROOTDIR=${CMAKE_INSTALL_DATAROOTDIR} -DITEMKEYS_MANDIR=${CMAKE_INSTALL_MANDIR}
      -P ${itemkeys_package_script}
    VERBATIM)

  set(CPACK_GENERATOR DEB)
  # One package of everything, the component "debian" with the rest.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ITEMKEYS_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  # CPack puts the summary above it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"itemkeys merges the scale answer keys of a personality questionnaire with
the questionnaire's item text and prints an annotated listing: every item,
wrapped to lines of at most 79 characters, followed by the scales that
score it and the answer that counts.  It reads the fourteen answer-key
files and TEST.TXT from the current directory as DOS text, as kept on old
MS-DOS disks, and writes DOS text to standard output.")
endif()

get_property(itemkeys_files GLOBAL PROPERTY itemkeys_package_files)
if((ITEMKEYS_DOS OR WIN32) AND NOT ITEMKEYS_GROFF)
  message(STATUS "groff not found: the build makes no README.TXT, which the zip needs")
  add_custom_target(itemkeys_package_files DEPENDS ${itemkeys_files})
else()
  add_custom_target(itemkeys_package_files ALL DEPENDS ${itemkeys_files})
endif()
include(CPack)

else()

# Script mode: ITEMKEYS_ACTION makes ITEMKEYS_OUT.
#   text       ITEMKEYS_HEAD (if set), then ITEMKEYS_IN or ITEMKEYS_MAN
#              rendered by ITEMKEYS_GROFF as plain ASCII, with CR LF ends
#   gzip       ITEMKEYS_IN compressed by ITEMKEYS_GZIP, without name or time
#   copyright  Debian's machine-readable copyright file from the LICENSE
#              ITEMKEYS_IN
#   uninstall  removes the files that the install manifest ITEMKEYS_IN
#              lists, and the directories that this leaves empty, but
#              the prefix's ITEMKEYS_BINDIR, _DATAROOTDIR and _MANDIR
cmake_policy(VERSION 3.20)
if(ITEMKEYS_ACTION STREQUAL "text")
  set(text "")
  if(DEFINED ITEMKEYS_HEAD)
    file(READ ${ITEMKEYS_HEAD} text)
  endif()
  if(DEFINED ITEMKEYS_MAN)
    if(NOT ITEMKEYS_GROFF)
      message(FATAL_ERROR "README.TXT is rendered from the manual page with groff: install it "
        "(Debian and Ubuntu: apt-get install groff-base)")
    endif()
    # Ragged right and no hyphenation (.ad l, -rHY=0), one page (-rcR=1),
    # no escape sequences and no overstriking (-P-cbou).
    file(WRITE ${ITEMKEYS_OUT}.ad ".ad l\n")
    execute_process(COMMAND ${ITEMKEYS_GROFF} -man -Tascii -P-cbou -rcR=1 -rHY=0 -ww
        ${ITEMKEYS_OUT}.ad ${ITEMKEYS_MAN}
      OUTPUT_VARIABLE body ERROR_VARIABLE errors RESULT_VARIABLE status)
    file(REMOVE ${ITEMKEYS_OUT}.ad)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "groff ${ITEMKEYS_MAN}: ${status}\n${errors}")
    elseif(NOT errors STREQUAL "")
      message(WARNING "groff ${ITEMKEYS_MAN}:\n${errors}")
    endif()
    # Blank runs of the page layout become one empty line.
    string(REGEX REPLACE "\n\n\n+" "\n\n" body "${body}")
    string(REGEX REPLACE "\n+$" "\n" body "${body}")
  else()
    file(READ ${ITEMKEYS_IN} body)
  endif()
  string(APPEND text "${body}")
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${ITEMKEYS_OUT} "${text}")
elseif(ITEMKEYS_ACTION STREQUAL "gzip")
  execute_process(COMMAND ${ITEMKEYS_GZIP} -9 -n -c ${ITEMKEYS_IN}
    OUTPUT_FILE ${ITEMKEYS_OUT} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${ITEMKEYS_IN}: ${status}")
  endif()
elseif(ITEMKEYS_ACTION STREQUAL "uninstall")
  if(NOT EXISTS "${ITEMKEYS_IN}")
    message(FATAL_ERROR "${ITEMKEYS_IN}: not found: nothing was installed from this build")
  endif()
  file(STRINGS "${ITEMKEYS_IN}" installed)
  # The prefix is what precedes BINDIR/itemkeys; it, BINDIR, DATAROOTDIR
  # and MANDIR stay (Debian makes them for /usr/local), every other
  # directory that the removal leaves empty goes.
  set(prefix "")
  foreach(path IN LISTS installed)
    if(path MATCHES "^(.*)/${ITEMKEYS_BINDIR}/itemkeys$")
      set(prefix "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(prefix STREQUAL "")
    message(FATAL_ERROR "${ITEMKEYS_IN}: no ${ITEMKEYS_BINDIR}/itemkeys in it")
  endif()
  set(kept "${prefix}")
  foreach(dir IN ITEMS "${ITEMKEYS_BINDIR}" "${ITEMKEYS_DATAROOTDIR}" "${ITEMKEYS_MANDIR}")
    list(APPEND kept "${prefix}/${dir}")
  endforeach()
  foreach(path IN LISTS installed)
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      message(STATUS "Removing ${path}")
      file(REMOVE "${path}")
      if(EXISTS "${path}" OR IS_SYMLINK "${path}")
        message(FATAL_ERROR "could not remove ${path}")
      endif()
    endif()
  endforeach()
  foreach(path IN LISTS installed)
    get_filename_component(dir "${path}" DIRECTORY)
    while(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}" AND NOT dir IN_LIST kept)
      file(GLOB left LIST_DIRECTORIES true "${dir}/*")
      if(left)
        break()
      endif()
      message(STATUS "Removing ${dir}")
      file(REMOVE_RECURSE "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
elseif(ITEMKEYS_ACTION STREQUAL "copyright")
  file(READ ${ITEMKEYS_IN} license)
  if(NOT license MATCHES "^Copyright \\(c\\) ([^\n]*)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "${ITEMKEYS_IN}: no copyright line at the top")
  endif()
  set(holder "${CMAKE_MATCH_1}")
  # The license paragraph: each line indented by one space, an empty line
  # as " .".
  string(REPLACE "\n" "\n " terms " ${CMAKE_MATCH_2}")
  string(REPLACE "\n \n" "\n .\n" terms "${terms}")
  string(REPLACE "\n \n" "\n .\n" terms "${terms}")
  file(WRITE ${ITEMKEYS_OUT}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: itemkeys

Files: *
Copyright: ${holder}
License: BSD-2-clause

License: BSD-2-clause
${terms}
")
else()
  message(FATAL_ERROR "unknown ITEMKEYS_ACTION '${ITEMKEYS_ACTION}'")
endif()

endif()
