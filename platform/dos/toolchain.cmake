# The real-mode DOS target: GNU g++ with -m16, no operating system and no C
# library. REQSRV_DOS_CXX names the compiler (g++ unless given); the same
# driver assembles the start-up.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
if(NOT REQSRV_DOS_CXX)
  set(REQSRV_DOS_CXX g++)
endif()
set(CMAKE_CXX_COMPILER ${REQSRV_DOS_CXX})
set(CMAKE_ASM_COMPILER ${REQSRV_DOS_CXX})
# A test program cannot be linked without the linker script.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
