#include "host_output_directory.h"

#include "runtime/program_stop.h"
#include "seam/core_callbacks.h"
#include "seam/dos_codes.h"
#include "host_drives.h"
#include "host_process.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

namespace host {

void answerOutputDirectory(int argc, char** argv)
{
    if (argc != 2 || strcmp(argv[1], "--output-directory") != 0)
        return;
    setUpProcess(argc, argv);
    const char* directory = outputTurnDirectory();
    HostPath folder;
    PathEnd end;
    uint16_t code = resolveHostPath(directory, LastLink::follow, folder, &end);
    // A report cannot be created in what is missing or no directory: the
    // run would stop there with "path not found".
    if (code == 0 && !(end.exists && S_ISDIR(end.status.st_mode)))
        code = codePathNotFound;
    if (code != 0) {
        raiseIoFailure(code);
        stopOnIoFailure();
    }
    // A full disk or a closed pipe is a failure the caller must see.
    bool written = puts(folder) >= 0 && fflush(stdout) == 0 && !ferror(stdout);
    exit(written ? EXIT_SUCCESS : EXIT_FAILURE);
}

} // namespace host
