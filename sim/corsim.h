/* The camera simulator's control interface.
 *
 * The simulator is a library that exports the camera library's operations
 * (corapi/corapi.h) and, next to them, these controls.  Tests and the demo use
 * them to configure the cameras the library pretends to see, to make frames
 * land, to inject failures and to read back what the code under test did.
 * Fennick itself never includes this header.
 *
 * Every control is safe to call from any thread, but CorSimReset must not be
 * called from inside a transfer callback.  Camera numbers (iCam) count from
 * 0; camera iCam is server iCam + 1.
 *
 * A host that never calls a control gets the startup configuration instead
 * (CorSimConfigure below): four timed cameras, or what the file beside the
 * library and the environment say.  CorSimReset leaves that behind for the
 * bare state tests build on: no cameras, manual mode.
 */
#ifndef FENNICK_SIM_CORSIM_H
#define FENNICK_SIM_CORSIM_H

#include <stdint.h>

#include "corapi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Statuses the simulated operations answer.  All are distinct and non-zero;
 * only CORSIM_STATUS_TIMEOUT has COR_STATUS_TIMEOUT_BYTE as its lowest byte. */
#define CORSIM_STATUS_BASE 0x80000000u
#define CORSIM_STATUS_INVALID_HANDLE 0x80000010u   /* 0, freed, or a handle of another kind */
#define CORSIM_STATUS_INVALID_ARGUMENT 0x80000011u /* null pointer, unknown name, bad combination */
#define CORSIM_STATUS_OUT_OF_RANGE 0x80000012u     /* index, offset or coordinate outside the object */
#define CORSIM_STATUS_UNKNOWN_FEATURE 0x80000013u  /* a feature name the camera does not have */
#define CORSIM_STATUS_WRONG_SIZE 0x80000014u       /* a value size the feature or buffer does not fit */
#define CORSIM_STATUS_DEVICE_OPEN 0x80000015u      /* the camera refuses a full device handle */
#define CORSIM_STATUS_NOT_CONNECTED 0x80000016u    /* a transfer started before CorXferConnect */
#define CORSIM_STATUS_TRANSFER_BUSY 0x80000017u    /* start or disconnect of a running transfer */
#define CORSIM_STATUS_NOT_READY 0x80000018u        /* no running transfer to land a frame or trigger on */
#define CORSIM_STATUS_INJECTED 0x80000019u         /* default status of an injected failure */
#define CORSIM_STATUS_RESOURCES 0x8000001Au        /* memory or a thread could not be had */
#define CORSIM_STATUS_TIMEOUT (CORSIM_STATUS_BASE | COR_STATUS_TIMEOUT_BYTE) /* CorXferWait ran out */

/* ---------------------------------------------------------------------------
 * Pixel formats: the CORSIM_FORMAT_ codes of corapi.h.
 *
 * Bytes per pixel of a format; 0 for a format the simulator does not know. */
CORAPI_DECL uint32_t CorSimBytesPerPixel(uint32_t ulFormat);

/* ---------------------------------------------------------------------------
 * Cameras. */
#define CORSIM_MAX_CAMERAS 64u             /* cameras CorSimSetCameras accepts at most */
#define CORSIM_MAC_SIZE 18u                /* "00:11:22:33:44:55" and its NUL */
#define CORSIM_SYSTEM_SERVER_NAME "System" /* name of server 0 */

typedef struct CorSimCameraConfig {
  char szMAC[CORSIM_MAC_SIZE];             /* as the camera reports "MACAddress", NUL-terminated */
  uint32_t ulWidth;                        /* "Width", pixels, non-zero */
  uint32_t ulHeight;                       /* "Height", rows, non-zero */
  uint32_t ulFormat;                       /* "SaperaBufferFormat", a CORSIM_FORMAT_ code */
  int32_t bFailGetHandle;                  /* non-zero: CorAcqDeviceGetHandle answers CORSIM_STATUS_DEVICE_OPEN */
  char szServerName[COR_SERVER_NAME_SIZE]; /* "" for the default name "CorSimCamera<iCam + 1>" */
  int32_t lFrameRate;                      /* pacing in thousandths of a hertz until "FrameRate" is written;
                                              0 for CORSIM_DEFAULT_FRAME_RATE_MILLIHZ */
} CorSimCameraConfig;

/* Fills *ptConfig with a working camera: 640x480 MONO8, MAC address
 * "00:11:22:33:44:<iCam as two hex digits>", default server name and
 * frame rate. */
