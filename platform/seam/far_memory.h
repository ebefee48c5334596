// Memory beyond the program's own segment, for tables too large for it.
// On DOS a block comes from 48h (dosAllocateFar) and each array in it is
// reached through a segment of its own, loaded into FS for every access,
// with a 16-bit offset; the host gives the same blocks from static storage.
// An array never passes the 64 KiB its segment reaches.
//
// The target's compiler header gives FarSegment and these accessors, all
// inline, so that the compressor's inner loops call nothing:
//   farSegmentAt(block, paragraphs)        the array that many paragraphs in
//   farByte, farWord, farLong              a value read at an offset
//   setFarByte, setFarWord, setFarLong     a value written at an offset
//   farMatchLength(segment, older, newer, limit)
//                                          how many of limit bytes agree
//   copyToFar, copyFromFar                 between the program's memory and
//                                          a far array
//   moveDownInFar(segment, to, from, count) within one array, to below from
//   fillFarWords(segment, offset, value, count)
//                                          count words from offset set to value
//   farChainScan(window, chain, candidate, lowest, best, wanted, left)
//                                          from candidate on along a hash
//                                          chain (a word per window place
//                                          modulo 32 KiB, each the place
//                                          before with its hash), the first
//                                          place whose byte best on is
//                                          wanted; each step down the chain
//                                          takes one of *left; 0 when the
//                                          chain leaves [lowest, candidate),
//                                          or *left runs out, first
#ifndef REQSRV_PLATFORM_FAR_MEMORY_H
#define REQSRV_PLATFORM_FAR_MEMORY_H

#include <stddef.h>
#include <stdint.h>

#include "compiler.h"
#include "build_target.h"

#endif
