/*
 * Checks file search, path expansion and environment lookup against real files and variables, with
 * a scratch folder serving as drive C:. Small helpers turn strings into the program's bounded
 * texts and back, so that each case reads as input and expected output. Failures are reported
 * through the shared ioResult, which must be cleared before a call whose code is to be checked.
 * After a test moves the host's current directory it calls resetProcess, so that the code under
 * test starts from the new place.
 */
#include "runtime/environment.h"
#include "runtime/file_search.h"
#include "runtime/program_stop.h"
#include "scratch_folder.h"
#include "text_helpers.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// An empty result means that nothing was found. The rule for unformed candidates is left at
// locateFile's default.
std::string located(const std::string& name, const std::string& list)
{
    PathText result;
    locateFile(of(name), of(list), result);
    return text(result);
}

TEST(LocateFile, TriesTheNameItselfThenEachEntryOfTheList)
{
    ScratchFolder folder;
    folder.write("UTIL/PKZIP.EXE", "x");
    folder.write("BIN/PKZIP.EXE", "x");
    // A directory bears the searched name in the root, where the search starts. The bare name is
    // tried first and must not match it, or none of the entries below would be reached.
    folder.write("PKZIP.EXE/KEEP", "a directory of the name");
    folder.write("ROOTONLY.EXE", "x");
    EXPECT_EQ(located("pkzip.exe", "C:\\UTIL;C:\\BIN"), "C:\\UTIL\\pkzip.exe");
    EXPECT_EQ(located("pkzip.exe", "C:\\NONE;C:\\BIN\\"), "C:\\BIN\\pkzip.exe");
    EXPECT_EQ(located("pkzip.exe", "C:\\NONE;;C:\\BIN"), "C:\\BIN\\pkzip.exe");
    EXPECT_EQ(located("pkzip.exe", ""), "");
    EXPECT_EQ(located("rootonly.exe", "C:\\NONE"), "rootonly.exe");
    folder.makeDirectory("SUB");
    // From SUB the bare name no longer finds ROOTONLY.EXE, so the cases below depend on how each
    // list entry is joined to the name.
    std::filesystem::current_path(folder.path() + "/SUB");
    resetProcess();
    EXPECT_EQ(located("rootonly.exe", "C:\\NONE"), "");
    // An empty entry before a ";" still gives a candidate, the name behind a bare "\", which is
    // the root. A ";" at the end of the list, as in the next case, adds no such entry.
    EXPECT_EQ(located("rootonly.exe", ";"), "\\rootonly.exe");
    EXPECT_EQ(located("rootonly.exe", "C:\\NONE;"), "");
    // No "\" is put after a colon: the candidate is relative to SUB, where the file is missing.
    // With a "\" it would have been found in the root.
    EXPECT_EQ(located("rootonly.exe", "C:"), "");
    EXPECT_EQ(located("rootonly.exe", "C:\\"), "C:\\rootonly.exe");
    // "/" ends an entry as "\" does.
    EXPECT_EQ(located("rootonly.exe", "C:/"), "C:/rootonly.exe");
    EXPECT_EQ(located("pkzip.exe", "/NONE;/UTIL/"), "/UTIL/pkzip.exe");
    EXPECT_EQ(located("pkzip.exe", "C:/BIN"), "C:/BIN\\pkzip.exe");
}

TEST(LocateFile, ACandidateTooLongForAPathIsPassedOver)
{
    ScratchFolder folder;
    std::string deep;
    for (int i = 0; i < 30; ++i)
        deep += "D1234567/";
    // The file does exist, but its DOS path would need 3 + 270 + 5 = 278 characters, over the 255
    // a path can hold.
    folder.write(deep + "M.MES", "x");
    std::string dosDeep;
    for (int i = 0; i < 30; ++i)
        dosDeep += "D1234567\\";
    EXPECT_EQ(located("M.MES", "C:\\" + dosDeep), "");
    // With 27 folders the candidate has 3 + 243 + 5 = 251 characters and fits, but no file lies at
    // that depth.
    EXPECT_EQ(located("M.MES", "C:\\" + dosDeep.substr(0, 9 * 27)), "");
}

// What a search gives and what it leaves in ioResult, for each rule on a
// candidate that cannot be formed whole.
struct SearchOutcome {
    std::string found;
    uint16_t code;
};

SearchOutcome searched(const std::string& name, const std::string& list, UnformedCandidate unformed)
{
    PathText result;
    ioResult = 0;
    locateFile(of(name), of(list), result, unformed);
    // The code is copied before ioResult is cleared again, so that one search cannot leave its
    // failure to the next.
    SearchOutcome outcome{text(result), ioResult};
    ioResult = 0;
    return outcome;
}

