# The sources every build of the programs shares, as paths from the top of
# the tree: the host build, the DOS build and the fuzz targets each compile
# them with their own compiler and flags.
get_filename_component(REQSRV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(PLATFORM_CORE_SOURCES
  platform/bounded_text.cpp
  platform/child_program.cpp
  platform/command_line.cpp
  platform/environment.cpp
  platform/file_search.cpp
  platform/interrupt_vectors.cpp
  platform/letter_case.cpp
  platform/program_stop.cpp
  platform/text_file.cpp
  platform/words.cpp)
set(SERVICE_SOURCES
  service/packing.cpp
  service/plain_name.cpp
  service/report.cpp
  service/server_settings.cpp
  service/service_request.cpp)