CORAPI_DECL void CorSimDefaultCamera(uint32_t iCam, CorSimCameraConfig *ptConfig);

/* Replaces the cameras by ulCount new ones, with no feature written and no
 * frame landed.  Refused with CORSIM_STATUS_NOT_READY while any device,
 * buffer, feature object or transfer is open; CORSIM_STATUS_OUT_OF_RANGE
 * above CORSIM_MAX_CAMERAS; CORSIM_STATUS_INVALID_ARGUMENT for a null table
 * (with ulCount > 0), a MAC text without its NUL, a zero size, an unknown
 * format, an over-long name, a server name used twice (or "System") or a
 * negative frame rate. */
CORAPI_DECL CORSTATUS CorSimSetCameras(uint32_t ulCount, const CorSimCameraConfig *atConfig);

/* Stops and frees every open object (joining the simulator's threads), then
 * clears the cameras, the call log and operation counts, the faults, the
 * status texts, and puts mode (manual), timing, filling and logging back to
 * their defaults.  Tests call it in SetUp; it does not bring back the
 * startup configuration (CorSimConfigure does).  Answers CORSIM_STATUS_TRANSFER_BUSY,
 * doing nothing, when called from inside a transfer callback. */
CORAPI_DECL CORSTATUS CorSimReset(void);

/* ---------------------------------------------------------------------------
 * The configuration a host gets without calling a control.
 *
 * Settings are "key = value" lines; '#' starts a comment, and ';' separates
 * settings like a line end does.  Keys (letters in either case):
 *   cameras = N              cameras offered, 0..CORSIM_MAX_CAMERAS (4)
 *   mode = timed | manual    frames land by themselves, or only when fired (timed)
 *   frame_rate = HZ          every camera's rate until the host programs one (30)
 *   cameraK.mac = 00:01:0d:c2:1a:07   six two-digit hex groups, unique
 *   cameraK.size = WxH       pixels (camera K's default)
 *   cameraK.format = mono8 | mono16
 *   cameraK.frame_rate = HZ  this camera's rate (0.1 .. 1000, decimals allowed)
 *   cameraK.fail = open | none   "open": the camera refuses a full device handle
 *   profile = FILE           the settings of FILE (a site profile corapi-probe
 *                            wrote; relative to the library's folder) here
 * Behaviour switches, each imitating what another camera library may do
 * (the first value is the default):
 *   stopped_wait = prompt | timeout_at_once | timeout_at_deadline
 *                            CorXferWait on a transfer CorXferStop stopped
 *                            while it ran: 0 once a callback still running
 *                            has returned; the time-out status at once,
 *                            callback or not; or only when its time-out runs out
 *   failed_output = untouched | written   a failed call leaves its output
 *                            handle alone, or writes CORSIM_FAILED_OUTPUT_HANDLE
 *   disconnect_running = refused | accepted   CorXferDisconnect of a running
 *                            transfer: CORSIM_STATUS_TRANSFER_BUSY, or it
 *                            stops the transfer and succeeds
 *   callback_thread = worker | caller   the frame callback on the
 *                            transfer's own thread, or, for the first frame of
 *                            a start in timed mode (trigger off), inside
 *                            CorXferStart on the caller's thread
 *   timeout_status = 0xHEX   what CorXferWait returns when it runs out
 *                            (CORSIM_STATUS_TIMEOUT)
 *   feature.NAME = present | missing | MIN..MAX   a writable feature
 *                            ("Gain") the camera has, lacks (reads and writes
 *                            CORSIM_STATUS_UNKNOWN_FEATURE), or takes only
 *                            within MIN..MAX (other writes
 *                            CORSIM_STATUS_OUT_OF_RANGE)
 *   camera_file.NAME = none | N   loading the camera file sets NAME to N
 *   probe.KEY = ...          taken and ignored: the probe's own verdicts
 * K counts from 0 and must be below the camera count.  Without settings the
 * cameras are CORSIM_DEFAULT_CAMERAS timed ones of different sizes and MAC
 * addresses; cameras beyond the fourth are CorSimDefaultCamera's.  A setting
 * that cannot be read is reported on standard error, naming where it came
 * from, and the simulator then offers no cameras.
 *
 * The behaviour switches of the startup configuration are the site's: a
 * reset keeps them and CorSimConfigure(text) starts from them, so a whole
 * test run meets the library they describe.  A writable feature never
 * written reads as the camera starts: "ExposureTime" 16384, "FrameRate" the
 * camera's rate, every other 0. */
