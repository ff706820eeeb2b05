/* The host side of the benchmarks: acquisition objects with their image
 * memory, the host completion function, a context record set up on
 * simulated cameras, and the simulator settings under which frames land as
 * fast as the simulator can deliver them. */
#ifndef FENNICK_BENCH_HOST_H
#define FENNICK_BENCH_HOST_H

#include <stdint.h>

#include <vector>

#include "fennick.h"
#include "host_camera.h"

/* Seconds an acquisition may wait for its frame; generous, since no frame
 * in a benchmark should ever come close. */
#define BENCH_TIMEOUT_S 2.0
/* Live frame-rate cap of the host objects, in hertz. */
#define BENCH_LIVE_MAX_RATE_HZ 60

/* One host acquisition object and everything it points to. */
using tBenchHost = tHostCamera;

/* Makes a valid object for host camera nHostCam whose settings equal what
 * set-up leaves in the camera caches, so that acquiring with it programs
 * nothing, and whose image has iRows rows of iRowLen bytes, iPitch apart. */
void BenchHostInit(tBenchHost *ptHost, int16_t nHostCam, int32_t iRowLen, int32_t iRows, int32_t iPitch);

/* The host completion function, and the number of completions it has seen
 * since the process started. */
void FENNICK_CDECL BenchOnDone(tAcqObject *ptObj, int32_t lUserVal);
uint64_t BenchCompletions(void);

/* Resets the simulator and gives it ulCount MONO8 cameras of the sizes
 * given, with MAC texts ascending in server order, so that camera i ends up
 * in slot i.  The call log is switched off.  False when the simulator
 * refused. */
bool BenchUseCameras(uint32_t ulCount, const uint32_t *aulWidth, const uint32_t *aulHeight);

/* Frames land on their own, the moment a transfer starts (and back to back
 * for a continuous one), without the test picture being drawn into them. */
void BenchFramesAtOnce(void);

/* Sets up the record on the simulated cameras with BenchOnDone as its
 * completion function.  False when set-up failed. */
bool BenchSetUpGenie(tGenie *ptGenie);

#endif
