// The ordinary build: no call ever fails on purpose.
#include "host_faults.h"

namespace host {

bool failureInjected(const char*, const char*, uint16_t*)
{
    return false;
}

void writeCallLog()
{
}

}
