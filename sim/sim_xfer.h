/* What the rest of the simulator needs to know of transfers: finding the
 * running one of a camera, waking and triggering a camera's transfers,
 * worker threads, and closing every transfer at reset.  The caller holds
 * the state's lock wherever a tSimState is passed. */
#ifndef FENNICK_SIM_XFER_H
#define FENNICK_SIM_XFER_H

#include <stdint.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim_state.h"

/* The oldest running transfer (frames still to land) of camera iCam, or null. */
std::shared_ptr<tSimXfer> SimRunningXfer(tSimState &tState, uint32_t iCam);

/* Tells the workers of camera iCam's running transfers that something they
 * decide on (a feature) has changed. */
void SimWakeCamera(tSimState &tState, uint32_t iCam);

/* Delivers a trigger to every running transfer of camera iCam; true when
 * there was one. */
bool SimTriggerCamera(tSimState &tState, uint32_t iCam);

/* The frame-landing loop of one transfer, run on its own thread until the
 * transfer is freed. */
void SimWorkerMain(std::shared_ptr<tSimXfer> spXfer);

/* Stops and unregisters every transfer and hands back the threads to join,
 * its workers and those of transfers freed from their own callbacks. */
std::vector<std::thread> SimCloseAllXfers(tSimState &tState);

/* Sets when the transfer's next frame is due in TIMED mode: the one-frame
 * delay for the first frame of a start that is not continuous, the frame
 * interval otherwise, each with its jitter. */
void SimScheduleNext(tSimState &tState, tSimXfer &tXfer, bool bFirstOfStart);

/* Wakes the workers of every transfer, after a change of mode or timing. */
void SimWakeAll(tSimState &tState);

/* Ends the frames of a transfer: nothing more lands, frames asked for by
 * CorSimLandFrame are answered CORSIM_STATUS_NOT_READY. */
void SimStopXfer(tSimXfer &tXfer);

/* Lands the first frame of a start on the calling thread, inside
 * CorXferStart, as callback_thread = caller has it: in timed mode, with the
 * camera's trigger off and a callback registered; otherwise does nothing.
 * Called and returning with the lock held. */
void SimLandOnCaller(tSimState &tState, tSimXfer &tXfer, std::unique_lock<std::mutex> &lk);

/* True when the calling thread is the worker of that transfer, inside its
 * callback (or inside the landing of a frame). */
bool SimOnWorkerOf(const tSimXfer &tXfer);

/* True when the calling thread is any transfer's worker. */
bool SimOnAnyWorker();

#endif /* FENNICK_SIM_XFER_H */
