# Run by cpack on each package made (CPACK_POST_BUILD_SCRIPTS, the
# packages in CPACK_PACKAGE_FILES): a .deb is unpacked and made again by
# dpkg-deb, which writes its members (debian-binary, control.tar.xz,
# data.tar.xz) 644 and owned by root, and every time in it as the
# SOURCE_DATE_EPOCH of cmake/cpack_project.cmake, whatever the umask; the
# files keep their modes, which the install set.
find_program(ITEMKEYS_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${ITEMKEYS_DPKG_DEB} --raw-extract "${package}" "${tree}"
    RESULT_VARIABLE status)
  if(status EQUAL 0)
    execute_process(COMMAND ${ITEMKEYS_DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${package}"
      OUTPUT_QUIET RESULT_VARIABLE status)
  endif()
  file(REMOVE_RECURSE "${tree}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${package}: dpkg-deb could not make it again: ${status}")
  endif()
endforeach()
