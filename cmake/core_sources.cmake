# The sources of each program, as paths from the top of the tree: the host
# build, the DOS build and the fuzz targets each compile them with their own
# compiler and flags, over their own seam (the target's DOS functions).
get_filename_component(REQSRV_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The host builds' text-file buffer: one write(2) for each full buffer. The
# core's own default is the DOS build's 128 bytes.
set(REQSRV_HOST_TEXT_BLOCK 32768)

# Texts and their helpers, which need nothing below them: the core, the
# host seam and the packer all use them.
set(PLATFORM_TEXT_SOURCES
  platform/bounded_text.cpp
  platform/letter_case.cpp
  platform/words.cpp)
# The algorithms written once over the DOS functions.
set(PLATFORM_CORE_SOURCES
  platform/child_program.cpp
  platform/command_line.cpp
  platform/environment.cpp
  platform/file_search.cpp
  platform/text_file.cpp)
# The two ends of a run and the callbacks the seam calls up into: every
# program has them, whatever else of the core it uses. They record and
# restore the vectors and report a stop's code, which the text files keep.
set(PROGRAM_END_SOURCES
  platform/interrupt_vectors.cpp
  platform/program_stop.cpp)
set(PROGRAM_END_NEEDS
  platform/text_file.cpp)
# The request service.
set(SERVICE_SOURCES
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
  tools/zipmove/match_finder.cpp
  tools/zipmove/old_archive.cpp
  tools/zipmove/optimal_parse.cpp
  tools/zipmove/pack_request.cpp
  tools/zipmove/parse_costs.cpp
  tools/zipmove/path_names.cpp
  tools/zipmove/zip_format.cpp)

# Each program whole, but for its target's seam.
set(REQSRV_SOURCES
  service/serve_request.cpp ${SERVICE_SOURCES} ${PLATFORM_CORE_SOURCES} ${PLATFORM_TEXT_SOURCES}
  ${PROGRAM_END_SOURCES})
set(ZIPMOVE_SOURCES
  tools/zipmove/zipmove_main.cpp ${ZIPMOVE_CORE_SOURCES} platform/environment.cpp ${PLATFORM_TEXT_SOURCES}
  ${PROGRAM_END_SOURCES} ${PROGRAM_END_NEEDS})
