// The configuration reader over arbitrary init.srv bytes: it either stops
// with code 100, because the file ended before its ninth counted line, or
// gives the two directories of the model (counted lines are the non-empty
// ones that do not begin with "#", and the empty ones whose last non-empty
// line before them was counted, or that have none; a value is its line with
// "\" behind it unless it ends in one, then cut to 70).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "line_model.h"
#include "memory_seam.h"
#include "server_settings.h"

static TextFile file;
static ServerSettings settings;

static bool readSettings()
{
    if (setjmp(memoryStop) != 0)
        return false;
    readServerSettings(file, settings);
    return true;
}

static std::string modelDirectory(const std::string& line)
{
    std::string value = line;
    if (value.empty() || (value.back() != '\\' && value.back() != '/'))
        value += '\\';
    return value.substr(0, 70);
}

static bool isRuntimeErrorReport(const std::string& text, const char* code)
{
    std::string start = std::string("Runtime error ") + code + " at ";
    if (text.size() != start.size() + 12 || text.compare(0, start.size(), start) != 0)
        return false;
    std::string place = text.substr(start.size());
    for (size_t i = 0; i < 9; ++i) {
        bool hex = (place[i] >= '0' && place[i] <= '9') || (place[i] >= 'A' && place[i] <= 'F');
        if (i == 4 ? place[i] != ':' : !hex)
            return false;
    }
    return place.compare(9, 3, ".\r\n") == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    resetMemoryDisk();
    ioResult = 0;
    setCurrentDirectory(2, "SRV");
    putFile("C:\\SRV\\INIT.SRV", bytes);

    std::vector<std::string> counted;
    bool afterComment = false;
    for (const ModelLine& line : modelLines(bytes, 255)) {
        if (!line.kept.empty())
            afterComment = line.kept[0] == '#';
        if (!afterComment)
            counted.push_back(line.kept);
    }

    if (!readSettings()) {
        require(counted.size() < 9, "a file of nine counted lines is read without a stop");
        require(stopCode() == 100, "a short file stops with code 100");
        require(isRuntimeErrorReport(consoleText(), "100"), "the stop shows one run-time error line");
        return 0;
    }
    require(counted.size() >= 9, "a file of fewer than nine counted lines stops");
    require(consoleText().empty(), "nothing is shown");
    requireSame("the message root", modelDirectory(counted[5]), textOf(settings.messageRoot));
    requireSame("the output directory", modelDirectory(counted[8]), textOf(settings.outputDir));
    std::string after;
    require(fileBytes("C:\\SRV\\INIT.SRV", after) && after == bytes, "init.srv is left as it was");
    return 0;
}
