/*
 * Builds a path piece by piece, ending it with a NUL after every character added.
 */
#include "dos_path.h"

#include "text/path_characters.h"

void startPath(DosPath& path, TextSpan text)
{
    // The text must not lie in this same path, whose first byte is cleared before copying.
    path.length = 0;
    path.text[0] = 0;
    path.whole = true;
    addText(path, text);
}

void addText(DosPath& path, TextSpan text)
{
    for (uint16_t i = 0; i < text.length; ++i) {
        // A NUL would end the name early: DOS would take a shorter one.
        if (path.length >= targetPathLimit || text.bytes[i] == 0) {
            // What fitted stays, and only startPath sets whole again.
            path.whole = false;
            return;
        }
        path.text[path.length++] = text.bytes[i];
        path.text[path.length] = 0;
    }
}

void addPart(DosPath& path, TextSpan part)
{
    if (path.length > 0 && !endsDirectoryOrDrive(path.text[path.length - 1]))
        addText(path, literal("\\"));
    addText(path, part);
}
