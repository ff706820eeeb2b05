/* The simulator's shared state: the cameras, every open object behind its
 * handle, and the one lock that guards them.
 *
 * All members of tSimState and of the objects it holds are guarded by
 * tSimState::mtx, except the bytes of a buffer, which its own mutex guards
 * (frames are written and read without holding the big lock, so that
 * cameras land in parallel and a slow reader stalls only its buffer); a
 * read of a buffer that no frame is being written into takes neither
 * (sim_buffer.h).
 * Objects are held by shared_ptr: a worker thread or a waiting caller keeps
 * the object it uses alive after its handle has been freed.
 */
#ifndef FENNICK_SIM_STATE_H
#define FENNICK_SIM_STATE_H

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corapi.h"
#include "corsim.h"
#include "frame_buffer.h"
#include "handle_table.h"
#include "sim_behaviour.h"

using tSimClock = std::chrono::steady_clock;

struct tSimCamera {
  CorSimCameraConfig tConfig;
  int32_t alFeature[kSimFeatureCount];
  bool abWritten[kSimFeatureCount];
  bool abFromFile[kSimFeatureCount];  // the camera file set alFeature (sim_behaviour.h)
  uint32_t ulFramesLanded;
};

struct tSimDevice {
  uint32_t iCam;
  bool bReadOnly;
};

struct tSimFeatureObject {
  CORHANDLE hServer;
};

/* The base's mtxData guards the bytes and what last landed in them. */
struct tSimBuffer : tCamLibFrameBuffer {
  // Set while a frame is written into the bytes, under mtxData: a reader
  // that finds it clear reads without any lock (sim_buffer.h).
  std::atomic<bool> bWriting{false};
  // Reads that came for mtxData and reads that have had it, counted
  // modulo 2^32: the next frame's writer lets in those that had come when
  // it did (sim_buffer.h).
  std::atomic<uint32_t> ulLockedArrived{0};
  std::atomic<uint32_t> ulLockedEntered{0};
  bool bHasFrame;
  uint32_t iFrameCam;
  uint32_t ulFrame;
};

/* A CorSimLandFrame that waits: it lives on the caller's stack until bDone. */
struct tSimLandRequest {
  bool bDone;
  CORSTATUS ulStatus;
};

struct tSimXfer {
  uint32_t iCam;
  CORHANDLE hXfer;
  std::shared_ptr<tSimBuffer> spBuffer;
  CORCALLBACK pfnCallback;
  void *pContext;
  uint32_t ulEventType;
  std::map<uint32_t, uint32_t> mapPrm;
  bool bConnected;
  // CorXferStop found the transfer running, and it has not started since.
  bool bStoppedRunning;
  // Frames still to land; for a continuous start it stays at 1 until stopped.
  uint32_t ulRemaining;
  bool bContinuous;
  // Frames this transfer has landed, the count its callback is given.
  uint32_t ulEvents;
  // In TIMED mode the next frame is due at tDue.
  tSimClock::time_point tDue;
  // A trigger arrived for the frame still to land.
  bool bTriggerLatched;
  // Frames CorSimLandFrame* asked for; null entries are asynchronous.
  std::deque<tSimLandRequest *> dqLand;
  // A frame is between being counted and its callback returning.
  bool bInCallback;
  bool bQuit;
  std::thread thWorker;
  std::condition_variable cvWork;  // the worker waits here for something to do
  std::condition_variable cvIdle;  // callers wait here for frames and callbacks to end
};

struct tSimStatusText {
  std::string sId;
  std::string sInfo;
  std::string sLevel;
  std::string sModule;
};

/* The open objects are the handle table's (handle_table.h). */
struct tSimState : tCamLibHandleTable<tSimDevice, tSimBuffer, tSimFeatureObject, tSimXfer> {
  std::mutex mtx;
  std::vector<tSimCamera> vCameras;
  // Worker threads of transfers freed from their own callback, joined at reset.
  std::vector<std::thread> vGraveyard;
  uint32_t ulMode;
  uint32_t ulOneFrameDelayUs;
  uint32_t ulIntervalUs;
  uint32_t ulJitterUs;
  uint64_t ullJitterRandom;
  bool bFill;
  std::map<CORSTATUS, tSimStatusText> mapStatusTexts;
  tSimBehaviour tBehaviour;      // in force
  tSimBehaviour tSiteBehaviour;  // the startup configuration's, which a reset brings back
};

/* Kinds of handle; the kind sits in the top bits, so a handle of one kind is
 * never found among another's. */
enum eSimKind : uint32_t {
  kSimKindServer = 1,
  kSimKindDevice,
  kSimKindBuffer,
  kSimKindFeature,
  kSimKindXfer,
};

/* The state, created on first use and never destroyed: threads that are
 * still running when the process exits must not find it gone. */
tSimState &SimState();

/* Sets everything but the objects and cameras back to its defaults. */
void SimResetSettings(tSimState &tState);

/* The handle of server ulIndex (0 = system). */
CORHANDLE SimServerHandle(uint32_t ulIndex);
/* The server index of a server handle, or -1 when it is none (caller holds
 * the lock: the valid range depends on the cameras). */
int32_t SimServerIndex(const tSimState &tState, CORHANDLE hServer);

/* Copies szSource into a buffer of ulSize bytes, cut to fit and always
 * NUL-terminated (nothing is written when ulSize is 0 or szDest null). */
void SimCopyText(char *szDest, uint32_t ulSize, const char *szSource);

/* True when szText has a NUL within its first ulSize bytes. */
bool SimTextFits(const char *szText, uint32_t ulSize);

/* Checks camera configurations and makes the cameras from them, each with
 * its default server name where it has none; CorSimSetCameras's statuses. */
CORSTATUS SimMakeCameras(uint32_t ulCount, const CorSimCameraConfig *atConfig, std::vector<tSimCamera> *pvCameras);

/* The status of an exception that reached the C interface. */
constexpr CORSTATUS kSimStatusException = CORSIM_STATUS_RESOURCES;

#endif /* FENNICK_SIM_STATE_H */
