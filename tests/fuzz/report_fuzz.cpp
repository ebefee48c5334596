// The report's copy of one message, over a store in memory. The input is a
// placement byte, a token length byte, the token and then the message's
// bytes. The report must equal the model: for a message found, the header,
// every line but those beginning with "R:", 28 hyphens and three empty
// lines; otherwise the one-line notice. A number that is not a plain name
// never reaches a path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "line_model.h"
#include "memory_seam.h"
#include "report.h"

static TextFile report;
static TextFile messageFile;
static NumberToken number;

static const char reportPath[] = "C:\\OUT\\!-FUZZ";
static const char messageRoot[] = "C:\\MSG\\";

// Where the message lies, and what else bears its name.
enum Placement : uint8_t {
    nowhere,
    inMailDirectory,
    inCurrentDirectory,
    inBoth,
    mailBehindDirectory,
    directoryOnly,
    volumeLabelOnly,
    hiddenReadOnly,
    placementCount,
};

static bool writeEntry()
{
    if (setjmp(memoryStop) != 0)
        return false;
    bindFile(report, literal(reportPath));
    createForWriting(report);
    appendMessage(report, messageFile, literal(messageRoot), span(number));
    closeFile(report);
    return true;
}

// A name is plain when none of its characters means something in a DOS
// file name: no control character, space, DEL, separator or wildcard.
static bool modelPlain(const std::string& text)
{
    const std::string meaningful = " .\\/:*?\"<>|+,;=[]\x7f";
    for (unsigned char code : text) {
        if (code < 32 || meaningful.find(static_cast<char>(code)) != std::string::npos)
            return false;
    }
    return true;
}

static std::string modelCopy(const std::string& padded, const std::string& message)
{
    std::string text = "----- Viesti: #" + padded + " ------\r\n";
    for (const ModelLine& line : modelLines(message, 255)) {
        if (line.kept.compare(0, 2, "R:") != 0)
            text += line.kept + "\r\n";
    }
    return text + std::string(28, '-') + "\r\n\r\n\r\n\r\n";
}

static std::string modelNotice(const std::string& padded)
{
    return "Viesti\x84 " + padded + " ei l\x94ydy !\r\n";
}

// Lays the store out; true when the message is there to be found.
static bool placeMessage(Placement placement, const std::string& fileName, const std::string& message)
{
    std::string inMail = std::string(messageRoot) + "mail" + fileName[7] + "\\" + fileName;
    switch (placement) {
    case inMailDirectory:
        putFile(inMail, message);
        return true;
    case inCurrentDirectory:
        putFile(fileName, message);
        return true;
    case inBoth:
        putFile(fileName, message);
        putFile(inMail, "the stored copy, not to be used\r\n");
        return true;
    case mailBehindDirectory:
        putDirectory(fileName);
        putFile(inMail, message);
        return true;
    case directoryOnly:
        putDirectory(fileName);
        return false;
    case volumeLabelOnly:
        putFile(inMail, message, attributeVolumeLabel);
        return false;
    case hiddenReadOnly:
        putFile(inMail, message, 0x07);
        return true;
    default:
        return false;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Placement placement = static_cast<Placement>(data[0] % placementCount);
    size_t tokenLength = 1 + data[1] % 9;
    if (size < 2 + tokenLength)
        return 0;
    std::string token(reinterpret_cast<const char*>(data) + 2, tokenLength);
    std::string message(reinterpret_cast<const char*>(data) + 2 + tokenLength, size - 2 - tokenLength);
    // A token never holds a space; the report is handed padded tokens only.
    for (char& character : token) {
        if (character == ' ')
            character = '0';
    }
    store(number, TextSpan{token.data(), static_cast<uint16_t>(token.size())});
    padMessageNumber(number);
    std::string padded = textOf(number);

    resetMemoryDisk();
    ioResult = 0;
    setCurrentDirectory(2, "WORK");
    putDirectory("C:\\WORK");
    putDirectory("C:\\OUT");
    putDirectory("C:\\MSG");
    std::string fileName = "M_" + padded + ".MES";
    bool there = placeMessage(placement, fileName, message) && modelPlain(padded);

    require(writeEntry(), "the entry is written without a stop");
    std::string written;
    require(fileBytes(reportPath, written), "the report exists");
    requireSame("the report", there ? modelCopy(padded, message) : modelNotice(padded), written);
    require(messageFile.state == fileClosed, "the message file is closed again");
    if (!modelPlain(padded))
        require(attributeQueries().empty(), "a number that is not a plain name is never looked up");
    return 0;
}
