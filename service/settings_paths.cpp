#include "settings_paths.h"

#include "runtime/file_search.h"
#include "text/path_parts.h"

// Static, as is all of the run's data: the DOS stack has no room for it.
static PathText place;

static bool formsWholeWith(TextSpan directory, TextSpan name)
{
    return join(place, directory, name) && pathFormsWhole(span(place));
}

bool settingsPathsFormWhole(const ServerSettings& settings)
{
    return formsWholeWith(span(settings.outputDir), literal("!-")) &&
           formsWholeWith(span(settings.messageRoot), literal("mail0\\M_000000.MES"));
}
