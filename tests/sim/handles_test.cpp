/* Every operation that takes a handle refuses 0, a freed handle and a
 * handle of another kind with the invalid-handle status, and is logged
 * under its own name. */
#include <functional>
#include <string>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Runs a table of operations that take a handle against bad handles, and checks that each one
// refuses them and logs the refusal. The fixture keeps the objects of one camera alive, opens and
// frees those of a second, and files both sets of handles in arrays indexed by the enumerators
// below, which therefore have to stay consecutive from 0. The test pairs each table row with 0,
// the freed handle of the kind it takes and the live handles of the other kinds. It clears the
// call log before every call, so the call under test is entry 0. The open counts and a start of
// the live transfer then show that the refused calls changed nothing.
enum eKind { kServer, kDevice, kBuffer, kFeature, kXfer };

// One table row. The name may carry a note after a space to tell apart rows for the same function,
// and fnCall takes just the handle under test, supplying the other arguments itself.
struct tOperation {
  const char *szName;
  eKind eTakes;
  std::function<CORSTATUS(CORHANDLE)> fnCall;
};

class HandlesTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // One live object of every kind, and one freed object of every kind
    // but the server, which is never freed.
    ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, true, &tLive));
    ASSERT_EQ(CorFeatureNew(tLive.hServer, &hLiveFeature), 0u);
    tCamObjects tGone;
    CORHANDLE hGoneFeature = 0;
    // The objects to be freed come from a second camera, so that freeing them leaves those in
    // tLive alone.
    ASSERT_NO_FATAL_FAILURE(OpenCamera(1, nullptr, nullptr, true, &tGone));
    ASSERT_EQ(CorFeatureNew(tGone.hServer, &hGoneFeature), 0u);
    // The transfer goes first, as it was made from the buffer and the device that are freed after
    // it.
    ASSERT_EQ(CorXferFree(tGone.hXfer), 0u);
    ASSERT_EQ(CorBufferFree(tGone.hBuffer), 0u);
    ASSERT_EQ(CorAcqDeviceRelease(tGone.hDevice), 0u);
    ASSERT_EQ(CorFeatureFree(hGoneFeature), 0u);
    ahLive[kServer] = tLive.hServer;
    ahLive[kDevice] = tLive.hDevice;
    ahLive[kBuffer] = tLive.hBuffer;
    ahLive[kFeature] = hLiveFeature;
    ahLive[kXfer] = tLive.hXfer;
    // The kServer slot of ahFreed is not filled and keeps its 0.
    ahFreed[kDevice] = tGone.hDevice;
    ahFreed[kBuffer] = tGone.hBuffer;
    ahFreed[kFeature] = hGoneFeature;
    ahFreed[kXfer] = tGone.hXfer;
  }

  tCamObjects tLive;
  CORHANDLE hLiveFeature = 0;
  CORHANDLE ahLive[5] = {};
  CORHANDLE ahFreed[5] = {};
};

