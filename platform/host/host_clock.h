// A host time in the packed DOS form of a file's date and time.
#ifndef REQSRV_PLATFORM_HOST_HOST_CLOCK_H
#define REQSRV_PLATFORM_HOST_HOST_CLOCK_H

#include <stdint.h>
#include <time.h>

namespace host {

// In local time, as DOS keeps it. DOS dates run from 1980-01-01 to
// 2107-12-31 23:59:58: a time outside is given as the nearest end.
void packDosDateTime(time_t moment, uint16_t* date, uint16_t* time);

}

#endif
