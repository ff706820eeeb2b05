/* What the rest of the simulator needs of buffers: writing a frame into
 * one, and closing them all at reset.
 *
 * Buffers are found by handle in two places: the map of open objects,
 * under the state's lock, and a table read without any lock, in which a
 * buffer is published unless its slot is taken.  A read through the table
 * publishes the buffer in the reader's thread record (sim_threads.h) and
 * reads the bytes without a lock when no frame is being written into them;
 * a writer and a freer wait for such reads to end.
 */
#ifndef FENNICK_SIM_BUFFER_H
#define FENNICK_SIM_BUFFER_H

#include <map>
#include <memory>

#include "sim_state.h"

/* Brackets writing a frame into the buffer's bytes; the caller holds the
 * buffer's mtxData throughout.  The begin waits for reads without a lock
 * that are under way, and no new one starts until the end. */
void SimBeginFrameWrite(tSimBuffer &tBuffer);
void SimEndFrameWrite(tSimBuffer &tBuffer);

/* Called by a writer before it takes the buffer's mtxData for a frame:
 * waits until the reads already waiting for mtxData have taken it.  A
 * mutex lets the thread that let go of it take it back before a woken
 * waiter runs, so a camera whose frames are written back to back (a fill
 * slower than the frame interval) would otherwise keep those reads waiting
 * for as long as it runs.  Only the reads that had come when the writer
 * called are waited for, so reads that keep coming cannot hold it back;
 * they wait for the frame after. */
void SimLetWaitingReadersIn(tSimBuffer &tBuffer);

/* Takes every buffer out of the state and the lock-free table (caller
 * holds the lock) and hands them back, to be released with
 * SimReleaseBuffers once the lock is let go of. */
std::map<CORHANDLE, std::shared_ptr<tSimBuffer>> SimCloseAllBuffers(tSimState &tState);

/* Waits for reads still under way and releases the buffers. */
void SimReleaseBuffers(std::map<CORHANDLE, std::shared_ptr<tSimBuffer>> &mapBuffers);

#endif /* FENNICK_SIM_BUFFER_H */
