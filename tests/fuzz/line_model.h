// The lines of a text file as the reader is meant to give them, worked out
// on the whole data at once: a CR ends a line and one LF right behind it is
// skipped; a lone LF is an ordinary byte; 0x1A ends the data; a line keeps
// its first `capacity` bytes and the rest of it is dropped.
#ifndef REQSRV_TESTS_FUZZ_LINE_MODEL_H
#define REQSRV_TESTS_FUZZ_LINE_MODEL_H

#include <string>
#include <vector>

struct ModelLine {
    // The line up to its CR (or the end of the data), uncut.
    std::string whole;
    // What the reader keeps of it.
    std::string kept;
    bool cut;
};

std::vector<ModelLine> modelLines(const std::string& data, size_t capacity);

// The line of that number (from 0), or the empty line past the end, as
// reading on past the end gives.
ModelLine modelLine(const std::vector<ModelLine>& lines, size_t index);

#endif
