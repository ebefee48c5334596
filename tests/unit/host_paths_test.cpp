// DOS paths resolved to host paths beneath the drives, and opened with no
// link followed on the way.
#include "seam/dos.h"
#include "seam/dos_codes.h"
#include "host_beneath.h"
#include "host_drives.h"
#include "scratch_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Links inside the drive, out of it, climbing out, in a loop and dangling.
void layOutLinks(const ScratchFolder& folder)
{
    // An ASSERT that fails here returns from this function only; the calling test goes on with the
    // links made so far.
    const std::string& root = folder.path();
    folder.write("REAL/M.MES", "message");
    // This file also creates REAL/sub, which the links BACK.MES and ROUND need.
    folder.write("REAL/sub/X.MES", "below");
    ASSERT_EQ(symlink("REAL/M.MES", (root + "/IN.MES").c_str()), 0);
    // The target is an absolute host path, yet it lies inside the drive and so must be accepted.
    ASSERT_EQ(symlink((root + "/REAL").c_str(), (root + "/DIRLINK").c_str()), 0);
    // Read from REAL, "sub/../M.MES" goes down and up again and ends at REAL/M.MES, without
    // leaving the drive.
    ASSERT_EQ(symlink("sub/../M.MES", (root + "/REAL/BACK.MES").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (root + "/OUT.MES").c_str()), 0);
    ASSERT_EQ(symlink("/etc", (root + "/ETC").c_str()), 0);
    // From REAL the first ".." is the drive's root and the second its parent, so this link ends
    // one level outside.
    ASSERT_EQ(symlink("../..", (root + "/REAL/UP").c_str()), 0);
    // From REAL/sub three steps up reach the parent of the root; the folder's own name then leads
    // back in. The name is random for each folder, so the target is built at run time.
    std::string round = "../../../" + std::filesystem::path(root).filename().string() + "/REAL/M.MES";
    ASSERT_EQ(symlink(round.c_str(), (root + "/REAL/sub/ROUND").c_str()), 0);
    ASSERT_EQ(symlink("LOOP2", (root + "/LOOP1").c_str()), 0);
    ASSERT_EQ(symlink("LOOP1", (root + "/LOOP2").c_str()), 0);
    ASSERT_EQ(symlink("NOWHERE", (root + "/DANGLING").c_str()), 0);
}

struct Resolved {
    uint16_t code;
    std::string path; // below the drive's root; empty when code is not 0
};

// Resolves a DOS path and cuts the drive's root off the result, so that the tables can hold short
// paths. On a failure code the path is left empty, whatever hostPath holds.
Resolved resolved(const ScratchFolder& folder, const char* dosPath, host::LastLink last = host::LastLink::follow)
{
    host::HostPath hostPath;
    host::PathEnd end;
    uint16_t code = host::resolveHostPath(dosPath, last, hostPath, &end);
    // The root is made canonical because the resolved path has its links followed; a temporary
    // directory that is itself reached through a link would otherwise not match as a prefix.
    std::string root = std::filesystem::canonical(folder.path());
    std::string path = code == 0 ? hostPath : "";
    // A path outside the root is kept whole, which lets the program test compare it with the real
    // place of /bin/sh.
    if (code == 0 && path.compare(0, root.size(), root) == 0)
        path = path.substr(root.size());
    return {code, path};
}

