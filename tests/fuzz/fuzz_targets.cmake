# The fuzz targets, one line each:
#
#   fuzz_target(NAME [SOURCE file] [CORPUS name] [RUNS n] [DEFINES ...] [SOURCES ...] [LIBRARIES ...])
#
# NAME_fuzz.cpp here is the target's source unless SOURCE names another;
# its seeds are in corpus/NAME (or corpus/CORPUS) and the inputs kept for
# it in found/NAME. DEFINES are compiled into the target and the core it
# runs over; SOURCES, paths from the top of the tree, are linked in as well,
# and so are LIBRARIES. RUNS is how many mutated inputs the test suite runs
# (REQSRV_FUZZ_RUNS unless given), for a target slow on each.
# Included by the fuzz build (libfuzzer/), which builds each target, and by
# the test suite, which runs each as the test fuzz_NAME.
fuzz_target(text_file)
fuzz_target(settings)
fuzz_target(request)
fuzz_target(report)
fuzz_target(search)
# The search once more with the DOS build's limits, where cut-off paths differ.
fuzz_target(search_dos SOURCE search_fuzz.cpp CORPUS search
  DEFINES REQSRV_PATH_LIMIT=79 REQSRV_TAIL_LIMIT=126)
# The text file and the report copy once more over the DOS build's 128-byte
# text buffer, whose block edges short inputs reach.
fuzz_target(text_file_block SOURCE text_file_fuzz.cpp CORPUS text_file DEFINES REQSRV_TEXT_BLOCK=128)
fuzz_target(report_block SOURCE report_fuzz.cpp CORPUS report DEFINES REQSRV_TEXT_BLOCK=128)
# The packer's Deflate over its own sources, with zlib to inflate what it makes.
fuzz_target(deflate RUNS 300 SOURCES ${ZIPMOVE_CORE_SOURCES} LIBRARIES z)
# The packer's reading of an existing archive.
fuzz_target(old_archive SOURCES tools/zipmove/old_archive.cpp tools/zipmove/file_io.cpp
  tools/zipmove/zip_format.cpp tools/zipmove/crc32.cpp)
