// The fuzz target: libFuzzer hands it bytes, which it decodes into simulated
// cameras, four host acquisition objects and a sequence of export calls
// with arbitrary arguments and records: set-up, teardown, single frames,
// waits, status, live starts and stops, software triggers, camera order
// tables, landed frames, injected camera-library failures and changes to
// the host's records.  Built with AddressSanitizer and
// UndefinedBehaviorSanitizer, every stray read or write ends the run; on top
// of that each input must keep the library's promises, or the target aborts:
//   - no acquisition completed twice or with another object's user value,
//     and every one that reached its start completed, unless teardown or
//     the camera order dropped it;
//   - every status word one of its export's values;
//   - after the final teardown every lock word 0 and nothing open in the
//     camera library but what an injected failure of a release call left.
//
// The host contract is kept where the library relies on it: an object the
// library still holds (the live object, a pending frame's object) keeps its
// pointers, and the image memory always spans exactly what its descriptor
// says, so that a write outside it is the library's.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "atomic_field.h"
#include "completion_ledger.h"
#include "corsim.h"
#include "fennick.h"
#include "genie.h"
#include "host_camera.h"
#include "release_audit.h"

namespace {

constexpr int32_t kiObjects = 4;
constexpr uint32_t kulMaxCameras = 4;
constexpr uint32_t kulMaxWidth = 32;
constexpr uint32_t kulMaxHeight = 16;
constexpr uint32_t kulMaxCommands = 48;
constexpr uint32_t kulMaxLiveStarts = 2;  // each stop settles a while; more would only slow the fuzzer
constexpr uint32_t kulMaxNth = 16;
constexpr int32_t kiRowLenMin = -4, kiRowLenMax = 40;
constexpr int32_t kiRowsMin = -4, kiRowsMax = 24;
constexpr int32_t kiPitchMin = -48, kiPitchMax = 48;
constexpr int32_t kiFirstRowMin = -8, kiFirstRowMax = 40;
constexpr double kadTimeouts[] = {0.0, 0.0005, 0.001, 0.002};  // seconds; the waits stay short
constexpr int32_t kiUnwritten = -7;

constexpr const char *kaszOps[] = {
    "CorManOpen", "CorManGetServerCount", "CorManGetServerByIndex", "CorManGetServerByName",
    "CorManGetStatusTextEx", "CorAcqDeviceGetHandleReadOnly", "CorAcqDeviceGetHandle", "CorAcqDeviceRelease",
    "CorAcqDeviceLoadFeatures", "CorAcqDeviceGetFeatureValueByName", "CorAcqDeviceSetFeatureValueByName",
    "CorFeatureNew", "CorFeatureFree", "CorBufferNew", "CorBufferFree", "CorBufferRead", "CorBufferReadLine",
    "CorXferNew", "CorXferRegisterCallback", "CorXferSetPrm", "CorXferConnect", "CorXferDisconnect",
    "CorXferFree", "CorXferStop", "CorXferStart", "CorXferWait"};

// Set to any value, it makes the target tell on stderr what it decodes, so a
// crashing input can be read as the calls it makes.
constexpr char kszTraceVariable[] = "GENIE_FUZZ_TRACE";

enum eCommand : uint8_t {
  kCmdSetup,
  kCmdTearDown,
  kCmdAcquire,
  kCmdWait,
  kCmdStatus,
  kCmdLiveStart,
  kCmdLiveStop,
  kCmdTrigger,
  kCmdLand,
  kCmdOrder,
  kCmdFail,
  kCmdSetValue,
  kCmdSetPointer,
  kCmdSetImage,
  kCmdSetMap,
  kCmdCount
};

constexpr const char *kaszCommands[kCmdCount] = {
    "set-up", "teardown", "acquire", "wait", "status", "live start", "live stop", "trigger",
    "land", "order", "fail", "set value", "set pointer", "set image", "set map"};

// Its abPixels are exactly the bytes the image descriptor spans.
struct tFuzzObject : tHostCamera {
  int64_t llLow;  // offset of the memory's first byte from pPixels
};

// Kept across inputs: the per-camera table of the library points at the
// record that was set up last.
tGenie s_tGenie;
tFuzzObject s_atObjects[kiObjects];

[[noreturn]] void Broken(const char *szWhat, int64_t llGot, int64_t llWant) {
  fprintf(stderr, "genie_fuzz: %s: got %lld, want %lld\n", szWhat, static_cast<long long>(llGot),
          static_cast<long long>(llWant));
  abort();
}

void Expect(bool bOk, const char *szWhat, int64_t llGot = 0, int64_t llWant = 0) {
  if (!bOk) Broken(szWhat, llGot, llWant);
}

bool IsOneOf(int32_t iValue, std::initializer_list<int32_t> ilAllowed) {
  for (int32_t iAllowed : ilAllowed) {
    if (iValue == iAllowed) return true;
  }
  return false;
}

void ExpectAcquireStatus(int32_t iStatus) {
  Expect(IsOneOf(iStatus, {kiUnwritten, GENIE_STATUS_OK, GENIE_STATUS_NOT_SET_UP, GENIE_STATUS_TIMEOUT,
                        GENIE_STATUS_NO_SLOT, GENIE_STATUS_LIVE}),
          "status word of an acquisition export", iStatus);
}

/* The user values of the acquisitions pending now. */
std::vector<int32_t> PendingUserValues() {
  std::vector<int32_t> alUserVals;
  for (const tGenieAcqEntry &tEntry : tGenieAcq) {
    if (tEntry.Words().bPending != 0) alUserVals.push_back(tEntry.Words().lUserVal);
  }
  return alUserVals;
}

/* How many of the acquisitions that were pending (by their user values)
 * an export dropped: no longer pending and never completed.  A frame can
 * land and complete on the camera library's thread at any moment of the
 * export, also between two readings here, so each acquisition is judged by
 * the ledger's own record of it rather than by counts taken before and
 * after. */
uint64_t Dropped(const std::vector<int32_t> &alWerePending) {
  const std::vector<int32_t> alStillPending = PendingUserValues();
  uint64_t ullDropped = 0;
  for (const int32_t lUserVal : alWerePending) {
    const bool bStill = std::find(alStillPending.begin(), alStillPending.end(), lUserVal) != alStillPending.end();
    if (!bStill && LedgerCalls(lUserVal) == 0) ++ullDropped;
  }
  return ullDropped;
}

/* Teardown, counting the pending frames it drops without a callback. */
void TearDown(uint64_t *pullDropped) {
  const std::vector<int32_t> alPending = PendingUserValues();
  Expect(ztGenieTearDown(&s_tGenie) == 0, "teardown's result");
  *pullDropped += Dropped(alPending);
}

/* True when the library holds the object: it runs the live acquisition or
 * has a frame pending.  Such an object keeps its pointers. */
bool Held(const tAcqObject *ptObj) {
  if (AtomicLoad(&s_tGenie.bLive) != 0 && AtomicLoad(&s_tGenie.ptLiveObj) == ptObj) return true;
  for (const tGenieAcqEntry &tEntry : tGenieAcq) {
    if (tEntry.Words().bPending != 0 && tEntry.Words().ptAcqObj == ptObj) return true;
  }
  return false;
}

/* Gives the object an image of the descriptor's shape, with memory of
 * exactly the span the descriptor names (one byte when it names none). */
void ShapeImage(tFuzzObject *ptFo, int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow) {
  int64_t llLow = 0;
  int64_t llHigh = 1;
  if (iRows > 0 && iRowLen > 0) {
    const bool bBackToBack = iPitch == iRowLen;
    const int64_t llFirst = static_cast<int64_t>(iFirstRow) * iPitch;
    const int64_t llLast = bBackToBack ? llFirst : llFirst + static_cast<int64_t>(iRows - 1) * iPitch;
    const int64_t llRowBytes = bBackToBack ? static_cast<int64_t>(iRows) * iRowLen : iRowLen;
    llLow = llFirst < llLast ? llFirst : llLast;
    llHigh = (llFirst > llLast ? llFirst : llLast) + llRowBytes;
  }
  ptFo->abPixels.assign(static_cast<size_t>(llHigh - llLow), 0);
  ptFo->llLow = llLow;
  ptFo->tImage.pPixels = ptFo->abPixels.data() - llLow;
  ptFo->tImage.iRowLen = iRowLen;
  ptFo->tImage.iRows = iRows;
  ptFo->tImage.iPitch = iPitch;
  ptFo->tImage.iFirstRow = iFirstRow;
}

void ResetObject(tFuzzObject *ptFo, FuzzedDataProvider *ptIn) {
  // Drawn from the input in this order, which a braced list keeps.
  HostCameraInit(ptFo, {static_cast<int16_t>(ptIn->ConsumeIntegralInRange<int32_t>(-1, kulMaxCameras)),
                        ptIn->PickValueInArray(kadTimeouts), GENIE_EXPOSURE_AFTER_SETUP,
                        ptIn->ConsumeIntegral<int32_t>()});
  ShapeImage(ptFo, static_cast<int32_t>(kulMaxWidth), static_cast<int32_t>(kulMaxHeight),
              static_cast<int32_t>(kulMaxWidth), 0);
}

void UseCameras(FuzzedDataProvider *ptIn) {
  const uint32_t ulCameras = ptIn->ConsumeIntegralInRange<uint32_t>(0, kulMaxCameras);
  CorSimCameraConfig atConfig[kulMaxCameras];
  for (uint32_t c = 0; c < ulCameras; ++c) {
    CorSimDefaultCamera(c, &atConfig[c]);
    atConfig[c].ulWidth = ptIn->ConsumeIntegralInRange<uint32_t>(1, kulMaxWidth);
    atConfig[c].ulHeight = ptIn->ConsumeIntegralInRange<uint32_t>(1, kulMaxHeight);
    atConfig[c].bFailGetHandle = ptIn->ConsumeProbability<float>() < 0.1f ? 1 : 0;
    // The MAC's last digit from the input, so that the order of the slots varies.
    atConfig[c].szMAC[16] = static_cast<char>('0' + ptIn->ConsumeIntegralInRange<int32_t>(0, 9));
  }
  Expect(CorSimSetCameras(ulCameras, atConfig) == 0, "the cameras could not be configured");
}

void Order(FuzzedDataProvider *ptIn, uint64_t *pullDropped) {
  tCamInfo atOrder[GENIE_MAX_CAMS];
  if (ptIn->ConsumeBool()) {
    // Raw bytes, most of which the order refuses.
    std::vector<uint8_t> abTable = ptIn->ConsumeBytes<uint8_t>(sizeof(atOrder));
    abTable.resize(sizeof(atOrder));
    memcpy(atOrder, abTable.data(), sizeof(atOrder));
  } else {
    // The record's cameras with slots and wanted flags from the input.
    for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
      memcpy(atOrder[j].szMAC, s_tGenie.atCamInfo[j].szMAC, sizeof(atOrder[j].szMAC));
      atOrder[j].iSlot = ptIn->ConsumeIntegralInRange<int32_t>(-1, GENIE_MAX_CAMS);
      atOrder[j].bUse = ptIn->ConsumeBool() ? 1 : 0;
      atOrder[j].iWidth = atOrder[j].iHeight = 0;
    }
  }
  // The order completes pending frames or, for an object given up, drops
  // them; it starts none.
  const std::vector<int32_t> alPending = PendingUserValues();
  Expect(_ztGenieOrder(&s_tGenie, atOrder) == 0, "the order's result");
  *pullDropped += Dropped(alPending);
}