TEST(ResolvePath, FollowsLinksOnlyWhileTheyStayInsideTheDrives)
{
    ScratchFolder folder;
    layOutLinks(folder);
    // The code tells where resolving failed: a last component that leads out gives
    // codeFileNotFound, a directory on the way gives codePathNotFound, and a loop gives
    // codePathNotFound even as the last component. Names match without regard to case and come
    // back as spelled on disk. A dangling link inside the drive succeeds with the path of its
    // absent target.
    struct {
        const char* dosPath;
        uint16_t code;
        const char* path;
    } cases[] = {
        {"C:\\REAL\\M.MES", 0, "/REAL/M.MES"},
        {"C:\\real\\m.mes", 0, "/REAL/M.MES"},
        {"C:\\IN.MES", 0, "/REAL/M.MES"},
        {"C:\\DIRLINK\\M.MES", 0, "/REAL/M.MES"},
        {"C:\\DIRLINK\\BACK.MES", 0, "/REAL/M.MES"},
        {"C:\\..\\..\\REAL\\M.MES", 0, "/REAL/M.MES"},
        // Out and back in again lands inside: where a link ends counts.
        {"C:\\REAL\\sub\\ROUND", 0, "/REAL/M.MES"},
        {"C:\\OUT.MES", codeFileNotFound, ""},
        {"C:\\ETC\\passwd", codePathNotFound, ""},
        {"C:\\REAL\\UP", codeFileNotFound, ""},
        {"C:\\REAL\\UP\\X", codePathNotFound, ""},
        {"C:\\LOOP1", codePathNotFound, ""},
        {"C:\\DANGLING", 0, "/NOWHERE"},
        {"C:\\NOPE\\M.MES", codePathNotFound, ""},
        {"C:\\REAL\\M.MES\\X", codePathNotFound, ""},
        {"D:\\M.MES", codePathNotFound, ""},
    };
    for (auto& c : cases) {
        Resolved got = resolved(folder, c.dosPath);
        EXPECT_EQ(got.code, c.code) << c.dosPath;
        EXPECT_EQ(got.path, c.path) << c.dosPath;
    }
}

TEST(ResolvePath, SpacesAtTheEndOfAPartAreNoPartOfIt)
{
    ScratchFolder folder;
    folder.write("MSG/MAIL2/M.MES", "message");
    struct {
        const char* dosPath;
        uint16_t code;
        const char* path;
    } cases[] = {
        {"C:\\MSG \\MAIL2\\M.MES", 0, "/MSG/MAIL2/M.MES"},
        {"C:\\MSG\\MAIL2  \\M.MES ", 0, "/MSG/MAIL2/M.MES"},
        {"C:\\MSG \\", 0, "/MSG"},
        // A part of spaces alone names nothing, not the folder before it.
        {"C:\\MSG\\ \\MAIL2\\M.MES", codePathNotFound, ""},
        {"C:\\MSG\\MAIL2\\   ", codePathNotFound, ""},
        {"C:\\ ", codePathNotFound, ""},
        // A space inside a part is part of it.
        {"C:\\M SG\\MAIL2\\M.MES", codePathNotFound, ""},
    };
    for (auto& c : cases) {
        Resolved got = resolved(folder, c.dosPath);
        EXPECT_EQ(got.code, c.code) << '"' << c.dosPath << '"';
        EXPECT_EQ(got.path, c.path) << '"' << c.dosPath << '"';
    }
}

TEST(ResolvePath, WhatIsCreatedOrErasedIsTheLinkItself)
{
    ScratchFolder folder;
    layOutLinks(folder);
    // OUT.MES and REAL\UP lead out of the drive and are refused when followed. With LastLink::keep
    // their targets do not matter, and the result is the place of the link itself.
    const char* links[][2] = {{"C:\\IN.MES", "/IN.MES"}, {"C:\\OUT.MES", "/OUT.MES"}, {"C:\\DANGLING", "/DANGLING"},
                              {"C:\\DIRLINK", "/DIRLINK"}, {"C:\\REAL\\UP", "/REAL/UP"}};
    for (auto& link : links) {
        Resolved got = resolved(folder, link[0], host::LastLink::keep);
        EXPECT_EQ(got.code, 0) << link[0];
        EXPECT_EQ(got.path, link[1]) << link[0];
    }
    // A directory on the way is still a link that must stay inside.
    EXPECT_EQ(resolved(folder, "C:\\ETC\\passwd", host::LastLink::keep).code, codePathNotFound);
}

