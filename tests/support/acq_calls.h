// Readable views of the simulator's call log for the acquisition tests: the
// calls since a mark as short text lines ("CorXferStart(1)",
// "Gain=60"), so a test can compare a whole sequence with one table, and the
// expected picture of a landed frame in a host image.
#ifndef FENNICK_TESTS_ACQ_CALLS_H
#define FENNICK_TESTS_ACQ_CALLS_H

#include <stdint.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corsim.h"
#include "host_objects.h"

// Where the log stands now; later calls have indices from here on.
inline uint32_t CallMark() { return CorSimCallCount(); }

// The calls logged since ulFrom, one line each:
//   a feature write            "Name=Value"
//   CorXferStart / CorXferWait "CorXferStart(count)", "CorXferWait(ms)"
//   any other call             its operation name
// A call that failed ends in " !" (injected or not).  The frame callback's
// buffer reads run on the simulator's thread and interleave with the
// calling thread's calls, so they are left out unless bWithReads is set.
std::vector<std::string> CallTrace(uint32_t ulFrom, bool bWithReads = false);

// Only the feature writes since ulFrom, as "Name=Value" lines.
std::vector<std::string> FeatureWrites(uint32_t ulFrom);

// Calls of one operation since ulFrom.
std::vector<CorSimCall> CallsOf(uint32_t ulFrom, const char *szOp);

// True when rows 0..iRows-1 of frame ulFrame of camera iCam sit in the host
// image where its descriptor puts them, and every other byte of the image
// memory still holds kUntouchedByte.
::testing::AssertionResult ImageHoldsFrame(const HostObject &tHost, uint32_t iCam, uint32_t ulFrame,
                                           int32_t iRowsCopied);

// True when no byte of the image memory was written.
::testing::AssertionResult ImageUntouched(const HostObject &tHost);

#endif
