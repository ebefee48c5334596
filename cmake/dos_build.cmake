# The DOS programs are a build of their own (platform/dos/CMakeLists.txt)
# with GNU g++ and only the DOS flags, whatever compiler and build type the
# host programs have. It runs as a step of this build, into build/dos, and
# is left out where no compiler here can make real-mode code.
option(REQSRV_DOS "Build the DOS programs with g++ -m16" ON)
set(REQSRV_DOS_CXX "" CACHE FILEPATH "GNU C++ compiler for the DOS programs (found when empty)")

set(REQSRV_DOS_BUILT OFF)
set(REQSRV_DOS_PROBLEM "")
if(REQSRV_SANITIZE)
  message(STATUS "DOS programs: left out of the sanitized build")
elseif(NOT REQSRV_DOS)
  message(STATUS "DOS programs: turned off (REQSRV_DOS=OFF)")
else()
  set(dos_compiler ${REQSRV_DOS_CXX})
  if(NOT dos_compiler)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      set(dos_compiler ${CMAKE_CXX_COMPILER})
    else()
      find_program(REQSRV_GNU_CXX NAMES g++)
      set(dos_compiler ${REQSRV_GNU_CXX})
    endif()
  endif()
  set(dos_check_output "no GNU g++ found")
  # The DOS programs' own flags; -fno-lto, so that code is made here and
  # not at a link.
  set(dos_flags_file ${CMAKE_SOURCE_DIR}/platform/dos/real_mode_flags.txt)
  file(STRINGS ${dos_flags_file} dos_code_flags REGEX "^[^#]")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${dos_flags_file})
  if(dos_compiler)
    execute_process(
      COMMAND ${dos_compiler} ${dos_code_flags} -fno-lto
              -x c++ -c ${CMAKE_CURRENT_LIST_DIR}/dos_compiler_check.cpp -o /dev/null
      RESULT_VARIABLE dos_check_result
      OUTPUT_VARIABLE dos_check_output
      ERROR_VARIABLE dos_check_output)
    if(dos_check_result EQUAL 0)
      set(REQSRV_DOS_BUILT ON)
    endif()
  endif()
  if(REQSRV_DOS_BUILT)
    message(STATUS "DOS programs: built with ${dos_compiler}")
  else()
    string(STRIP "${dos_check_output}" dos_check_output)
    set(REQSRV_DOS_PROBLEM "no GNU g++ here compiles real-mode code (${dos_check_output})")
    message(WARNING "DOS programs: not built, as ${REQSRV_DOS_PROBLEM}. Install g++, "
      "or name one with -DREQSRV_DOS_CXX=..., or leave them out with -DREQSRV_DOS=OFF "
      "(with the tests on, the test dos_programs fails until then).")
  endif()
endif()

if(REQSRV_DOS_BUILT)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  include(ExternalProject)
  set(REQSRV_DOS_OUTPUT_DIR ${CMAKE_BINARY_DIR}/dos)
  # Always run its build step: the build is incremental, and the sources
  # it uses are not known to this one.
  ExternalProject_Add(dos_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/platform/dos
    BINARY_DIR ${CMAKE_BINARY_DIR}/dos-build
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/platform/dos/toolchain.cmake
      -DREQSRV_DOS_CXX=${dos_compiler}
      -DREQSRV_DOS_OUTPUT_DIR=${REQSRV_DOS_OUTPUT_DIR}
      -DREQSRV_DOS_TEST_PROGRAMS=${BUILD_TESTING}
      -DREQSRV_WERROR=${REQSRV_WERROR}
      -DPython3_EXECUTABLE=${Python3_EXECUTABLE}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
endif()
