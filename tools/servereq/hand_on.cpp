#include "hand_on.h"

#include "dos_path.h"
#include "folder_listing.h"
#include "seam/dos_codes.h"

// More than any run leaves: a listing that keeps giving a moved file (it
// should not) ends the moving there.
enum : uint16_t {
    mostAnswers = 200,
};

static DirectoryEntry answer;
static DosPath from;
static DosPath to;

uint16_t moveAnswers(TextSpan output, TextSpan folder, uint16_t* moved)
{
    *moved = 0;
    refreshListing(output);
    while (*moved < mostAnswers) {
        bool found = false;
        if (uint16_t result = firstEntry(output, literal("!-*.*"), attributeHidden | attributeSystem, answer, &found))
            return result;
        if (!found)
            return 0;
        TextSpan name = literal(answer.name);
        startPath(from, output);
        addPart(from, name);
        startPath(to, folder);
        addPart(to, name);
        if (!from.whole || !to.whole)
            return codePathNotFound;
        if (uint16_t result = dosRename(from.text, to.text))
            return result;
        ++*moved;
    }
    return 0;
}
