# Installing: `cmake --install` puts the two programs into bin and their
# manual pages into share/man/man1; `cpack -G DEB` in the build folder makes
# a Debian package of the same files under /usr.
include(GNUInstallDirs)

install(TARGETS reqsrv RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zipmove)
  install(TARGETS zipmove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages are installed compressed, as Debian keeps them; without gzip
# they go in as they are.
set(REQSRV_MAN_PAGES reqsrv.1)
if(TARGET zipmove)
  list(APPEND REQSRV_MAN_PAGES zipmove.1)
endif()
find_program(GZIP_EXECUTABLE gzip)
set(installed_pages)
foreach(page IN LISTS REQSRV_MAN_PAGES)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${page})
  if(GZIP_EXECUTABLE)
    set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
    # -n keeps name and time out of the header, so the bytes depend on the page alone.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${compressed}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND installed_pages ${compressed})
  else()
    list(APPEND installed_pages ${source})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${installed_pages})
install(FILES ${installed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME reqsrv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "reqsrv developers <reqsrv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "request server for a DOS message store")
# Kept in lines of at most 80 columns, as the package's control file wants.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "reqsrv serves one request for messages from a message store kept in DOS"
  "layout. It reads the store's directories from init.srv, copies every"
  "requested message into a report for the requester, or a notice for each"
  "one that is missing, and has the packer pkzip.exe move the report into a"
  "ZIP archive. A drive map ties DOS drive letters to host folders."
  "The package also holds zipmove, a stand-in packer that stores a file in a"
  "ZIP archive, to be installed under the name pkzip.exe.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "reqsrv developers <reqsrv@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
find_program(DPKG_EXECUTABLE dpkg)
if(DPKG_EXECUTABLE)
  execute_process(COMMAND ${DPKG_EXECUTABLE} --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# The libraries the programs link against, with their versions, as
# dpkg-shlibdeps finds them; by hand where it is missing.
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_EXECUTABLE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

set(CPACK_GENERATOR DEB)
include(CPack)