TEST_F(HandlesTest, ZeroFreedAndWrongKindAreInvalidEverywhere) {
  int32_t lValue = 0;
  uint8_t aucBytes[16];
  uint32_t ulCount = 0;
  // The lambdas capture by reference, so these locals have to live as long as the table does.
  const CORHANDLE hLiveDevice = ahLive[kDevice];
  const CORHANDLE hLiveBuffer = ahLive[kBuffer];
  // Each row leaves a single handle open to be wrong. CorXferNew takes three handles and so has
  // three rows, each with live handles in the other two places; otherwise a refusal would not show
  // which one was checked.
  const tOperation atOperations[] = {
      {"CorAcqDeviceGetHandleReadOnly", kServer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorAcqDeviceGetHandleReadOnly(h, 0, &hOut);
       }},
      {"CorAcqDeviceGetHandle", kServer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorAcqDeviceGetHandle(h, 0, &hOut);
       }},
      {"CorFeatureNew", kServer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorFeatureNew(h, &hOut);
       }},
      {"CorBufferNew", kServer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorBufferNew(h, 4, 4, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &hOut);
       }},
      {"CorXferNew (server)", kServer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorXferNew(h, hLiveDevice, hLiveBuffer, nullptr, &hOut);
       }},
      {"CorXferNew (device)", kDevice,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorXferNew(ahLive[kServer], h, hLiveBuffer, nullptr, &hOut);
       }},
      {"CorXferNew (buffer)", kBuffer,
       [&](CORHANDLE h) {
         CORHANDLE hOut;
         return CorXferNew(ahLive[kServer], hLiveDevice, h, nullptr, &hOut);
       }},
      {"CorAcqDeviceRelease", kDevice, [&](CORHANDLE h) { return CorAcqDeviceRelease(h); }},
      {"CorAcqDeviceLoadFeatures", kDevice, [&](CORHANDLE h) { return CorAcqDeviceLoadFeatures(h, "a.ccf"); }},
      {"CorAcqDeviceGetFeatureValueByName", kDevice,
       [&](CORHANDLE h) { return CorAcqDeviceGetFeatureValueByName(h, "Width", &lValue, 4); }},
      {"CorAcqDeviceSetFeatureValueByName", kDevice,
       [&](CORHANDLE h) { return CorAcqDeviceSetFeatureValueByName(h, "Gain", &lValue, 4); }},
      {"CorFeatureFree", kFeature, [&](CORHANDLE h) { return CorFeatureFree(h); }},
      {"CorBufferFree", kBuffer, [&](CORHANDLE h) { return CorBufferFree(h); }},
      {"CorBufferRead", kBuffer, [&](CORHANDLE h) { return CorBufferRead(h, 0, 0, aucBytes, 1); }},
      {"CorBufferReadLine", kBuffer,
       [&](CORHANDLE h) { return CorBufferReadLine(h, 0, 0, 0, 0, &ulCount, aucBytes, sizeof(aucBytes)); }},
      {"CorXferRegisterCallback", kXfer,
       [&](CORHANDLE h) { return CorXferRegisterCallback(h, COR_XFER_EVENT_END_OF_FRAME, RecordCallback, nullptr); }},
      {"CorXferSetPrm", kXfer,
       [&](CORHANDLE h) { return CorXferSetPrm(h, COR_XFER_PRM_CYCLE_MODE, COR_XFER_CYCLE_MODE_VALUE); }},
      {"CorXferConnect", kXfer, [&](CORHANDLE h) { return CorXferConnect(h); }},
      {"CorXferDisconnect", kXfer, [&](CORHANDLE h) { return CorXferDisconnect(h); }},
      {"CorXferStart", kXfer, [&](CORHANDLE h) { return CorXferStart(h, 1); }},
      {"CorXferStop", kXfer, [&](CORHANDLE h) { return CorXferStop(h); }},
      {"CorXferWait", kXfer, [&](CORHANDLE h) { return CorXferWait(h, 0); }},
      {"CorXferFree", kXfer, [&](CORHANDLE h) { return CorXferFree(h); }},
  };
  for (const tOperation &tOp : atOperations) {
    std::vector<std::pair<std::string, CORHANDLE>> vBad = {{"0", 0}};
    // A server has no freed handle; its slot would only repeat the case of 0.
    if (tOp.eTakes != kServer) vBad.emplace_back("freed", ahFreed[tOp.eTakes]);
    for (int k = kServer; k <= kXfer; ++k) {
      // These handles are live, so the kind is the one thing wrong with them.
      if (k != tOp.eTakes) vBad.emplace_back("kind " + std::to_string(k), ahLive[k]);
    }
    // Cuts the note off: "CorXferNew (server)" becomes "CorXferNew". Without a space find returns
    // npos, and substr keeps the whole name.
    const std::string sOp = std::string(tOp.szName).substr(0, std::string(tOp.szName).find(' '));
    for (const auto &[sWhat, hBad] : vBad) {
      CorSimClearCalls();
      EXPECT_EQ(tOp.fnCall(hBad), CORSIM_STATUS_INVALID_HANDLE) << tOp.szName << " with " << sWhat;
      // The log names each operation by its function name.
      CorSimCall tCall;
      // Stops the test on failure, because tCall has no contents to compare unless this call fills
      // it.
      ASSERT_EQ(CorSimGetCall(0, &tCall), 0u);
      EXPECT_EQ(sOp, tCall.szOp);
      EXPECT_EQ(tCall.ulStatus, CORSIM_STATUS_INVALID_HANDLE);
    }
  }
  // None of that touched the live objects.
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  // One of each is what SetUp left open. A create that got through would raise a count, and a free
  // would lower one.
  EXPECT_EQ(tCounts.ulDevices, 1u);
  EXPECT_EQ(tCounts.ulBuffers, 1u);
  EXPECT_EQ(tCounts.ulFeatures, 1u);
  EXPECT_EQ(tCounts.ulTransfers, 1u);
  // The transfer can still be started, so the refused disconnect, stop and free calls did not
  // reach it.
  EXPECT_EQ(CorXferStart(tLive.hXfer, kulOneFrame), 0u);
}

}  // namespace
}  // namespace simtest
