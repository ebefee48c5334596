// A temporary file left under a name that a run wants, by a run killed
// outright before it could erase or rename it. Every run that writes a
// temporary of an archive holds the archive's turn, so one found while
// holding it is no live run's; the age and the archive check below make
// sure of what is erased all the same.
#ifndef ZIPMOVE_LEFTOVER_TEMPORARY_H
#define ZIPMOVE_LEFTOVER_TEMPORARY_H

#include <stdint.h>

// How long nothing must have changed a leftover before it is taken: one
// hour.
const uint32_t leftoverAgeSeconds = 60UL * 60UL;

// Seconds from 1980-01-01 00:00:00 to a packed DOS date and time.
uint32_t secondsSince1980(uint16_t date, uint16_t time);

// Erases the file under temporary, and gives true, only when it is a file
// that is neither the archive nor the file to pack, not a whole archive
// (a whole one may be the only copy of the archive, left under that name
// when its rename failed), and older than leftoverAgeSeconds by DOS's
// clock. Anything it cannot read is left as it is.
bool eraseLeftoverTemporary(const char* temporary, const char* archive, const char* file);

#endif
