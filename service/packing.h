// Moving the finished report into its archive with the outside packer.
#ifndef REQSRV_SERVICE_PACKING_H
#define REQSRV_SERVICE_PACKING_H

#include "text/bounded_text.h"
#include "runtime/text_file.h"

// Whether the archive's place in the output directory, outputDir + "!-" +
// tag + ".zip", can be formed whole: asked before the report is written,
// and with an empty tag for the output directory itself.
bool archivePlaceFormsWhole(TextSpan outputDir, TextSpan requesterTag);

// Erases an old archive "!-" + tag + ".zip" (through archiveFile), then
// runs "pkzip.exe", found along the search path, with "-m" and the report's
// name twice. Gives nothing back: when no packer is found, the tail would
// not pass whole, the report's name is not one word or the packer cannot be
// started, the report stays where it is and the run goes on. A failed erase
// stops the program, as does an old archive's place or the packer's full
// path that cannot be formed whole; a packer that ended by a break or a
// critical error, or with the break's code 255, ends it as a break does.
void packReport(TextFile& archiveFile, TextSpan outputDir, TextSpan requesterTag, TextSpan reportName);

#endif
