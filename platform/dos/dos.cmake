# The real-mode DOS build: the same core sources compiled with g++ -m16 and
# linked by dos.ld into MZ executables under REQSRV_DOS_OUTPUT_DIR. Included
# by the DOS build's CMakeLists.txt, whose toolchain makes g++ (which also
# assembles the preprocessed start-up) the compiler for CXX and ASM.
#
# Before including this file, set REQSRV_DOS_SOURCES, ZIPMOVE_DOS_SOURCES
# and SERVEREQ_DOS_SOURCES to the core sources of each program (absolute
# paths).

set(DOS_TARGET_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(DOS_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(DOS_OUTPUT_DIR ${REQSRV_DOS_OUTPUT_DIR})
set(DOS_LINKER_SCRIPT ${DOS_TARGET_DIR}/dos.ld)
# The core's folders and this target's own.
set(DOS_INCLUDE_FOLDERS ${CORE_INCLUDE_FOLDERS})
list(TRANSFORM DOS_INCLUDE_FOLDERS PREPEND ${DOS_SOURCE_ROOT}/)
list(APPEND DOS_INCLUDE_FOLDERS ${DOS_TARGET_DIR})

# Code generation, given to the compiler and again to the link: the one
# list in real_mode_flags.txt.
set(DOS_CODE_FLAGS_FILE ${DOS_TARGET_DIR}/real_mode_flags.txt)
file(STRINGS ${DOS_CODE_FLAGS_FILE} DOS_CODE_FLAGS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DOS_CODE_FLAGS_FILE})
set(DOS_WARNING_FLAGS -Wall -Wextra -Wshadow)
if(REQSRV_WERROR)
    list(APPEND DOS_WARNING_FLAGS -Werror)
endif()
set(DOS_COMPILE_FLAGS
    -std=c++17 ${DOS_CODE_FLAGS} ${DOS_WARNING_FLAGS})

set(DOS_TARGET_SOURCES
    ${DOS_TARGET_DIR}/start.S
    ${DOS_TARGET_DIR}/child_program.cpp
    ${DOS_TARGET_DIR}/clock.cpp
    ${DOS_TARGET_DIR}/commit.cpp
    ${DOS_TARGET_DIR}/console.cpp
    ${DOS_TARGET_DIR}/current_directory.cpp
    ${DOS_TARGET_DIR}/directories.cpp
    ${DOS_TARGET_DIR}/dos_call.cpp
    ${DOS_TARGET_DIR}/far_memory.cpp
    ${DOS_TARGET_DIR}/files.cpp
    ${DOS_TARGET_DIR}/memory.cpp
    ${DOS_TARGET_DIR}/program_entry.cpp
    ${DOS_TARGET_DIR}/program_segment.cpp
    ${DOS_TARGET_DIR}/same_file.cpp
    ${DOS_TARGET_DIR}/turn_facts.cpp
    ${DOS_TARGET_DIR}/vectors.cpp)

# add_dos_executable(NAME OUTPUT SOURCES...): target NAME builds the file
# REQSRV_DOS_OUTPUT_DIR/OUTPUT (for example REQSRV.EXE) from SOURCES and
# the DOS target's own files.
function(add_dos_executable name output)
    get_filename_component(base ${output} NAME_WE)
    get_filename_component(suffix ${output} EXT)
    add_executable(${name} ${ARGN} ${DOS_TARGET_SOURCES})
    target_include_directories(${name} PRIVATE ${DOS_INCLUDE_FOLDERS})
    target_compile_options(${name} PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${DOS_COMPILE_FLAGS}>
        $<$<COMPILE_LANGUAGE:ASM>:-m16>)
    target_link_options(${name} PRIVATE
        ${DOS_CODE_FLAGS} ${DOS_WARNING_FLAGS} -static -no-pie
        -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,--orphan-handling=error
        -Wl,--build-id=none -Wl,-Map,${DOS_OUTPUT_DIR}/${base}.MAP)
    set_target_properties(${name} PROPERTIES
        OUTPUT_NAME ${base}
        SUFFIX "${suffix}"
        RUNTIME_OUTPUT_DIRECTORY ${DOS_OUTPUT_DIR}
        LINKER_LANGUAGE CXX
        LINK_DEPENDS ${DOS_LINKER_SCRIPT})
endfunction()

add_dos_executable(reqsrv_dos REQSRV.EXE ${REQSRV_DOS_SOURCES})
add_dos_executable(zipmove_dos ZIPMOVE.EXE ${ZIPMOVE_DOS_SOURCES})
add_dos_executable(servereq_dos SERVEREQ.EXE ${SERVEREQ_DOS_SOURCES})

# The packer's inner loops (the chains' search, both parses) for speed
# rather than size: -Oz makes constants by push and pop and keeps loop
# values on the stack, which costs -9 most. Tuned for the 386 alone, -O2
# spells the hash's multiplication out in 14 shifts and additions, about
# as slow on a real 386 as its imul; the generic tuning keeps the one
# imul, 13 instructions fewer a place. What all this saves at 8 MIPS and
# adds to the program's block is in bench/README.md.
set(DOS_SPEED_SOURCES tools/zipmove/match_finder.cpp tools/zipmove/lazy_parse.cpp tools/zipmove/optimal_parse.cpp)
list(TRANSFORM DOS_SPEED_SOURCES PREPEND ${DOS_SOURCE_ROOT}/)
set_source_files_properties(${DOS_SPEED_SOURCES} PROPERTIES COMPILE_OPTIONS "-O2;-mtune=generic")

# The DOS distribution: the three programs and a README.TXT in code page 437
# with CR LF line ends, converted from its UTF-8 source, into which the
# exit codes come from their one table.
if(NOT Python3_EXECUTABLE)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
set(DOS_DISTRIBUTION ${DOS_OUTPUT_DIR}/reqsrv-dos.zip)
set(DOS_README ${CMAKE_CURRENT_BINARY_DIR}/README.TXT)
set(EXIT_CODES ${DOS_SOURCE_ROOT}/man/exit_codes.py)
add_custom_command(OUTPUT ${DOS_DISTRIBUTION}
    COMMAND ${Python3_EXECUTABLE} ${EXIT_CODES} --dos-text ${DOS_TARGET_DIR}/README.TXT.in ${DOS_README}
    COMMAND ${Python3_EXECUTABLE} ${DOS_TARGET_DIR}/make_distribution.py
            --readme ${DOS_README} --output ${DOS_DISTRIBUTION}
            $<TARGET_FILE:reqsrv_dos> $<TARGET_FILE:zipmove_dos> $<TARGET_FILE:servereq_dos>
    DEPENDS reqsrv_dos zipmove_dos servereq_dos ${DOS_TARGET_DIR}/README.TXT.in
            ${DOS_TARGET_DIR}/make_distribution.py ${EXIT_CODES} ${DOS_SOURCE_ROOT}/man/exit-codes.txt
    COMMENT "Packing the DOS distribution reqsrv-dos.zip"
    VERBATIM)
add_custom_target(dos_distribution ALL DEPENDS ${DOS_DISTRIBUTION})