TEST(LocateFile, ACandidateNotWholeIsPassedOverOnASearchPathAndStopsAFolderOfTheSettings)
{
    ScratchFolder folder;
    folder.write("UTIL/PKZIP.EXE", "x");
    folder.write("OUT/X.ZIP", "x");
    // A doubled separator, a part of spaces alone, a part of spaces before
    // a name: the first two are not whole, the third names OUT.
    struct Case {
        std::string name;
        std::string list;
        // The path expected when unformed candidates are passed over; ioResult must then stay 0.
        std::string passedOver;
        // The path expected when an unformed candidate stops the search, with stopCode as the code
        // left in ioResult.
        std::string stops;
        uint16_t stopCode;
    } cases[] = {
        {"pkzip.exe", "C:\\UTIL", "C:\\UTIL\\pkzip.exe", "C:\\UTIL\\pkzip.exe", 0},
        {"pkzip.exe", "C:\\NONE\\\\X;C:\\UTIL", "C:\\UTIL\\pkzip.exe", "", 3},
        {"pkzip.exe", "C:\\ \\;C:\\UTIL", "C:\\UTIL\\pkzip.exe", "", 3},
        {"x.zip", "C:\\OUT \\", "C:\\OUT \\x.zip", "C:\\OUT \\x.zip", 0},
        {"x.zip", "C:\\OUT\\ \\", "", "", 3},
        // The name itself is the first candidate.
        {"C:\\OUT\\\\x.zip", "", "", "", 3},
        {"OUT\\\\x.zip", "C:\\", "", "", 3},
        {"C:\\OUT\\x.zip", "", "C:\\OUT\\x.zip", "C:\\OUT\\x.zip", 0},
    };
    // Both rules run on the same input. For "C:\NONE\\X;C:\UTIL" the first goes on to UTIL and
    // finds the file, while the second ends at the doubled separator with an empty result and code
    // 3.
    for (const Case& c : cases) {
        SearchOutcome passed = searched(c.name, c.list, unformedPassedOver);
        EXPECT_EQ(passed.found, c.passedOver) << c.name << " along " << c.list;
        EXPECT_EQ(passed.code, 0) << c.name << " along " << c.list;
        SearchOutcome stopped = searched(c.name, c.list, unformedStops);
        EXPECT_EQ(stopped.found, c.stops) << c.name << " in " << c.list;
        EXPECT_EQ(stopped.code, c.stopCode) << c.name << " in " << c.list;
    }
}

TEST(FindFullPath, AFileFoundWhoseFullPathCannotBeFormedIsAStopNotAMiss)
{
    ScratchFolder folder;
    std::string deep;
    for (int i = 0; i < 27; ++i)
        deep += "D1234567/";
    folder.write(deep + "M_000012.MES", "x");
    std::filesystem::current_path(folder.path() + "/" + deep);
    resetProcess();
    PathText full;
    ioResult = 0;
    // Relative, the name forms whole; its full path has 3 + 243 + 12.
    findFullPath(of("M_000012.MES"), of(""), unformedPassedOver, full);
    // 258 characters do not fit, so the result is empty. The missing file below gives an empty
    // result too, and only ioResult tells the two apart: 3 here, 0 there.
    EXPECT_EQ(text(full), "");
    EXPECT_EQ(ioResult, 3);
    ioResult = 0;
    findFullPath(of("M_000099.MES"), of(""), unformedPassedOver, full);
    EXPECT_EQ(text(full), "");
    EXPECT_EQ(ioResult, 0);
}

std::string expanded(const std::string& path)
{
    PathText result;
    expandPath(of(path), result);
    return text(result);
}