#define CORSIM_DEFAULT_CAMERAS 4u
#define CORSIM_CONFIG_ENV "CORSIM_CONFIG"   /* settings in the environment, read after the file */
#define CORSIM_CONFIG_FILE "corsim.cfg"     /* settings in a file beside the simulator library */
#define CORSIM_PROFILE_ENV "CORSIM_PROFILE" /* a profile file, read after the file and before CORSIM_CONFIG */
#define CORSIM_FAILED_OUTPUT_HANDLE 0xBAD0BAD0u /* what failed_output = written leaves in an output handle */
#define CORSIM_MAX_BUFFER_BYTES (256u << 20) /* largest frame buffer CorBufferNew makes */

/* Replaces cameras and mode by those of szText over the defaults above, or,
 * for a null szText, by the startup configuration: the defaults, then the
 * file CORSIM_CONFIG_FILE beside the library if there is one, then the
 * environment variable CORSIM_CONFIG if set (each setting overriding what
 * came before; the file CORSIM_PROFILE names comes between the two).
 * The simulator applies the startup configuration itself
 * when it is first used.  0 on success; CORSIM_STATUS_INVALID_ARGUMENT after
 * a setting it could not read (reported on standard error; no cameras then);
 * CORSIM_STATUS_NOT_READY, changing nothing, while any object is open.
 * Timing, faults and the log are left as they are. */
CORAPI_DECL CORSTATUS CorSimConfigure(const char *szText);

/* ---------------------------------------------------------------------------
 * When frames land. */
#define CORSIM_MODE_MANUAL 0u                       /* after CorSimReset: frames land only through CorSimLandFrame or a trigger */
#define CORSIM_MODE_TIMED 1u                        /* frames land by themselves on the simulator's threads */
#define CORSIM_DEFAULT_ONE_FRAME_DELAY_US 1000u     /* delay of a timed one-frame start */
#define CORSIM_DEFAULT_FRAME_RATE_MILLIHZ 30000     /* pacing of a camera with no rate configured or written */
#define CORSIM_INTERVAL_FROM_FRAME_RATE 0xFFFFFFFFu /* CorSimSetTiming: pace continuous frames by "FrameRate" */

/* Chooses how frames land; CORSIM_STATUS_INVALID_ARGUMENT for another value.
 * Running transfers follow the new mode from their next frame on. */
CORAPI_DECL CORSTATUS CorSimSetMode(uint32_t ulMode);

/* Timing of TIMED mode.  ulOneFrameDelayUs: from CorXferStart to the first
 * frame of a start that is not continuous.  ulIntervalUs: between frames of
 * a continuous start and between further frames of an n-frame start;
 * CORSIM_INTERVAL_FROM_FRAME_RATE (the default) takes the camera's last
 * "FrameRate" (thousandths of a hertz), or its configured lFrameRate while
 * none was written; 0 lands them as fast as possible.
 * ulJitterUs: a random extra delay of 0..ulJitterUs on every frame (0 by
 * default).  Always answers 0. */
CORAPI_DECL CORSTATUS CorSimSetTiming(uint32_t ulOneFrameDelayUs, uint32_t ulIntervalUs, uint32_t ulJitterUs);

/* Lands one frame on the camera's running transfer (the oldest one, should
 * there be several), whatever its trigger settings, and returns once the
 * frame's callback has returned: 0.  CORSIM_STATUS_NOT_READY when no
 * transfer of that camera is running, or when the transfer stopped before
 * the frame landed; CORSIM_STATUS_OUT_OF_RANGE for an unknown camera;
 * CORSIM_STATUS_TRANSFER_BUSY when called from that transfer's own callback
 * (it would wait for itself). */
CORAPI_DECL CORSTATUS CorSimLandFrame(uint32_t iCam);

/* Like CorSimLandFrame, but only queues the frame and returns at once. */
CORAPI_DECL CORSTATUS CorSimLandFrameAsync(uint32_t iCam);

/* Values of "TriggerSource". */
#define CORSIM_TRIGGER_SOURCE_HARDWARE 0
#define CORSIM_TRIGGER_SOURCE_SOFTWARE 2

/* Fires the camera's hardware trigger: a frame of its running transfers that
 * waits for a trigger lands, and a frame not yet due lands without waiting
 * once it is.  0 when a running transfer got the trigger;
 * CORSIM_STATUS_NOT_READY when none runs or the camera's "TriggerSource" is
 * not the hardware input (0, also when never written);
 * CORSIM_STATUS_OUT_OF_RANGE for an unknown camera.  A write of
 * "TriggerSoftware" (non-zero) while "TriggerSource" is 2 does the same. */
