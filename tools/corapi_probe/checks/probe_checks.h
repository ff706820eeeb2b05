/* Inside corapi-probe's checks library: the cameras found, each check's
 * verdict gathered over the cameras, and the helpers the checks share.
 * Every camera-library call here is one Fennick makes too, bound the way
 * Fennick binds it. */
#ifndef FENNICK_TOOLS_CORAPI_PROBE_CHECKS_H
#define FENNICK_TOOLS_CORAPI_PROBE_CHECKS_H

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corapi.h"
#include "probe_interface.h"

using tProbeClock = std::chrono::steady_clock;

/* A camera as set-up reads it. */
struct tProbeCamera {
  uint32_t ulServer = 0;          // its server index
  CORHANDLE hServer = 0;          // by name, as set-up keeps it
  int32_t lWidth = 0;
  int32_t lHeight = 0;
  int32_t lFormat = 0;
  std::string sMAC;               // as read, up to its NUL
  CORHANDLE hDevice = 0;          // the full device handle while its checks run
};

/* One check's verdict over every camera checked. */
struct tProbeResult {
  bool bHave = false;
  int32_t eVerdict = kProbeVerdictOk;
  std::string sOk;        // what an ok camera saw (the first one's)
  std::string sDiffers;   // "camera K: ..." for each camera that differed, with what Fennick does
  std::string sNotChecked;
};

struct tProbeContext {
  const tProbeRequest *ptRequest = nullptr;
  CORHANDLE hSysServer = 0;
  std::vector<tProbeCamera> vCameras;
  tProbeResult atResult[kProbeCheckCount];
  uint32_t iCamera = 0;      // the camera now being checked
  bool bPerCamera = false;   // verdicts now are one camera's, and say which
  uint32_t ulCamerasChecked = 0;
};

/* Camera iCamera's verdict for a check, gathered into its result. */
void ProbeOk(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen);
void ProbeDiffers(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen, const std::string &sFennick);
void ProbeNotChecked(tProbeContext &tCtx, int32_t eCheck, const std::string &sWhy);
/* A verdict that differs, but which this Fennick no longer relies on. */
void ProbeInformative(tProbeContext &tCtx, int32_t eCheck, const std::string &sSeen);

/* Hands a simulator setting for the profile to the program. */
void ProbeSetting(const tProbeContext &tCtx, const std::string &sKey, const std::string &sValue);
void ProbeNote(const tProbeContext &tCtx, const std::string &sText);

/* "0x80000062" */
std::string ProbeStatusText(CORSTATUS ulStatus);
/* Milliseconds between two times, to a tenth. */
double ProbeMs(tProbeClock::time_point tFrom, tProbeClock::time_point tTo);
std::string ProbeMsText(double dMs);

/* 32-bit features of a device, read and written as Fennick does. */
CORSTATUS ProbeReadFeature(CORHANDLE hDevice, const char *szName, int32_t *plValue);
CORSTATUS ProbeWriteFeature(CORHANDLE hDevice, const char *szName, int32_t lValue);

/* Features read before the probe changes them and put back afterwards. */
struct tProbeSaved {
  std::string sName;
  int32_t lValue;
};
/* Reads each feature into vSaved; true when all could be read. */
bool ProbeSave(CORHANDLE hDevice, const std::vector<const char *> &vNames, std::vector<tProbeSaved> *pvSaved);
/* Writes the saved values back, the last saved first; "" or what failed. */
std::string ProbeRestore(CORHANDLE hDevice, const std::vector<tProbeSaved> &vSaved);

/* What the frame callback saw, written on whatever thread the camera
 * library calls it on. */
struct tProbeCallbacks {
  std::atomic<uint32_t> ulCalls{0};
  std::atomic<uint32_t> ulReturned{0};
  std::atomic<int32_t> lInside{0};            // callbacks under way
  std::atomic<uint32_t> ulOnCaller{0};        // calls on the thread that set uCallerThread
  std::atomic<uint32_t> ulHoldMs{0};          // how long each call stays inside
  std::mutex mtx;
  std::thread::id tCallerThread;              // guarded by mtx
  tProbeClock::time_point tLastCall;          // guarded by mtx
};

/* A transfer of one camera into a buffer of its size, with the callback
 * registered and connected, as set-up makes it. */
struct tProbeTransfer {
  CORHANDLE hBuffer = 0;
  CORHANDLE hXfer = 0;
  bool bConnected = false;
  CORSTATUS ulNeverStartedStatus = 0;  // CorXferWait right after the connection, before any start
  double dNeverStartedMs = 0.0;
  tProbeCallbacks tCallbacks;
};

/* Makes the buffer (and with bTransfer the transfer, then waits on it once
 * before any start); "" or what failed. */
std::string ProbeOpenTransfer(const tProbeContext &tCtx, const tProbeCamera &tCamera, bool bTransfer,
                              tProbeTransfer *ptXfer);
/* Stops, waits for, disconnects and frees what ProbeOpenTransfer made. */
void ProbeCloseTransfer(tProbeTransfer *ptXfer);
/* Records the calling thread as the one that starts frames. */
void ProbeMarkCaller(tProbeCallbacks &tCallbacks);
/* Waits up to ulMs until the callback count reaches ulCalls; true if it did. */
bool ProbeAwaitCalls(const tProbeCallbacks &tCallbacks, uint32_t ulCalls, uint32_t ulMs);

/* The checks, each for camera tCtx.iCamera (the enumeration for all). */
bool ProbeCheckEnumeration(tProbeContext &tCtx);
void ProbeCheckFeatures(tProbeContext &tCtx, tProbeCamera &tCamera);
void ProbeCheckCameraFile(tProbeContext &tCtx, tProbeCamera &tCamera);
void ProbeCheckFailedOpen(tProbeContext &tCtx, tProbeCamera &tCamera);
void ProbeCheckFrames(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer);
void ProbeCheckWaits(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer);
void ProbeCheckDisconnect(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer);
void ProbeCheckBufferReads(tProbeContext &tCtx, const tProbeCamera &tCamera, const tProbeTransfer &tXfer);
void ProbeCheckLive(tProbeContext &tCtx, tProbeCamera &tCamera, tProbeTransfer &tXfer);

#endif /* FENNICK_TOOLS_CORAPI_PROBE_CHECKS_H */
