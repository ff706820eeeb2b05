/* The records of the Aravis backend and the one table that owns them.
 *
 * Every object a caller holds a handle to lives in a map of the state,
 * keyed by its handle and held by shared pointer, so that an operation that
 * found an object can let go of the state's lock and still use it while
 * another thread frees the handle.  The state's lock guards the maps and
 * the server list only; each object has its own locks for what changes
 * inside it.
 *
 * Lock order, outermost first: a camera's mtxIo, a transfer's mtx, the
 * state's mtx, a buffer's mtxData.  Aravis's own queue locks come inside
 * mtxData, which is held while a frame's Aravis buffer goes back to its
 * stream.  No lock is held while a transfer callback runs.
 */
#ifndef FENNICK_BACKENDS_ARAVIS_ARV_STATE_H
#define FENNICK_BACKENDS_ARAVIS_ARV_STATE_H

#include <arv.h>
#include <stdint.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corapi.h"
#include "frame_buffer.h"
#include "handle_table.h"

/* ---------------------------------------------------------------------------
 * Kinds of handle (handle_table.h says how a handle is made of its kind). */
enum eArvHandleKind : uint32_t {
  kArvKindServer = 1,
  kArvKindDevice = 2,
  kArvKindFeature = 3,
  kArvKindBuffer = 4,
  kArvKindXfer = 5,
};

/* Server 0 is the system server; it has no camera and its name is fixed. */
constexpr char kszArvSystemServerName[] = "System";

/* A moment on both host clocks that Aravis may stamp frames with. */
struct tArvHostTime {
  uint64_t ullRealNs = 0;
  uint64_t ullMonotonicNs = 0;
};

tArvHostTime ArvHostTimeNow();

/* ---------------------------------------------------------------------------
 * A camera that Aravis discovered, one server of the manager.  The handle of
 * a device id stays the same across discoveries, so handles taken before a
 * new CorManOpen keep naming the same camera. */
struct tArvServer {
  CORHANDLE hServer = 0;
  std::string sDeviceId;   /* Aravis's device id, also the server name */
  std::string sPhysicalId; /* the MAC address text of a GigE Vision camera */
};

/* One open connection to a camera, shared by every device handle and
 * transfer of that camera and closed when the last of them goes. */
struct tArvCamera {
  std::string sDeviceId;
  /* Serialises every use of the camera's Aravis objects: the GenICam node
   * tree of a device is not safe to use from two threads at once. */
  std::mutex mtxIo;
  ArvCamera *ptCamera = nullptr;
  ArvDevice *ptDevice = nullptr; /* owned by ptCamera */
  bool bController = false;      /* this connection holds the camera's control channel */
  /* Under mtxIo: whether the camera was told to acquire, and for which
   * start of which transfer, so that a stop meant for an old start does not
   * end a newer one. */
  bool bAcquiring = false;
  const void *pAcquiringXfer = nullptr;
  uint64_t ullAcquiringStart = 0;
  /* Under mtxIo: TriggerMode was last written On; and the acquisition was
   * left running, in that mode, after its start had its frames, so that the
   * next triggered start of the same transfer needs no AcquisitionStart. */
  bool bTriggerOn = false;
  bool bLeftRunning = false;
  /* Under mtxIo: TriggerEnable 0 came while the acquisition was left
   * running, and the switch out of trigger mode waits (arv_features.cpp):
   * the camera still has TriggerMode On and acquires. */
  bool bTriggerOffWanted = false;
  /* Under mtxIo: AcquisitionStart and AcquisitionStop commands executed on
   * this connection, for the control interface. */
  uint64_t ullAcquisitionStarts = 0;
  uint64_t ullAcquisitionStops = 0;
  std::string sModeWritten; /* AcquisitionMode last written, "" when unknown */
  /* The trigger's enumeration features (TriggerSelector, TriggerMode,
   * TriggerSource) as this connection last wrote them; a feature is absent
   * when unknown (never written, or its write failed). */
  std::map<std::string, std::string> mapEnumsWritten;
  /* The same for the number features (exposure, frame rate and its
   * switch, gain, black level), by the camera's feature name. */
  std::map<std::string, double> mapNumbersWritten;
  std::string sFirstLine;   /* the TriggerSource entry of the camera's first line, "" until looked up */

  ~tArvCamera();
};

struct tArvDevice {
  std::shared_ptr<tArvCamera> spCamera;
  CORHANDLE hServer = 0;
  bool bReadOnly = true;
};

struct tArvFeatureObject {
  CORHANDLE hServer = 0;
};

/* A frame buffer: width x height x bytes per pixel.  Its contents are
 * either its own host memory or, after a frame of exactly its size, that
 * frame's Aravis buffer itself, kept out of its stream until the next frame
 * replaces it or the stream closes, so that the frame is not copied once
 * more on the way to the host. */