TEST(ResolvePath, OnlyAProgramMayBeALinkOutOfTheDrives)
{
    ScratchFolder folder;
    const std::string& root = folder.path();
    // The three links separate the two conditions: PKZIP.EXE has a program's name and a program as
    // target, SHELL.TXT has only the target, and PASSWD.EXE only the name. Just the first may lead
    // out.
    ASSERT_EQ(symlink("/bin/sh", (root + "/PKZIP.EXE").c_str()), 0);
    ASSERT_EQ(symlink("/bin/sh", (root + "/SHELL.TXT").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (root + "/PASSWD.EXE").c_str()), 0);
    EXPECT_EQ(resolved(folder, "C:\\PKZIP.EXE", host::LastLink::followToProgram).code, 0);
    EXPECT_EQ(resolved(folder, "C:\\pkzip.exe", host::LastLink::followToProgram).path,
              std::filesystem::canonical("/bin/sh").string());
    // The same link is refused under the default LastLink::follow, so the exception depends on the
    // caller asking for it.
    EXPECT_EQ(resolved(folder, "C:\\PKZIP.EXE").code, codeFileNotFound);
    EXPECT_EQ(resolved(folder, "C:\\SHELL.TXT", host::LastLink::followToProgram).code, codeFileNotFound);
    EXPECT_EQ(resolved(folder, "C:\\PASSWD.EXE", host::LastLink::followToProgram).code, codeFileNotFound);
}

// Both ways of opening refuse a link anywhere in the path.
TEST(OpenBeneath, RefusesALinkAtAnyComponent)
{
    ScratchFolder folder;
    layOutLinks(folder);
    // The functions get the whole host path and refuse a link in any part of it, so the root must
    // hold none itself; then the links met are those laid out above.
    std::string root = std::filesystem::canonical(folder.path());
    struct {
        const char* path;
        int flags;
        int error; // 0 when the open succeeds, ELOOP for a link refused
    } cases[] = {
        {"/REAL/M.MES", O_RDONLY, 0},
        {"/REAL", O_RDONLY | O_DIRECTORY, 0},
        {"/REAL/sub/NEW", O_WRONLY | O_CREAT | O_EXCL, 0},
        {"/IN.MES", O_RDONLY, ELOOP},
        {"/IN.MES", O_WRONLY | O_CREAT | O_TRUNC, ELOOP},
        {"/DANGLING", O_WRONLY | O_CREAT, ELOOP},
        {"/DIRLINK/M.MES", O_RDONLY, ELOOP},
        {"/REAL/NONE", O_RDONLY, ENOENT},
    };
    // Both functions go through one table, which holds them to the same results. The braced list
    // needs them to have the same type.
    for (auto open : {host::openBeneath, host::openByComponents}) {
        for (auto& c : cases) {
            std::string path = root + c.path;
            // The row for NEW uses O_EXCL, which fails on an existing file. Without this the
            // second function would find the file the first one made.
            unlink((root + "/REAL/sub/NEW").c_str());
            // The unlink above sets errno when there is no such file, so it is cleared before the
            // open whose error is compared.
            errno = 0;
            int descriptor = open(path.c_str(), c.flags, 0644);
            // Refused as a directory on the way, a link may give ENOTDIR.
            int error = descriptor < 0 ? (errno == ENOTDIR ? ELOOP : errno) : 0;
            EXPECT_EQ(error, c.error) << c.path;
            if (descriptor >= 0)
                close(descriptor);
        }
        // The row that opens IN.MES with O_TRUNC would empty this file if the link were followed.
        EXPECT_EQ(folder.read("REAL/M.MES"), "message");
        // Likewise, O_CREAT through DANGLING would create its target NOWHERE.
        EXPECT_FALSE(std::filesystem::exists(root + "/NOWHERE"));
    }
}

