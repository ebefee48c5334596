/*
 * Empties one directory into another by taking the first match, renaming it away and searching
 * again, so each move changes what the next search finds. The listing is refreshed once, before
 * the first search. A failure ends the loop at once, with *moved holding the moves already made.
 */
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

bool isAnswerName(const char* name)
{
    if (name[0] != '!' || name[1] != '-')
        return false;
    const char* dot = name;
    while (*dot != 0 && *dot != '.')
        ++dot;
    if (*dot == 0 || dot[1] != '$')
        return true;
    // Each test reads dot[3] only when dot[2] has matched, so a short extension is not read past
    // its end: !-TAG.$1 is still an answer.
    bool dollars = dot[2] == '$' && dot[3] == '$';
    bool digits = dot[2] >= '0' && dot[2] <= '9' && dot[3] >= '0' && dot[3] <= '9';
    return !((dollars || digits) && dot[4] == 0);
}
static DosPath from;
static DosPath to;

uint16_t moveAnswers(TextSpan output, TextSpan folder, uint16_t* moved, bool leftovers)
{
    *moved = 0;
    refreshListing(output);
    while (*moved < mostAnswers) {
        bool found = false;
        if (uint16_t result = firstEntry(output, literal("!-*.*"), attributeHidden | attributeSystem, answer, &found,
                                             leftovers ? nullptr : isAnswerName))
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
