// The copy of the lines that stand whole in a text file's reading buffer.
#ifndef REQSRV_PLATFORM_LINE_COPY_H
#define REQSRV_PLATFORM_LINE_COPY_H

#include "text_file.h"

// Copies, unchanged, the lines that stand whole in the reading file's
// buffer: each ended by CR LF, at most capacity bytes long and before any
// 0x1A. The lines it leavesOut are left out. Stops at the first other
// line, for readLine to take, and at the end of the buffer: it reads
// nothing. A failed write stops it, with its code in ioResult. The same
// bytes reach the target as readLine, writeText and endLine would give.
void copyWholeLines(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity);
// The same copy with a search for each line's CR alone, as on a processor
// without vectors: where copyWholeLines searches 64 bytes at a time, the
// two give the same bytes and stop at the same place.
void copyWholeLinesOneByOne(TextFile& from, TextFile& to, TextSpan leftOut, uint8_t capacity);

#endif
