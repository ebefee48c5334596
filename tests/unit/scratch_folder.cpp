/*
 * Gives a test a temporary directory of its own as the current directory and drive C:, and undoes
 * this at the end.
 */
#include "scratch_folder.h"

#include "host_process.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/reqsrv-unit-XXXXXX";
    root = mkdtemp(pattern);
    previous = fs::current_path();
    fs::current_path(root);
    // The drive map and the directory are set before resetProcess, so that setUpProcess sees both.
    setenv("REQSRV_DRIVES", ("C=" + root).c_str(), 1);
    resetProcess();
}

ScratchFolder::~ScratchFolder()
{
    // The process leaves the folder before it is deleted, so that it never stands in a removed
    // directory.
    fs::current_path(previous);
    fs::remove_all(root);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    fs::path file = fs::path(root) / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string ScratchFolder::read(const std::string& name) const
{
    std::ifstream file(fs::path(root) / name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

void ScratchFolder::makeDirectory(const std::string& name) const
{
    fs::create_directories(fs::path(root) / name);
}

void resetProcess(const char* name, const char* value)
{
    if (name != nullptr && value != nullptr)
        setenv(name, value, 1);
    else if (name != nullptr)
        unsetenv(name);
    char program[] = "reqsrv";
    char* argv[] = {program, nullptr};
    host::setUpProcess(1, argv);
}