void SetValue(tFuzzObject *ptFo, FuzzedDataProvider *ptIn) {
  tCamSettings &tSettings = ptFo->tSettings;
  switch (ptIn->ConsumeIntegralInRange<int32_t>(0, 7)) {
    case 0: tSettings.nHostCam = ptIn->ConsumeIntegral<int16_t>(); break;
    case 1: tSettings.dTimeout = ptIn->PickValueInArray(kadTimeouts); break;
    case 2: tSettings.bTrigger = ptIn->ConsumeIntegral<int32_t>(); break;
    case 3: tSettings.dExposure = ptIn->ConsumeFloatingPoint<double>(); break;
    case 4: tSettings.dGain = ptIn->ConsumeFloatingPoint<double>(); break;
    case 5: tSettings.dBlack = ptIn->ConsumeFloatingPoint<double>(); break;
    case 6: ptFo->tView.iLiveMaxRate = ptIn->ConsumeIntegral<int32_t>(); break;
    default: ptFo->tObj.lObjMagic = ptIn->ConsumeBool() ? GENIE_ACQ_OBJ_MAGIC : ptIn->ConsumeIntegral<int32_t>(); break;
  }
}

/* Nulls or restores one pointer of an object, when bMay. */
void SetPointer(tFuzzObject *ptFo, FuzzedDataProvider *ptIn, bool bMay) {
  const bool bNull = ptIn->ConsumeBool();
  const int32_t iPointer = ptIn->ConsumeIntegralInRange<int32_t>(0, 4);
  if (!bMay) return;
  switch (iPointer) {
    case 0: ptFo->tObj.ptSettings = bNull ? nullptr : &ptFo->tSettings; break;
    case 1: ptFo->tObj.ptImage = bNull ? nullptr : &ptFo->tImage; break;
    case 2: ptFo->tImage.pPixels = bNull ? nullptr : ptFo->abPixels.data() - ptFo->llLow; break;
    case 3: ptFo->tSettings.ptLiveView = bNull ? nullptr : &ptFo->tView; break;
    default: ptFo->tView.ptLiveState = bNull ? nullptr : &ptFo->tState; break;
  }
}