TEST(ExpandPath, GivesDriveDirectoriesFromTheRootAndUpperCase)
{
    ScratchFolder folder;
    folder.makeDirectory("mail");
    std::filesystem::current_path(folder.path() + "/mail");
    resetProcess();
    // Relative paths start from C:\MAIL, so "..\x\..\y" climbs to the root, enters and leaves X,
    // and ends as C:\Y. Climbing above the root stays there, and bytes above ASCII keep their
    // value.
    const char* cases[][2] = {
        {"m_000001.mes", "C:\\MAIL\\M_000001.MES"},
        {"C:\\A\\.\\B", "C:\\A\\B"},
        {"C:\\A\\..\\..", "C:\\"},
        {"c:x", "C:\\MAIL\\X"},
        {"..\\x\\..\\y", "C:\\Y"},
        {"\\a\\\\b\\", "C:\\A\\\\B\\"},
        {"C:", "C:\\MAIL\\"},
        {"q:\\a", "Q:\\A"},
        {"q:a", "Q:\\A"},
        {"C:\\\x84\xe4", "C:\\\x84\xe4"},
        // "/" separates as "\" does, and comes out as "\".
        {"/msg/mail2\\m_000012.mes", "C:\\MSG\\MAIL2\\M_000012.MES"},
        {"C:/OUT/!-abc.zip", "C:\\OUT\\!-ABC.ZIP"},
        {"c:/", "C:\\"},
        {"C:/A/./B/..", "C:\\A"},
        {"C:\\A/../..", "C:\\"},
        {"../x/.", "C:\\X"},
        {"x/y/", "C:\\MAIL\\X\\Y\\"},
        {"\\a//b", "C:\\A\\\\B"},
    };
    for (auto& c : cases)
        EXPECT_EQ(expanded(c[0]), c[1]) << c[0];
}

TEST(ExpandPath, APathThatWouldNotFitIsEmpty)
{
    ScratchFolder folder;
    // 3 + 252 characters fill the 255 exactly; one more gives an empty result instead of a cut
    // path.
    EXPECT_EQ(expanded("C:\\" + std::string(252, 'a')), "C:\\" + std::string(252, 'A'));
    EXPECT_EQ(expanded("C:\\" + std::string(253, 'a')), "");
    // Every doubled "\\" is a component of its own, and all of them are kept.
    EXPECT_EQ(expanded("C:" + std::string(253, '\\')), "C:" + std::string(253, '\\'));
}

// Drops the return value of environmentValue, which tells whether the value was cut.
std::string valueOf(const char* name)
{
    BoundedText<255> value;
    environmentValue(literal(name), value);
    return text(value);
}

TEST(Environment, MatchesTheNameInUpperCaseFollowedByEquals)
{
    ScratchFolder folder;
    // PATHEXT begins with the name PATH, and the lower-case "path" differs from it in case alone;
    // neither may answer a lookup of PATH.
    resetProcess("PATHEXT", "no");
    resetProcess("path", "lower");
    resetProcess("PATH", "C:\\DOS;C:\\UTIL");
    EXPECT_EQ(valueOf("path"), "C:\\DOS;C:\\UTIL");
    EXPECT_EQ(valueOf("PathExt"), "no");
    resetProcess("PATH", nullptr);
    EXPECT_EQ(valueOf("path"), "");
    // 300 characters, with the single "w" just past the 255 that fit, so the returned character
    // shows exactly where the cut fell.
    resetProcess("REQSRV_LONG_VALUE", (std::string(255, 'v') + "w" + std::string(44, 'v')).c_str());
    EXPECT_EQ(valueOf("reqsrv_long_value"), std::string(255, 'v'));
    // The first character cut off, or 0 for a value that is whole.
    BoundedText<255> value;
    EXPECT_EQ(environmentValue(literal("REQSRV_LONG_VALUE"), value), 'w');
    resetProcess("REQSRV_LONG_VALUE", std::string(255, 'v').c_str());
    EXPECT_EQ(environmentValue(literal("REQSRV_LONG_VALUE"), value), 0);
    EXPECT_EQ(environmentValue(literal("REQSRV_NO_SUCH_VALUE"), value), 0);
    // These variables belong to the whole test process and would otherwise still be set for later
    // tests.
    unsetenv("PATHEXT");
    unsetenv("path");
    unsetenv("REQSRV_LONG_VALUE");
}

TEST(Environment, AHostSearchPathIsShownInTheDosListForm)
{
    ScratchFolder folder;
    folder.makeDirectory("bin");
    folder.makeDirectory("tools/x");
    // A folder whose name ends in a space has no DOS name: DOS would drop
    // the space and reach another folder, so such an entry is left out.
    folder.makeDirectory("odd /bin");
    // Gives the dropped space a real folder to reach, so a wrong match would name something that
    // exists.
    folder.makeDirectory("odd/bin");
    // Of the eight entries four remain: the empty one becomes ".", the relative one keeps its form
    // with "\", and the two beneath the scratch folder gain "C:". The one outside the drives and
    // the three with a space ending a part are left out.
    std::string path = folder.path() + "/bin::/nowhere-mapped:" + folder.path() + "/tools/x:" + folder.path() +
                       "/odd /bin:rel/dir:odd /bin:rel/odd ";
    resetProcess("PATH", path.c_str());
    EXPECT_EQ(valueOf("PATH"), "C:\\bin;.;C:\\tools\\x;rel\\dir");
    unsetenv("PATH");
}

} // namespace
