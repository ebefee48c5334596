/*
 * Keeps one request path in the file SERVEREQ.NOW in the output directory. Each function forms the
 * file's path anew and gives back 0 or a DOS code; a path that does not form whole never reaches
 * DOS.
 */
#include "claim_record.h"

#include "seam/dos_codes.h"

static DosPath recordPath;
// One byte more than a DosPath can hold, so an overlong record leaves the request marked as not
// whole instead of passing for a shorter path.
static char recordBytes[targetPathLimit + 1];

static bool formRecordPath(TextSpan output)
{
    startPath(recordPath, output);
    addPart(recordPath, literal("SERVEREQ.NOW"));
    return recordPath.whole;
}

uint16_t writeClaimRecord(TextSpan output, TextSpan request)
{
    if (!formRecordPath(output))
        return codePathNotFound;
    DosHandle handle = 0;
    if (uint16_t result = dosCreateNew(recordPath.text, &handle))
        return result;
    uint16_t count = 0;
    uint16_t result = dosWrite(handle, request.bytes, request.length, &count);
    // DOS reports a full disk as a short count without an error, so the count is checked too.
    if (result == 0 && count != request.length)
        result = codeDiskFull;
    // The handle is closed even after a failed write, whose code takes precedence.
    uint16_t closed = dosClose(handle);
    return result != 0 ? result : closed;
}

uint16_t readClaimRecord(TextSpan output, DosPath& request, bool* found)
{
    *found = false;
    if (!formRecordPath(output))
        return codePathNotFound;
    DosHandle handle = 0;
    uint16_t result = dosOpenForReading(recordPath.text, &handle);
    if (result == codeFileNotFound)
        return 0;
    if (result != 0)
        return result;
    uint16_t count = 0;
    result = dosRead(handle, recordBytes, sizeof recordBytes, &count);
    uint16_t closed = dosClose(handle);
    if (result != 0 || closed != 0)
        return result != 0 ? result : closed;
    // A record cut by a power cut may be empty or part of a path: it is
    // still a record, and an empty path names no request.
    startPath(request, TextSpan{recordBytes, count});
    *found = true;
    return 0;
}

uint16_t eraseClaimRecord(TextSpan output)
{
    if (!formRecordPath(output))
        return codePathNotFound;
    return dosDelete(recordPath.text);
}
