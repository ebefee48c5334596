// Folders made new, never shared: the place of one request.
#ifndef REQSRV_SERVEREQ_NEW_FOLDER_H
#define REQSRV_SERVEREQ_NEW_FOLDER_H

#include "dos_path.h"

// Makes the folder parent\name, or, while that name is taken (by a folder
// or a file, of this node or another), parent\BASE.1, BASE.2 and so on to
// BASE.999, BASE being the name without its extension: 8.3 whatever the
// number. Making a folder is one step that fails on a taken name, so two
// nodes never get one folder. Gives 0 with the folder in made, else the
// failure (80 when every number is taken; 3 when the path cannot be
// formed whole).
uint16_t makeNewFolder(TextSpan parent, TextSpan name, DosPath& made);

#endif
