// reqsrv --output-directory: the host folder of the output directory, so
// that a script that hands answers on can tell that it watches the folder
// the runs write into.
#pragma once

namespace host {

// With the single argument --output-directory, reads init.srv as a run
// does and writes the host path of the directory a run would write its
// report into, resolved beneath the drives as a run resolves it, and a line
// end to standard output, and ends the process with 0 (1 when the line
// could not be written). A failure stops the process as it would stop the
// run: init.srv unreadable or short, or the directory missing (3). Returns
// in every other case.
void answerOutputDirectory(int argc, char** argv);

} // namespace host