// A current directory whose DOS name ("C:\" and its folders) cannot be
// given whole leaves the program without a current drive, so that no path
// is ever formed without it; one that can keeps its drive and its name.
TEST(CurrentDirectory, OneDosCannotNameLeavesNoCurrentDrive)
{
    // 27 folders of 8 characters with a "\" between them: 242 characters.
    std::string deep;
    for (int i = 0; i < 27; ++i)
        deep += (i > 0 ? "/" : "") + std::string("D1234567");
    struct {
        std::string folder;
        bool named;
    } cases[] = {
        {deep + "/" + std::string(9, 'x'), true},  // "C:\" and 254 characters: 255 in all
        {deep + "/" + std::string(10, 'x'), false},
        {"a b", true},
        {"a:b", true},
        {"\x84\xe4", true},
        {"a\\b", false},
        {"a\x01b", false},
        {"ok/a\tb/ok", false},
        {"x\\", false},
    };
    for (auto& c : cases) {
        ScratchFolder folder;
        folder.makeDirectory(c.folder);
        std::filesystem::current_path(folder.path() + "/" + c.folder);
        resetProcess();
        char directory[targetPathLimit + 1];
        uint16_t code = dosCurrentDirectory(0, directory, sizeof directory);
        std::string dosName = c.folder;
        for (char& character : dosName)
            character = character == '/' ? '\\' : character;
        EXPECT_EQ(host::currentDrive(), c.named ? 2 : -1) << c.folder;
        EXPECT_EQ(code, c.named ? 0 : codeInvalidDrive) << c.folder;
        if (c.named) {
            EXPECT_EQ(std::string(directory), dosName) << c.folder;
        }
        host::HostPath hostPath;
        EXPECT_EQ(host::resolvePath("INIT.SRV", hostPath), c.named ? 0 : codePathNotFound) << c.folder;
    }
}

// A rename gives its place to nothing that exists; a replace takes the
// place of a file that exists, in one step. Either moves the entry itself.
TEST(RenameAndReplace, TakeOnlyThePlaceTheyMay)
{
    struct {
        bool replace;
        const char* from;
        const char* to;
        uint16_t code;
        const char* left; // what NEW.ZIP then holds
    } cases[] = {
        {false, "C:\\TMP.$$$", "C:\\FREE.ZIP", 0, "old"},
        {false, "C:\\TMP.$$$", "C:\\NEW.ZIP", codeAccessDenied, "old"},
        {false, "C:\\NONE.$$$", "C:\\FREE.ZIP", codeFileNotFound, "old"},
        {false, "C:\\NODIR\\TMP.$$$", "C:\\FREE.ZIP", codePathNotFound, "old"},
        {true, "C:\\TMP.$$$", "C:\\NEW.ZIP", 0, "new"},
        {true, "C:\\TMP.$$$", "C:\\FREE.ZIP", codeFileNotFound, "old"},
        {true, "C:\\NONE.$$$", "C:\\NEW.ZIP", codeFileNotFound, "old"},
        {true, "C:\\TMP.$$$", "C:\\DIR", codeAccessDenied, "old"},
        // No write permission makes a file read-only, for root as well.
        {true, "C:\\TMP.$$$", "C:\\RO.ZIP", codeAccessDenied, "old"},
    };
    for (auto& c : cases) {
        ScratchFolder folder;
        folder.write("TMP.$$$", "new");
        folder.write("NEW.ZIP", "old");
        folder.makeDirectory("DIR");
        folder.write("RO.ZIP", "read-only");
        ASSERT_EQ(chmod((folder.path() + "/RO.ZIP").c_str(), 0444), 0);
        uint16_t code = c.replace ? targetReplaceFile(c.from, c.to) : dosRename(c.from, c.to);
        EXPECT_EQ(code, c.code) << c.from << " to " << c.to;
        EXPECT_EQ(folder.read("NEW.ZIP"), c.left) << c.from << " to " << c.to;
        if (c.code == 0) {
            EXPECT_EQ(folder.read(std::string(c.to).substr(3)), "new") << c.to;
            EXPECT_FALSE(std::filesystem::exists(folder.path() + "/TMP.$$$"));
        }
    }
}

}
