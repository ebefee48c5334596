# DOS programs that only the tests run: stand-in packers for the scenarios
# and a program that ends with the exit code it is given. Include after
# platform/dos/dos.cmake.
add_dos_executable(failing_packer_dos FAILPACK.EXE ${CMAKE_CURRENT_LIST_DIR}/failing_packer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(recording_packer_dos RECPACK.EXE ${CMAKE_CURRENT_LIST_DIR}/recording_packer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(exit_code_dos EXITCODE.EXE ${CMAKE_CURRENT_LIST_DIR}/exit_code.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(memory_probe_dos MEMPROBE.EXE ${CMAKE_CURRENT_LIST_DIR}/memory_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(stack_after_run_dos STACKRUN.EXE ${CMAKE_CURRENT_LIST_DIR}/stack_after_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(vector_packer_dos VECPACK.EXE ${CMAKE_CURRENT_LIST_DIR}/vector_packer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(vectors_around_run_dos VECTRUN.EXE ${CMAKE_CURRENT_LIST_DIR}/vectors_around_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
add_dos_executable(memory_eater_dos EATMEM.EXE ${CMAKE_CURRENT_LIST_DIR}/memory_eater.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_program_ends.cpp)