void RunCommand(FuzzedDataProvider *ptIn, bool *pbSetUp, uint32_t *pulLiveStarts, uint64_t *pullDropped) {
  const eCommand eCmd = static_cast<eCommand>(ptIn->ConsumeIntegralInRange<int32_t>(0, kCmdCount - 1));
  tFuzzObject *ptFo = &s_atObjects[ptIn->ConsumeIntegralInRange<int32_t>(0, kiObjects - 1)];
  tAcqObject *ptObj = ptIn->ConsumeProbability<float>() < 0.05f ? nullptr : &ptFo->tObj;
  int32_t iStatus = kiUnwritten;
  int32_t *piStatus = ptIn->ConsumeProbability<float>() < 0.1f ? nullptr : &iStatus;
  const bool bTrace = getenv(kszTraceVariable) != nullptr;
  if (bTrace) {
    fprintf(stderr, "genie_fuzz: %s, object %d%s%s\n", kaszCommands[eCmd], static_cast<int>(ptFo - s_atObjects),
            ptObj == nullptr ? " (null)" : "", piStatus == nullptr ? ", no status word" : "");
  }
  switch (eCmd) {
    case kCmdSetup: {
      // A host tears a record down before it sets it up again (or after a
      // camera order reopened slots of a torn-down record).
      if (*pbSetUp) TearDown(pullDropped);
      int32_t iWidth = kiUnwritten;
      const int32_t iResult = ztGenieSetup(0, ptIn->ConsumeBool() ? &iWidth : nullptr, &iWidth, &s_tGenie);
      Expect(iResult == 0 || iResult == -1, "set-up's result", iResult);
      *pbSetUp = true;
      break;
    }
    case kCmdTearDown:
      TearDown(pullDropped);
      *pbSetUp = false;
      break;
    case kCmdAcquire: {
      const int32_t lUserVal = LedgerNewUserValue(ptObj);
      ztGenieAcquire(ptObj, ptIn->ConsumeBool() ? 1 : 0, lUserVal, piStatus, &s_tGenie);
      ExpectAcquireStatus(iStatus);
      break;
    }
    case kCmdWait: {
      const int32_t iResult = ztGenieWaitAcquire(ptObj, 0, 0, piStatus, &s_tGenie);
      Expect(iResult == 0 || iResult == -1, "wait's result", iResult);
      ExpectAcquireStatus(iStatus);
      break;
    }
    case kCmdStatus: {
      int32_t iState = kiUnwritten;
      const int32_t iResult = ztGenieAcquireStatus(ptObj, ptIn->ConsumeBool() ? &iState : nullptr, piStatus, &s_tGenie);
      Expect(IsOneOf(iStatus, {kiUnwritten, GENIE_STATUS_OK, GENIE_STATUS_NO_SLOT_TRIGGER}), "error word", iStatus);
      Expect(IsOneOf(iState, {kiUnwritten, GENIE_STATE_IDLE, GENIE_STATE_LIVE, GENIE_STATE_PENDING}), "state word", iState);
      Expect(iResult == 0 || iResult == -1, "status export's result", iResult);
      break;
    }
    case kCmdLiveStart:
      if (++*pulLiveStarts > kulMaxLiveStarts) break;
      ztGenieLiveAcquire(ptObj, 1, LedgerNewUserValue(ptObj), piStatus, &s_tGenie);
      ExpectAcquireStatus(iStatus);
      break;
    case kCmdLiveStop:
      ztGenieLiveAcquire(ptObj, 0, 0, piStatus, &s_tGenie);
      ExpectAcquireStatus(iStatus);
      break;
    case kCmdTrigger: {
      const int32_t iResult = ztGenieTriggerAsyncAcquire(ptObj, &s_tGenie, piStatus);
      Expect(iResult == 0 || iResult == -1, "trigger's result", iResult);
      Expect(IsOneOf(iStatus, {kiUnwritten, GENIE_STATUS_OK, GENIE_STATUS_NO_SLOT_TRIGGER, GENIE_STATUS_TRIGGER_REFUSED,
                               GENIE_STATUS_TRIGGER_NOT_ARMED}),
              "trigger's status word", iStatus);
      break;
    }
    case kCmdLand:
      CorSimLandFrame(ptIn->ConsumeIntegralInRange<uint32_t>(0, kulMaxCameras));
      break;
    case kCmdOrder:
      Order(ptIn, pullDropped);
      // The camera order may open slots again on a torn-down record; they
      // are torn down before the next set-up, as a set-up record is.
      *pbSetUp = true;
      break;
    case kCmdFail: {
      const char *szOp = ptIn->PickValueInArray(kaszOps);
      const CORSTATUS ulStatus = ptIn->ConsumeBool() ? CORSIM_STATUS_TIMEOUT : CORSIM_STATUS_INJECTED;
      const uint32_t ulNth = ptIn->ConsumeIntegralInRange<uint32_t>(1, kulMaxNth);
      if (bTrace) fprintf(stderr, "genie_fuzz:   call %u of %s fails with 0x%X\n", ulNth, szOp, ulStatus);
      CorSimFailNth(szOp, ulNth, ulStatus);
      break;
    }
    case kCmdSetValue:
      SetValue(ptFo, ptIn);
      break;
    case kCmdSetPointer:
      // An object the library holds keeps its pointers (the host contract);
      // the input's values are read either way, so the decoding does not
      // depend on the library's state.
      SetPointer(ptFo, ptIn, !Held(&ptFo->tObj));
      break;
    case kCmdSetImage: {
      // One value after the other: the order in which the input is read
      // must not depend on the compiler.
      const int32_t iRowLen = ptIn->ConsumeIntegralInRange(kiRowLenMin, kiRowLenMax);
      const int32_t iRows = ptIn->ConsumeIntegralInRange(kiRowsMin, kiRowsMax);
      const int32_t iPitch = ptIn->ConsumeIntegralInRange(kiPitchMin, kiPitchMax);
      const int32_t iFirstRow = ptIn->ConsumeIntegralInRange(kiFirstRowMin, kiFirstRowMax);
      if (!Held(&ptFo->tObj)) ShapeImage(ptFo, iRowLen, iRows, iPitch, iFirstRow);
      break;
    }
    case kCmdSetMap: {
      // The camera order copies map elements unchecked; any value can be there.
      const int32_t iHostCam = ptIn->ConsumeIntegralInRange<int32_t>(0, GENIE_MAX_CAMS - 1);
      AtomicStore(&s_tGenie.aiCamMap[iHostCam], ptIn->ConsumeIntegral<int32_t>());
      break;
    }
    case kCmdCount:
      break;
  }
  if (bTrace) fprintf(stderr, "genie_fuzz:   status %d, completions %llu\n", iStatus,
                      static_cast<unsigned long long>(LedgerTotals().ullCompletions));
  const tLedgerTotals tTotals = LedgerTotals();
  Expect(tTotals.ullDoubles == 0, "acquisitions completed twice", static_cast<int64_t>(tTotals.ullDoubles));
  Expect(tTotals.ullWrongObject == 0, "completions with another object", static_cast<int64_t>(tTotals.ullWrongObject));
  Expect(tTotals.ullUnknown == 0, "completions with an unknown user value", static_cast<int64_t>(tTotals.ullUnknown));
}

