// The text-file reader over arbitrary bytes: the lines that atEndOfFile and
// readLine give, read to the end, equal the line model, at the capacity the
// service uses and at a small one that cuts most lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "line_model.h"
#include "memory_seam.h"
#include "runtime/text_file.h"

static TextFile file;
static char line[255];

static void checkReading(const std::string& data, uint8_t capacity)
{
    resetMemoryDisk();
    ioResult = 0;
    putFile("C:\\IN.TXT", data);
    bindFile(file, literal("C:\\IN.TXT"));
    openForReading(file);
    require(ioResult == 0, "the file opens");

    std::vector<ModelLine> expected = modelLines(data, capacity);
    size_t count = 0;
    while (!atEndOfFile(file)) {
        require(count < expected.size(), "no more lines than the model has");
        uint8_t length = 0;
        LineCut lineCut = readLineInto(file, line, &length, capacity);
        const ModelLine& wanted = expected[count];
        requireSame("a line read", wanted.kept, std::string(line, length));
        require(lineCut.cut == wanted.cut, "the line is marked cut exactly when it was longer");
        if (wanted.cut)
            require(lineCut.firstDropped == wanted.whole[capacity], "the first dropped byte is kept");
        ++count;
    }
    require(count == expected.size(), "as many lines as the model has");

    // Past the end every read gives the empty line, without failure.
    for (int i = 0; i < 2; ++i) {
        uint8_t length = 1;
        readLineInto(file, line, &length, capacity);
        require(length == 0, "a read past the end gives the empty line");
        require(atEndOfFile(file), "the end stays the end");
    }
    require(ioResult == 0, "reading never fails");
    closeFile(file);
    require(ioResult == 0, "the file closes");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    checkReading(bytes, 255);
    checkReading(bytes, 5);
    return 0;
}