struct tArvBuffer : tCamLibFrameBuffer {
  /* The base's mtxData guards vData and the held frame: the delivery
   * threads replace them while callers read.
   *
   * The held frame, all null while vData is the contents: the Aravis
   * buffer, the stream it is given back to and its image, which has at
   * least vData.size() bytes.  The stream outlives the hold: it is only
   * destroyed after it has taken its buffer back. */
  ArvBuffer *ptHeld = nullptr;
  ArvStream *ptHeldFrom = nullptr;
  const uint8_t *pHeldImage = nullptr;

  ~tArvBuffer();
};

/* What a transfer has seen, for the control interface and for the text of
 * a wait's time-out. */
struct tArvXferCounts {
  uint64_t ullDelivered = 0;  /* complete frames put in the frame buffer and called back */
  uint64_t ullIncomplete = 0; /* frames Aravis gave up on: missing packets, time-outs */
  uint64_t ullDiscarded = 0;  /* complete frames nobody asked for: before a start, after the count */
  uint64_t ullRejected = 0;   /* complete frames whose format does not fit the frame buffer */
};

/* A transfer from a camera into a frame buffer.  Its Aravis stream exists
 * while it is connected; its delivery thread takes the stream's buffers one
 * at a time, so each frame's callback has returned before the next frame is
 * looked at. */
struct tArvXfer {
  CORHANDLE hXfer = 0;
  CORHANDLE hServer = 0;
  std::shared_ptr<tArvCamera> spCamera;
  std::shared_ptr<tArvBuffer> spBuffer;

  std::mutex mtx; /* guards everything below */
  std::condition_variable cvIdle;
  CORCALLBACK pfnCallback = nullptr;
  void *pContext = nullptr;
  uint32_t ulEventType = 0;
  std::map<uint32_t, uint32_t> mapPrm;

  bool bConnected = false;
  ArvStream *ptStream = nullptr;
  std::thread thDelivery;
  bool bQuit = false;

  /* The current start.  ullStart counts starts and stops: a frame is
   * delivered only for the start that was current when it arrived.
   * tStartTime is the host time just before the camera was told to
   * acquire; a frame whose first packet came earlier belongs to an older
   * acquisition. */
  uint64_t ullStart = 0;
  tArvHostTime tStartTime;
  uint32_t ulRemaining = 0; /* frames still to deliver; 0: not running */
  bool bContinuous = false;
  bool bInCallback = false;  /* a frame's callback runs, or the camera is being stopped after the last frame */
  uint32_t ulEvents = 0;     /* frames called back since the transfer was made */
  tArvXferCounts tCounts;

  /* Locked and released by Aravis's stream thread after every frame it
   * finishes and by the delivery thread after every buffer it takes: the
   * pair orders Aravis's writes into the buffer before the delivery
   * thread's reads in a way thread checkers can see. */
  std::mutex mtxHandOver;
};

/* The open objects are the handle table's (handle_table.h); server
 * handles are numbered from the same count. */
struct tArvState : tCamLibHandleTable<tArvDevice, tArvBuffer, tArvFeatureObject, tArvXfer> {
  std::mutex mtx;
  bool bOpened = false;
  CORHANDLE hSystemServer = 0;
  std::vector<tArvServer> vServers; /* servers 1.. in discovery order */
  std::map<std::string, CORHANDLE> mapServerHandles; /* every device id ever seen */
  std::map<std::string, std::weak_ptr<tArvCamera>> mapCameras;
  int32_t iPacketResend = -1; /* for streams connected from now on: -1 as the environment says, else 0 or 1 */
  /* Serialises opening connections, which is slow, without holding mtx. */
  std::mutex mtxConnect;
};

tArvState &ArvState();

/* Takes an open object out of one of the state's maps under the state's
 * lock and hands it over, so that its last reference can go outside the
 * lock; null when the handle is not one of that kind. */
template <typename T>
std::shared_ptr<T> ArvTake(tCamLibObjects<T> &mapObjects, CORHANDLE hObject) {
  std::lock_guard<std::mutex> lk(ArvState().mtx);
  return CamLibTake(mapObjects, hObject);
}

/* The server record of a server handle, or null (the system server has
 * none); the caller holds the state's lock. */
const tArvServer *ArvFindServer(const tArvState &tState, CORHANDLE hServer);

/* True for the system server's handle or a known camera's server handle. */
bool ArvIsServer(const tArvState &tState, CORHANDLE hServer);

/* Copies a text into a buffer of ulSize bytes, cut and NUL-terminated; a
 * null buffer or size 0 gets nothing. */
void ArvCopyText(char *szDest, uint32_t ulSize, const char *szText);

/* True when a frame whose first packet Aravis stamped ullStampNs (its
 * system timestamp) arrived before tTime.  Aravis has stamped frames with
 * the wall clock in some releases and the monotonic clock in others; the
 * stamp itself tells which.  A frame without a stamp counts as not earlier. */
bool ArvStampedBefore(uint64_t ullStampNs, const tArvHostTime &tTime);

#endif /* FENNICK_BACKENDS_ARAVIS_ARV_STATE_H */