/* After the last teardown: no lock word held, nothing open but what failed
 * releases left, and, when the host has a completion function to count
 * with, every started acquisition completed or dropped. */
void ExpectQuiet(uint64_t ullDropped, bool bCounted) {
  Expect(s_tGenie.lRWState == 0, "the record's lock word after teardown", s_tGenie.lRWState);
  for (const tGenieAcqEntry &tEntry : tGenieAcq) {
    const tSlotWords tWords = tEntry.Words();
    Expect(tWords.lRWState == 0, "a per-camera lock word after teardown", tWords.lRWState);
    Expect(tWords.lDoneLock == 0, "a completion lock word after teardown", tWords.lDoneLock);
    Expect(tWords.bPending == 0, "a frame pending after teardown");
  }
  CorSimOpenCounts tOpen = {};
  CorSimGetOpenCounts(&tOpen);
  const CorSimOpenCounts tLeaks = InjectedReleaseLeaks(0);
  Expect(tOpen.ulDevices == tLeaks.ulDevices, "devices open after teardown", tOpen.ulDevices, tLeaks.ulDevices);
  Expect(tOpen.ulBuffers == tLeaks.ulBuffers, "buffers open after teardown", tOpen.ulBuffers, tLeaks.ulBuffers);
  Expect(tOpen.ulTransfers == tLeaks.ulTransfers, "transfers open after teardown", tOpen.ulTransfers,
          tLeaks.ulTransfers);
  Expect(tOpen.ulFeatures == tLeaks.ulFeatures, "feature objects open after teardown", tOpen.ulFeatures,
          tLeaks.ulFeatures);
  const tDisconnectAudit tAudit = AuditDisconnects(0);
  Expect(tAudit.ulFreedConnected == 0, "a connected transfer freed without a disconnect");
  Expect(tAudit.ulAskedAgain == 0, "a refused disconnect asked for again");
  if (!bCounted) return;
  const int64_t llStarts = StartsInLog(0, 0);
  const int64_t llSettled = static_cast<int64_t>(LedgerTotals().ullCompletions + ullDropped);
  Expect(llStarts >= 0, "the simulator's log is full");
  Expect(llSettled == llStarts, "completed and dropped acquisitions against those started", llSettled, llStarts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pbData, size_t ulSize) {
  FuzzedDataProvider tIn(pbData, ulSize);
  Expect(CorSimReset() == 0, "the simulator could not be reset");
  // Output of the library goes nowhere; libFuzzer reports on stderr.
  UseCameras(&tIn);
  memset(&s_tGenie, 0, sizeof(s_tGenie));
  s_tGenie.pfnAcqDone = tIn.ConsumeProbability<float>() < 0.05f ? nullptr : &LedgerOnDone;
  LedgerReset();
  LedgerMarkHostThread();
  for (tFuzzObject &tFo : s_atObjects) ResetObject(&tFo, &tIn);

  bool bSetUp = false;
  uint32_t ulLiveStarts = 0;
  uint64_t ullDropped = 0;
  for (uint32_t ulCmd = 0; ulCmd < kulMaxCommands && tIn.remaining_bytes() > 0; ++ulCmd) {
    RunCommand(&tIn, &bSetUp, &ulLiveStarts, &ullDropped);
  }
  CorSimClearFaults();
  TearDown(&ullDropped);
  // A null completion function hears of nothing, so there is nothing to count.
  ExpectQuiet(ullDropped, s_tGenie.pfnAcqDone != nullptr);
  return 0;
}
