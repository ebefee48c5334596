// The two directories the run works with, from init.srv in the current
// directory: counted line 6 (the message store) and 9 (the output).
#ifndef REQSRV_SERVICE_SERVER_SETTINGS_H
#define REQSRV_SERVICE_SERVER_SETTINGS_H

#include "text/bounded_text.h"
#include "runtime/text_file.h"

struct ServerSettings {
    BoundedText<70> messageRoot;
    BoundedText<70> outputDir;
};

// Reads through the given file; a failed read, or a file that ends before
// its ninth counted line, stops the program.
void readServerSettings(TextFile& file, ServerSettings& settings);

#endif