CORAPI_DECL CORSTATUS CorSimFireTrigger(uint32_t iCam);

/* ---------------------------------------------------------------------------
 * Fault injection.  szOp is an operation's function name ("CorXferStart").
 * An injected failure returns its status without doing anything (an
 * injected CorXferWait does not wait) and is logged like any call.  A status
 * of 0 stands for CORSIM_STATUS_INJECTED.  The controls answer
 * CORSIM_STATUS_INVALID_ARGUMENT for an unknown operation name. */

/* The n-th call (1-based) of szOp from now on fails with ulStatus; n = 0
 * cancels a pending one.  A later call for the same operation replaces it. */
CORAPI_DECL CORSTATUS CorSimFailNth(const char *szOp, uint32_t ulNth, CORSTATUS ulStatus);
/* Every call of szOp fails with ulStatus until the faults are cleared. */
CORAPI_DECL CORSTATUS CorSimFailAlways(const char *szOp, CORSTATUS ulStatus);
/* Each call of any operation but CorManGetStatusTextEx fails with ulStatus
 * with probability dShare (0 switches it off), drawn from a generator seeded
 * with ulSeed, so a run can be repeated. */
CORAPI_DECL CORSTATUS CorSimFailRandom(double dShare, uint32_t ulSeed, CORSTATUS ulStatus);
/* Cancels every injected failure; the count of faults stays. */
CORAPI_DECL void CorSimClearFaults(void);
/* Failures injected since the last reset. */
CORAPI_DECL uint32_t CorSimFaultCount(void);

/* ---------------------------------------------------------------------------
 * Call log: every call of an operation, in the order the calls returned.
 * Calls of different threads may therefore interleave differently from run
 * to run; bOnWorker tells a frame callback's calls from the host's. */
#define CORSIM_OP_NAME_SIZE 40u
#define CORSIM_CALL_NAME_SIZE 64u
#define CORSIM_CALL_MAX_ARGS 6u
#define CORSIM_CALL_LOG_LIMIT 262144u /* calls kept at most; later ones are counted but not kept */

typedef struct CorSimCall {
  char szOp[CORSIM_OP_NAME_SIZE];        /* "CorXferStart" */
  CORSTATUS ulStatus;                    /* what the call returned */
  int32_t bInjected;                     /* non-zero when the status was an injected failure */
  uint32_t ulArgCount;                   /* integer and handle arguments kept in aulArg */
  uint32_t aulArg[CORSIM_CALL_MAX_ARGS]; /* those arguments in declaration order, as passed */
  char szName[CORSIM_CALL_NAME_SIZE];    /* feature, file or server name; "" when none (truncated) */
  int32_t bHasValue;                     /* non-zero for a 4-byte feature write */
  int32_t lValue;                        /* the value that write passed */
  CORHANDLE hCreated;                    /* handle the call created and returned, else 0 */
  int32_t bOnWorker;                     /* non-zero when a transfer's worker made the call, from its callback */
} CorSimCall;

/* Calls kept in the log. */
CORAPI_DECL uint32_t CorSimCallCount(void);
/* Copies call ulIndex (0 = oldest kept); 0 when it exists, else
 * CORSIM_STATUS_OUT_OF_RANGE (CORSIM_STATUS_INVALID_ARGUMENT for null). */
CORAPI_DECL CORSTATUS CorSimGetCall(uint32_t ulIndex, CorSimCall *ptCall);
/* Empties the log; operation counts stay. */
CORAPI_DECL void CorSimClearCalls(void);
/* Switches the log on (default) or off; operation counts go on either way. */
CORAPI_DECL void CorSimSetCallLog(int32_t bOn);
/* Calls of szOp since the last reset, logged or not; 0 for an unknown name. */
CORAPI_DECL uint32_t CorSimOpCount(const char *szOp);

/* ---------------------------------------------------------------------------
 * Readback. */
typedef struct CorSimOpenCounts {
  uint32_t ulDevices; /* read-only and full device handles not yet released */
  uint32_t ulBuffers;
  uint32_t ulTransfers;
  uint32_t ulFeatures; /* CorFeatureNew objects not yet freed */
} CorSimOpenCounts;

