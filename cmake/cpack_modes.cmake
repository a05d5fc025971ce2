# Run by cpack before the staged files are packed
# (CPACK_PRE_BUILD_SCRIPTS), so that the modes in a package do not depend
# on the umask it was made under: install(FILES) and install(TARGETS)
# already set 644 and 755, but the directories that the install and cpack
# create follow the umask (CMake's default directory permissions too):
# every directory becomes 755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(dirs "${CPACK_TEMPORARY_DIRECTORY}")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND dirs "${path}")
  endif()
endforeach()
file(CHMOD ${dirs} PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
