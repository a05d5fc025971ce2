# Run by cpack twice, so that the modes in a package do not depend on the
# umask it was made under (install(FILES) and install(TARGETS) already
# set 644 and 755, and the directories that the install and cpack create
# do follow the umask):
#   CPACK_PRE_BUILD_SCRIPTS   before the staged files are packed: every
#                             directory becomes 755
#   CPACK_POST_BUILD_SCRIPTS  on each package made (CPACK_PACKAGE_FILES):
#                             in a .deb, the modes of the ar members
#                             (debian-binary, control.tar.*, data.tar.*)
#                             become 100644, as dpkg-deb writes them
if(NOT DEFINED CPACK_PACKAGE_FILES)
  file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
  set(dirs "${CPACK_TEMPORARY_DIRECTORY}")
  foreach(path IN LISTS staged)
    if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
      list(APPEND dirs "${path}")
    endif()
  endforeach()
  file(CHMOD ${dirs} PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  return()
endif()

find_program(ITEMKEYS_DD dd REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  # An ar archive: "!<arch>\n", then per member a 60-byte header (name 16,
  # time 12, owner 6, group 6, mode 8, size 10, "`\n") and its bytes,
  # padded to an even count.
  file(SIZE "${package}" total)
  set(at 8)
  while(at LESS total)
    file(READ "${package}" header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 size)
    string(STRIP "${size}" size)
    if(NOT header MATCHES "`\n$" OR NOT size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no ar member header at byte ${at}")
    endif()
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND printf 100644
      COMMAND ${ITEMKEYS_DD} "of=${package}" bs=1 seek=${mode_at} conv=notrunc status=none
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package}: setting a member's mode failed: ${status}")
    endif()
    math(EXPR at "${at} + 60 + ${size} + ${size} % 2")
  endwhile()
endforeach()
