// The handle-based file functions of int 21h.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "dos_target.h"

// Turns each file operation into one int 21h call that gives 0 or an error code. Names are opened
// and created through keepOnlyFile, so a result of 0 there means the handle is a file's. Opening,
// creating, reading, writing and seeking ask dosRefusedAfterBreak first and fail once a break has
// come. Closing, deleting, renaming and the directory calls do not ask, so a program can still
// clear up its work after a break.
enum : uint16_t {
    functionMakeDirectory = 0x3900,
    functionRemoveDirectory = 0x3A00,
    functionCreate = 0x3C00,
    functionOpen = 0x3D00,
    functionClose = 0x3E00,
    functionRead = 0x3F00,
    functionWrite = 0x4000,
    functionDelete = 0x4100,
    functionSeek = 0x4200,
    // The low byte becomes AL: 0 here and in 5700h reads the value, where 1 would set it.
    functionGetAttributes = 0x4300,
    functionRename = 0x5600,
    functionGetDateTime = 0x5700,
    functionDeviceInformation = 0x4400,
    functionCreateNew = 0x5B00,
};

enum : uint8_t {
    accessRead = 0,
};

// Bit 7 of the device information (4400h) marks a device.
enum : uint16_t { informationIsDevice = 0x0080 };

// Only a file is read or written: a name that DOS takes for a device (NUL,
// CON, a printer, in any folder and with any extension) is opened by the
// open or create itself, and is closed again at once and refused with
// access denied, before anything is read from it or written to it.
static uint16_t keepOnlyFile(uint16_t result, DosHandle* handle)
{
    // Nothing was opened, so *handle holds no handle to ask about or close.
    if (result != 0)
        return result;
    DosRegisters registers = {};
    registers.ax = functionDeviceInformation;
    registers.bx = *handle;
    uint16_t asked = dosCallForResult(registers);
    if (asked == 0 && (registers.dx & informationIsDevice) == 0)
        return 0;
    // The caller gets an error and so will not close the handle; it has to be given back here. The
    // close's own result is dropped, and the reason for the refusal is returned.
    dosClose(*handle);
    return asked != 0 ? asked : static_cast<uint16_t>(codeAccessDenied);
}

static uint16_t openFile(const char* path, uint8_t access, DosHandle* handle)
{
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    DosRegisters registers = {};
    registers.ax = functionOpen | access;
    registers.dx = segmentOffset(path);
    uint16_t result = dosCallForResult(registers);
    if (result == 0)
        *handle = registers.ax;
    return result;
}

// CX = 0: a file with no attributes.
static uint16_t createFile(uint16_t function, const char* path, DosHandle* handle)
{
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    DosRegisters registers = {};
    registers.ax = function;
    registers.dx = segmentOffset(path);
    uint16_t result = dosCallForResult(registers);
    if (result == 0)
        *handle = registers.ax;
    return result;
}

// 3Ch empties a file that already exists; dosCreateNew fails on one instead. The inner call fills
// *handle before keepOnlyFile reads it, as only the pointer is passed on.
uint16_t dosCreate(const char* path, DosHandle* handle)
{
    return keepOnlyFile(createFile(functionCreate, path, handle), handle);
}

uint16_t dosCreateNew(const char* path, DosHandle* handle)
{
    return keepOnlyFile(createFile(functionCreateNew, path, handle), handle);
}

uint16_t dosOpenForReading(const char* path, DosHandle* handle)
{
    return keepOnlyFile(openFile(path, accessRead, handle), handle);
}

// The end of the file is no error: the result is 0 with *count below size, or 0 when nothing was
// left. Callers have to look at both.
uint16_t dosRead(DosHandle handle, void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    DosRegisters registers = {};
    registers.ax = functionRead;
    registers.bx = handle;
    registers.cx = size;
    registers.dx = segmentOffset(bytes);
    uint16_t result = dosCallForResult(registers);
    *count = result == 0 ? registers.ax : 0;
    return result;
}

