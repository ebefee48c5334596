// Deflates a whole file into the archive: the window is filled from the
// file, parsed span by span, and the spans' symbols are gathered into
// blocks that end where ending them costs less than going on.
#ifndef ZIPMOVE_DEFLATE_STREAM_H
#define ZIPMOVE_DEFLATE_STREAM_H

#include "command_options.h"
#include "seam/dos.h"

enum DeflateOutcome : uint8_t {
    deflateDone,
    // The compressed data would take more than the limit.
    deflateNotSmaller,
    deflateReadFailed,
    deflateWriteFailed,
};

struct DeflateResult {
    uint32_t crc;
    uint32_t bytesIn;
    uint32_t bytesOut;
};

// Reads at most size bytes from the file pointer of input and writes their
// compressed form at the file pointer of output, never more than limit
// bytes, at a level from 1 to 9 (command_options.h). The far tables must
// be prepared for it.
DeflateOutcome deflateFile(DosHandle input, DosHandle output, uint32_t size, uint32_t limit, uint8_t level,
                           DeflateResult* result);

#endif
