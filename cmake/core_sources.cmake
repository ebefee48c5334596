# The sources of each program, as paths from the top of the tree: the host
# build, the DOS build and the fuzz targets each compile them with their own
# compiler and flags, over their own seam (the target's DOS functions).
get_filename_component(REQSRV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Where the core's headers are found. The layers under platform/ are named
# in every include from another folder ("seam/dos.h", "text/words.h",
# "runtime/text_file.h"): the seam every target implements, the texts and
# their helpers, the algorithms over the DOS functions. A build adds its
# target's folder, which gives target_compiler.h and target_limits.h.
set(CORE_INCLUDE_FOLDERS platform service)

# Texts and their helpers, which need nothing but the seam and the target's
# limits: the core, the host seam and the packer all use them.
set(PLATFORM_TEXT_SOURCES
  platform/text/bounded_text.cpp
  platform/text/letter_case.cpp
  platform/text/path_parts.cpp
  platform/text/words.cpp)
# The algorithms written once over the DOS functions (platform/runtime).
set(PLATFORM_RUNTIME_SOURCES
  platform/runtime/child_program.cpp
  platform/runtime/command_line.cpp
  platform/runtime/environment.cpp
  platform/runtime/file_search.cpp
  platform/runtime/folder_commit.cpp
  platform/runtime/line_copy.cpp
  platform/runtime/text_file.cpp)
# The two ends of a run and the callbacks the seam calls up into, also in
# platform/runtime: every program has them, whatever else of the core it
# uses. They record and restore the vectors, keep and report the code of a
# failed file operation, and give back the run's turn.
set(PROGRAM_END_SOURCES
  platform/runtime/interrupt_vectors.cpp
  platform/runtime/program_stop.cpp
  platform/runtime/turn.cpp)
# The request service.
set(SERVICE_SOURCES
  service/answer_commit.cpp
  service/packing.cpp
  service/plain_name.cpp
  service/report.cpp
  service/server_settings.cpp
  service/service_request.cpp)
# The stand-in packer, but for its entry (zipmove_main.cpp).
set(ZIPMOVE_CORE_SOURCES
  tools/zipmove/archive_update.cpp
  tools/zipmove/bit_output.cpp
  tools/zipmove/command_options.cpp
  tools/zipmove/crc32.cpp
  tools/zipmove/deflate_block.cpp
  tools/zipmove/deflate_memory.cpp
  tools/zipmove/deflate_stream.cpp
  tools/zipmove/deflate_tables.cpp
  tools/zipmove/file_io.cpp
  tools/zipmove/huffman_code.cpp
  tools/zipmove/lazy_parse.cpp
  tools/zipmove/leftover_temporary.cpp
  tools/zipmove/match_finder.cpp
  tools/zipmove/old_archive.cpp
  tools/zipmove/optimal_parse.cpp
  tools/zipmove/pack_request.cpp
  tools/zipmove/parse_costs.cpp
  tools/zipmove/path_names.cpp
  tools/zipmove/zip_format.cpp)

# The DOS serving program, but for its entry (servereq_main.cpp).
set(SERVEREQ_CORE_SOURCES
  tools/servereq/claim_record.cpp
  tools/servereq/dos_path.cpp
  tools/servereq/find_server.cpp
  tools/servereq/folder_listing.cpp
  tools/servereq/hand_on.cpp
  tools/servereq/left_behind.cpp
  tools/servereq/moving.cpp
  tools/servereq/new_folder.cpp
  tools/servereq/run_end.cpp)

# Each program whole, but for its target's seam.
set(REQSRV_SOURCES
  service/serve_request.cpp ${SERVICE_SOURCES} ${PLATFORM_RUNTIME_SOURCES} ${PLATFORM_TEXT_SOURCES}
  ${PROGRAM_END_SOURCES})
# SERVEREQ reads INIT.SRV as the request server does.
set(SERVEREQ_SOURCES
  tools/servereq/servereq_main.cpp ${SERVEREQ_CORE_SOURCES} service/server_settings.cpp
  ${PLATFORM_RUNTIME_SOURCES} ${PLATFORM_TEXT_SOURCES} ${PROGRAM_END_SOURCES})
set(ZIPMOVE_SOURCES
  tools/zipmove/zipmove_main.cpp ${ZIPMOVE_CORE_SOURCES} platform/runtime/environment.cpp ${PLATFORM_TEXT_SOURCES}
  ${PROGRAM_END_SOURCES})