/* Objects still open; CORSIM_STATUS_INVALID_ARGUMENT for null. */
CORAPI_DECL CORSTATUS CorSimGetOpenCounts(CorSimOpenCounts *ptCounts);

/* Non-zero when szName was ever written on camera iCam since its
 * configuration, with the last value in *plValue; 0 otherwise (also for an
 * unknown camera or name).  Values belong to the camera: they survive
 * releasing and re-opening its device. */
CORAPI_DECL int32_t CorSimGetFeature(uint32_t iCam, const char *szName, int32_t *plValue);

/* Frames landed on camera iCam since its configuration; 0 for an unknown
 * camera.  The next frame to land has this frame number. */
CORAPI_DECL uint32_t CorSimFramesLanded(uint32_t iCam);

/* The camera of a transfer handle, or -1 when it is not an open transfer. */
CORAPI_DECL int32_t CorSimXferCamera(CORHANDLE hXfer);

/* Non-zero when a frame has been written into the buffer, with the camera
 * and frame number of the last one; 0 for a buffer no frame reached (or with
 * filling off) and for a handle that is not an open buffer. */
CORAPI_DECL int32_t CorSimBufferFrame(CORHANDLE hBuffer, uint32_t *piCam, uint32_t *pulFrame);

/* The bytes of an open buffer, with their number in *pulSize, for
 * benchmarks that compare a read through the camera library with memcpy of
 * the very same memory; null for a handle that is not an open buffer.  The
 * memory stays valid until the buffer is freed, and reading it while a frame
 * lands with filling on is a race. */
CORAPI_DECL const uint8_t *CorSimBufferBytes(CORHANDLE hBuffer, uint32_t *pulSize);

/* ---------------------------------------------------------------------------
 * Status texts.  CorManGetStatusTextEx gives, for a status without texts of
 * its own, ID "0x%08X" of the status, Level "Error", Module "CorSim" and an
 * Info text that says what happened, for the statuses above:
 *   CORSIM_STATUS_INVALID_HANDLE   "invalid handle"
 *   CORSIM_STATUS_INVALID_ARGUMENT "invalid argument"
 *   CORSIM_STATUS_OUT_OF_RANGE     "out of range"
 *   CORSIM_STATUS_UNKNOWN_FEATURE  "no such feature"
 *   CORSIM_STATUS_WRONG_SIZE       "wrong size"
 *   CORSIM_STATUS_DEVICE_OPEN      "device busy"
 *   CORSIM_STATUS_NOT_CONNECTED    "not connected"
 *   CORSIM_STATUS_TRANSFER_BUSY    "busy"
 *   CORSIM_STATUS_NOT_READY        "not ready"
 *   CORSIM_STATUS_INJECTED         "injected failure"
 *   CORSIM_STATUS_RESOURCES        "out of resources"
 *   CORSIM_STATUS_TIMEOUT          "time-out"
 * and "simulated camera-library status" for any other status.  Texts set
 * here replace those four; a null text counts as "".  Texts longer than
 * CORSIM_STATUS_TEXT_SIZE - 1 bytes are cut. */
#define CORSIM_STATUS_TEXT_SIZE 256u
CORAPI_DECL CORSTATUS CorSimSetStatusText(CORSTATUS ulStatus, const char *szId, const char *szInfo, const char *szLevel,
                                          const char *szModule);

/* ---------------------------------------------------------------------------
 * The picture every landed frame carries.  Byte ulByteInRow of row ulRow of
 * frame ulFrame of camera iCam: a diagonal gradient in the upper five bits,
 * with the camera number drawn in large block digits near the top left and
 * a vertical bar that moves right with the frame number; the lower three
 * bits are noise keyed to camera, frame, row and byte, so that a copy from
 * the wrong camera, frame or row, or shifted by any number of bytes, shows. */
CORAPI_DECL uint8_t CorSimPatternByte(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint32_t ulByteInRow);

/* Writes bytes 0..ulBytes-1 of that row into pDest, exactly as
 * CorSimPatternByte gives them, but a row at a time. */
CORAPI_DECL void CorSimPatternRow(uint32_t iCam, uint32_t ulFrame, uint32_t ulRow, uint8_t *pDest, uint32_t ulBytes);

/* Switches writing the picture into buffers on (default) or off, for
 * benchmarks; with it off, frames land and call back with the buffer as it
 * was. */
CORAPI_DECL void CorSimSetFill(int32_t bOn);

#ifdef __cplusplus
}
#endif

#endif /* FENNICK_SIM_CORSIM_H */
