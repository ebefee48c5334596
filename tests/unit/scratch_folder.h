// A temporary folder that is drive C: and the current directory for a test.
#ifndef REQSRV_TESTS_SCRATCH_FOLDER_H
#define REQSRV_TESTS_SCRATCH_FOLDER_H

#include <string>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    // Writes a file below the folder, making its directories.
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    void makeDirectory(const std::string& name) const;
    const std::string& path() const { return root; }

private:
    std::string root;
    std::string previous;
};

// Sets an environment variable, or removes it for nullptr, and rebuilds
// the program's view of the process.
void resetProcess(const char* name = nullptr, const char* value = nullptr);

#endif
