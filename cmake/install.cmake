# Installing: `cmake --install` puts the two programs and serve-requests
# into bin, their manual pages into share/man/man1, their documents into
# share/doc/reqsrv, the systemd units into lib/systemd/system, the
# service's user into lib/sysusers.d and the DOS distribution into
# share/reqsrv; `cpack -G DEB` in the build folder makes a
# Debian package of the same files under /usr, and reqsrv-dbgsym of their
# debug symbols.
include(GNUInstallDirs)

install(TARGETS reqsrv zipmove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# serve-requests as installed runs the programs installed beside it, by
# their absolute paths, whatever PATH holds when it runs (systemd's PATH
# may lack the prefix; another reqsrv may be on it). The paths are known
# only when the install runs; they are written in as quoted words.
install(CODE "
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/examples/serve-requests\" text)
  foreach(program reqsrv zipmove)
    set(path \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\")
    string(REPLACE \"'\" \"'\\\\''\" path \"\${path}\")
    string(REPLACE \"\n\${program}=\${program}\n\" \"\n\${program}='\${path}'\n\" text \"\${text}\")
  endforeach()
  file(WRITE \"${CMAKE_BINARY_DIR}/installed/serve-requests\" \"\${text}\")")
install(PROGRAMS ${CMAKE_BINARY_DIR}/installed/serve-requests DESTINATION ${CMAKE_INSTALL_BINDIR})

# The units name serve-requests in /usr/bin; installed, they name it where
# this install puts it, which is known only when it runs (cpack installs
# under /usr, `cmake --install --prefix P` under P).
set(REQSRV_UNITS reqsrv-requests@.path reqsrv-requests@.service)
foreach(unit ${REQSRV_UNITS})
  install(CODE "
    file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/examples/systemd/${unit}\" text)
    string(REPLACE \"/usr/bin/serve-requests\"
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/serve-requests\" text \"\${text}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/units/${unit}\" \"\${text}\")")
  install(FILES ${CMAKE_BINARY_DIR}/units/${unit} DESTINATION lib/systemd/system)
endforeach()

# The system user the service runs as, made by systemd-sysusers from this
# file (the Debian package runs it when it is installed).
install(FILES packaging/reqsrv.sysusers DESTINATION lib/sysusers.d RENAME reqsrv.conf)

# The DOS distribution, for an operator to copy to the DOS machine.
if(REQSRV_DOS_BUILT)
  install(FILES ${REQSRV_DOS_OUTPUT_DIR}/reqsrv-dos.zip DESTINATION ${CMAKE_INSTALL_DATADIR}/reqsrv)
endif()

# Manual pages, the changelog and the README are installed compressed, as
# Debian keeps them; without gzip they go in as they are.
find_program(GZIP_EXECUTABLE gzip)
set(REQSRV_COMPRESSED_FILES)
# Sets the variable named OUT to what is installed for the file SOURCE: the
# compressed copy, build/NAME.gz, or SOURCE itself.
function(reqsrv_compressed out source name)
  if(GZIP_EXECUTABLE)
    set(compressed ${CMAKE_BINARY_DIR}/${name}.gz)
    get_filename_component(folder ${compressed} DIRECTORY)
    # -n keeps name and time out of the header, so the bytes depend on the file alone.
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${compressed}
      DEPENDS ${source}
      VERBATIM)
    set(${out} ${compressed} PARENT_SCOPE)
    set(REQSRV_COMPRESSED_FILES ${REQSRV_COMPRESSED_FILES} ${compressed} PARENT_SCOPE)
  else()
    set(${out} ${source} PARENT_SCOPE)
  endif()
endfunction()

foreach(page reqsrv.1 zipmove.1 serve-requests.1)
  reqsrv_compressed(installed ${CMAKE_CURRENT_SOURCE_DIR}/man/${page} man/${page})
  install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# share/doc/reqsrv: the licence in Debian's copyright format, the changelog
# in Debian's format (named changelog.gz, as for a package made here), the
# README and the example store that ./serve-example serves.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
reqsrv_compressed(installed ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog doc/changelog)
install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
reqsrv_compressed(installed ${CMAKE_CURRENT_SOURCE_DIR}/README.md doc/README.md)
install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/store DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
add_custom_target(compressed_files ALL DEPENDS ${REQSRV_COMPRESSED_FILES})

set(CPACK_PACKAGE_NAME reqsrv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "reqsrv developers <reqsrv@example.org>")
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
# reqsrv-dbgsym: the programs' debug symbols, as
# /usr/lib/debug/.build-id/NN/REST.debug for gdb and addr2line. The DEB
# generator splits them off and strips the programs itself, so they must
# reach it unstripped.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_STRIP_FILES OFF)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debug_symbols_package.cmake)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "reqsrv developers <reqsrv@example.org>")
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
  # The programs carry the C++ run-time, so the C library is all they need.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")
endif()

# postinst makes the service's user.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
include(CPack)