// A full disk also gives 0, with *count below size, so a write is complete only when the two are
// equal. With size 0, DOS cuts or extends the file to the current position.
uint16_t dosWrite(DosHandle handle, const void* bytes, uint16_t size, uint16_t* count)
{
    *count = 0;
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    DosRegisters registers = {};
    registers.ax = functionWrite;
    registers.bx = handle;
    registers.cx = size;
    registers.dx = segmentOffset(bytes);
    uint16_t result = dosCallForResult(registers);
    *count = result == 0 ? registers.ax : 0;
    return result;
}

// Works after a break too; keepOnlyFile relies on it to release a handle it refuses.
uint16_t dosClose(DosHandle handle)
{
    DosRegisters registers = {};
    registers.ax = functionClose;
    registers.bx = handle;
    return dosCallForResult(registers);
}

uint16_t dosDelete(const char* path)
{
    DosRegisters registers = {};
    registers.ax = functionDelete;
    registers.dx = segmentOffset(path);
    return dosCallForResult(registers);
}

// ES:DI names the new name; ES is the program's segment, as DS.
uint16_t dosRename(const char* from, const char* to)
{
    DosRegisters registers = {};
    registers.ax = functionRename;
    registers.dx = segmentOffset(from);
    registers.di = segmentOffset(to);
    return dosCallForResult(registers);
}

// 56h does not rename onto an existing name, so the old file goes first. A failed delete, also
// because there is no such file, ends the call with from untouched.
uint16_t targetReplaceFile(const char* from, const char* to)
{
    if (uint16_t result = dosDelete(to))
        return result;
    return dosRename(from, to);
}

uint16_t dosSeek(DosHandle handle, int32_t offset, uint8_t origin, uint32_t* position)
{
    uint16_t refused;
    if (dosRefusedAfterBreak(&refused))
        return refused;
    // Unsigned, so that the halves split cleanly for CX:DX: an offset of -2 is 0xFFFFFFFE, giving
    // CX = 0xFFFF and DX = 0xFFFE.
    uint32_t distance = static_cast<uint32_t>(offset);
    DosRegisters registers = {};
    registers.ax = functionSeek | origin;
    registers.bx = handle;
    registers.cx = static_cast<uint16_t>(distance >> 16);
    registers.dx = static_cast<uint16_t>(distance);
    uint16_t result = dosCallForResult(registers);
    // DOS gives the new position from the file's start in DX:AX: DX = 1 and AX = 0x0200 make
    // 0x00010200. On failure *position is left as it was.
    if (result == 0)
        *position = static_cast<uint32_t>(registers.dx) << 16 | registers.ax;
    return result;
}

uint16_t dosFileDateTime(DosHandle handle, uint16_t* date, uint16_t* time)
{
    DosRegisters registers = {};
    registers.ax = functionGetDateTime;
    registers.bx = handle;
    uint16_t result = dosCallForResult(registers);
    if (result == 0) {
        *date = registers.dx;
        *time = registers.cx;
    }
    return result;
}

// Needs no open handle, so it also serves to find out whether a name exists, as trueName does.
uint16_t dosFileAttributes(const char* path, uint8_t* attributes)
{
    DosRegisters registers = {};
    registers.ax = functionGetAttributes;
    registers.dx = segmentOffset(path);
    uint16_t result = dosCallForResult(registers);
    if (result == 0)
        *attributes = static_cast<uint8_t>(registers.cx);
    return result;
}

// 39h and 3Ah both take just the path in DX, so they differ only in the function number.
static uint16_t directoryCall(uint16_t function, const char* path)
{
    DosRegisters registers = {};
    registers.ax = function;
    registers.dx = segmentOffset(path);
    return dosCallForResult(registers);
}

uint16_t dosMakeDirectory(const char* path)
{
    return directoryCall(functionMakeDirectory, path);
}

uint16_t dosRemoveDirectory(const char* path)
{
    return directoryCall(functionRemoveDirectory, path);
}
