/* The call log, operation counts and open-object counts: what a test of
 * the library reads to see what the library did to the cameras. */
#include <string>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Checks what the simulator records about the calls made to it: a log with arguments, value,
// created handle and status, a count for each operation, and the number of open objects. The tests
// make some calls, copy the log with Calls and compare entries field by field. Switching the log
// off or clearing it leaves the operation counts going, while CorSimReset puts them back to zero.
// The CorSim control and query functions used here add no entries, so a test can inject faults and
// read the log without disturbing it.
constexpr CORSTATUS kulInjected = 0xC0DE0002u;

using LogTest = SimTest;

// Copies the whole log. The vector is sized once, which works because fetching an entry does not
// add one. A failed fetch is reported without ending the test, and its entry stays zeroed.
std::vector<CorSimCall> Calls() {
  std::vector<CorSimCall> vCalls(CorSimCallCount());
  for (uint32_t i = 0; i < vCalls.size(); ++i) EXPECT_EQ(CorSimGetCall(i, &vCalls[i]), 0u);
  return vCalls;
}

TEST_F(LogTest, EveryCallIsLoggedInOrderWithItsArgumentsNameValueAndStatus) {
  CORHANDLE hServer = 0, hDevice = 0;
  ASSERT_EQ(CorManGetServerByName("CorSimCamera2", &hServer), 0u);
  ASSERT_EQ(CorAcqDeviceGetHandle(hServer, kulDeviceIndex, &hDevice), 0u);
  ASSERT_EQ(CorAcqDeviceLoadFeatures(hDevice, "C:/Genie.ccf"), 0u);
  const int32_t lExposure = -1234;
  ASSERT_EQ(CorAcqDeviceSetFeatureValueByName(hDevice, "ExposureTime", &lExposure, sizeof(lExposure)), 0u);
  int32_t lWidth = 0;
  // Width is a four-byte value, so a size of 2 makes this a real refusal, in contrast to the
  // injected one below.
  EXPECT_EQ(CorAcqDeviceGetFeatureValueByName(hDevice, "Width", &lWidth, 2), CORSIM_STATUS_WRONG_SIZE);
  ASSERT_EQ(CorSimFailNth("CorAcqDeviceRelease", 1, kulInjected), 0u);
  EXPECT_EQ(CorAcqDeviceRelease(hDevice), kulInjected);

  const std::vector<CorSimCall> vCalls = Calls();
  // Six and not seven, as CorSimFailNth is not logged. The check is fatal because the indexing
  // below would otherwise run past the end.
  ASSERT_EQ(vCalls.size(), 6u);
  EXPECT_STREQ(vCalls[0].szOp, "CorManGetServerByName");
  EXPECT_STREQ(vCalls[0].szName, "CorSimCamera2");
  // The server name is kept in szName and not counted as an argument, and the handle handed back
  // appears in hCreated.
  EXPECT_EQ(vCalls[0].ulArgCount, 0u);
  EXPECT_EQ(vCalls[0].hCreated, hServer);

  EXPECT_STREQ(vCalls[1].szOp, "CorAcqDeviceGetHandle");
  ASSERT_EQ(vCalls[1].ulArgCount, 2u);
  EXPECT_EQ(vCalls[1].aulArg[0], hServer);
  EXPECT_EQ(vCalls[1].aulArg[1], kulDeviceIndex);
  EXPECT_EQ(vCalls[1].hCreated, hDevice);
  EXPECT_EQ(vCalls[1].ulStatus, 0u);

  EXPECT_STREQ(vCalls[2].szOp, "CorAcqDeviceLoadFeatures");
  EXPECT_STREQ(vCalls[2].szName, "C:/Genie.ccf");

  EXPECT_STREQ(vCalls[3].szOp, "CorAcqDeviceSetFeatureValueByName");
  EXPECT_STREQ(vCalls[3].szName, "ExposureTime");
  ASSERT_EQ(vCalls[3].ulArgCount, 2u);
  EXPECT_EQ(vCalls[3].aulArg[0], hDevice);
  // The second argument is the size passed. The data pointer is left out, and the number it points
  // to is logged as lValue, with its sign.
  EXPECT_EQ(vCalls[3].aulArg[1], sizeof(int32_t));
  EXPECT_EQ(vCalls[3].bHasValue, 1);
  EXPECT_EQ(vCalls[3].lValue, lExposure);
  EXPECT_EQ(vCalls[3].hCreated, 0u);

  EXPECT_STREQ(vCalls[4].szOp, "CorAcqDeviceGetFeatureValueByName");
  EXPECT_EQ(vCalls[4].ulStatus, CORSIM_STATUS_WRONG_SIZE);
  // A refused read has no value to log, and bInjected stays 0 because the simulator itself found
  // the error.
  EXPECT_EQ(vCalls[4].bHasValue, 0);
  EXPECT_EQ(vCalls[4].bInjected, 0);

  EXPECT_STREQ(vCalls[5].szOp, "CorAcqDeviceRelease");
  EXPECT_EQ(vCalls[5].ulStatus, kulInjected);
  EXPECT_EQ(vCalls[5].bInjected, 1);
}

TEST_F(LogTest, ArgumentsOfTheWidestCallsAreKept) {
  CORHANDLE hSystem = 0, hBuffer = 0;
  ASSERT_EQ(CorManGetServerByName("System", &hSystem), 0u);
  ASSERT_EQ(CorBufferNew(hSystem, 16, 4, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &hBuffer), 0u);
  uint8_t aucBytes[16];
  uint32_t ulCount = 0;
  ASSERT_EQ(CorBufferReadLine(hBuffer, 2, 3, 9, 3, &ulCount, aucBytes, sizeof(aucBytes)), 0u);
  // Drops the calls made so far, so the two reads that follow are entries 0 and 1.
  CorSimClearCalls();
  ASSERT_EQ(CorBufferRead(hBuffer, 5, 0, aucBytes, 7), 0u);
  ASSERT_EQ(CorBufferReadLine(hBuffer, 2, 3, 9, 3, &ulCount, aucBytes, sizeof(aucBytes)), 0u);
  const std::vector<CorSimCall> vCalls = Calls();
  ASSERT_EQ(vCalls.size(), 2u);
  const std::vector<uint32_t> vRead(vCalls[0].aulArg, vCalls[0].aulArg + vCalls[0].ulArgCount);
  EXPECT_EQ(vRead, (std::vector<uint32_t>{hBuffer, 5, 0, 7}));
  const std::vector<uint32_t> vLine(vCalls[1].aulArg, vCalls[1].aulArg + vCalls[1].ulArgCount);
  // Pointers are left out here too: the final 16 is sizeof(aucBytes), and neither the count nor
  // the byte buffer appears.
  EXPECT_EQ(vLine, (std::vector<uint32_t>{hBuffer, 2, 3, 9, 3, 16}));
  CorSimCall tCall;
  // With two entries the valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(CorSimGetCall(2, &tCall), CORSIM_STATUS_OUT_OF_RANGE);
}

/* A frame callback that reads one byte of the buffer it is given. */
uint32_t COR_CALL ReadFromCallback(void *pContext, uint32_t /*ulEventType*/, uint32_t /*ulEventCount*/) {
  uint8_t ucByte = 0;
  // The context has to point to a buffer handle that is still in place when the frame lands. The
  // status is dropped, since the test judges the read by its log entry.
  CorBufferRead(*static_cast<const CORHANDLE *>(pContext), 0, 0, &ucByte, sizeof(ucByte));
  return 0;
}

TEST_F(LogTest, CallsFromAFrameCallbackAreToldFromTheHostsCalls) {
  tCamObjects tCam;
  // The address of hBuffer is passed before OpenCamera has filled it in. That works because the
  // callback reads the handle only when a frame lands.
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, &ReadFromCallback, &tCam.hBuffer, true, &tCam));
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  uint8_t ucByte = 0;
  ASSERT_EQ(CorBufferRead(tCam.hBuffer, 0, 0, &ucByte, sizeof(ucByte)), 0u);
  const std::vector<CorSimCall> vCalls = Calls();
  // Opening the camera was logged too, so the entries of interest are counted from the end.
  ASSERT_GE(vCalls.size(), 3u);
  // The host's start, then the callback's read, then the host's own read.
  const CorSimCall &tStart = vCalls[vCalls.size() - 3];
  const CorSimCall &tCallbackRead = vCalls[vCalls.size() - 2];
  const CorSimCall &tHostRead = vCalls.back();
  EXPECT_STREQ(tStart.szOp, "CorXferStart");
  EXPECT_EQ(tStart.bOnWorker, 0);
  EXPECT_STREQ(tCallbackRead.szOp, "CorBufferRead");
  EXPECT_EQ(tCallbackRead.bOnWorker, 1);
  EXPECT_STREQ(tHostRead.szOp, "CorBufferRead");
  EXPECT_EQ(tHostRead.bOnWorker, 0);
  // Covers everything before the callback's read: with 10 entries, 0 to 7 are checked and 8 is
  // that read. Adding 2 to i avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 2 < vCalls.size(); ++i) EXPECT_EQ(vCalls[i].bOnWorker, 0) << vCalls[i].szOp;
}

TEST_F(LogTest, OperationCountsGoOnWithTheLogOffAndSurviveClearing) {
  CorSimSetCallLog(0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(CorManOpen(), 0u);
  EXPECT_EQ(CorSimCallCount(), 0u);
  EXPECT_EQ(CorSimOpCount("CorManOpen"), 5u);
  CorSimSetCallLog(1);
  ASSERT_EQ(CorManOpen(), 0u);
  EXPECT_EQ(CorSimCallCount(), 1u);
  CorSimClearCalls();
  EXPECT_EQ(CorSimCallCount(), 0u);
  // Five calls with the log off and one with it on, while the log itself held just the last.
  EXPECT_EQ(CorSimOpCount("CorManOpen"), 6u);
  EXPECT_EQ(CorSimOpCount("CorXferStart"), 0u);
  // An unknown name gives 0, the same as a known operation that was not called, so a misspelt name
  // does not show up as an error.
  EXPECT_EQ(CorSimOpCount("NoSuchOperation"), 0u);
  ASSERT_EQ(CorSimReset(), 0u);
  EXPECT_EQ(CorSimOpCount("CorManOpen"), 0u);
}

TEST_F(LogTest, OpenCountsFollowEveryKindOfObjectBackToZero) {
  tCamObjects atCams[2];
  CORHANDLE hReadOnly = 0, hFeature = 0;
  for (uint32_t i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(OpenCamera(i, nullptr, nullptr, true, &atCams[i]));
  ASSERT_EQ(CorAcqDeviceGetHandleReadOnly(atCams[0].hServer, kulDeviceIndex, &hReadOnly), 0u);
  ASSERT_EQ(CorFeatureNew(atCams[0].hServer, &hFeature), 0u);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  // A read-only handle counts as an open device: two cameras and hReadOnly make three.
  EXPECT_EQ(tCounts.ulDevices, 3u);
  EXPECT_EQ(tCounts.ulBuffers, 2u);
  EXPECT_EQ(tCounts.ulTransfers, 2u);
  EXPECT_EQ(tCounts.ulFeatures, 1u);

  // The second camera's transfer is still running when it is freed below, so freeing has to work
  // without a stop first.
  ASSERT_EQ(CorXferStart(atCams[1].hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  for (const tCamObjects &tCam : atCams) {
    ASSERT_EQ(CorXferFree(tCam.hXfer), 0u);
    ASSERT_EQ(CorBufferFree(tCam.hBuffer), 0u);
    ASSERT_EQ(CorAcqDeviceRelease(tCam.hDevice), 0u);
  }
  ASSERT_EQ(CorAcqDeviceRelease(hReadOnly), 0u);
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulDevices, 0u);
  // The feature was made from a server and not from a device, so it outlives both cameras.
  EXPECT_EQ(tCounts.ulFeatures, 1u);
  ASSERT_EQ(CorFeatureFree(hFeature), 0u);
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulDevices + tCounts.ulBuffers + tCounts.ulTransfers + tCounts.ulFeatures, 0u);
  EXPECT_EQ(CorSimGetOpenCounts(nullptr), CORSIM_STATUS_INVALID_ARGUMENT);
}

TEST_F(LogTest, ResetClosesWhatATestLeftOpen) {
  tCamObjects tCam;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, true, &tCam));
  ASSERT_EQ(CorXferStart(tCam.hXfer, COR_XFER_COUNT_CONTINUOUS), 0u);
  ASSERT_EQ(CorSimReset(), 0u);
  CorSimOpenCounts tCounts;
  ASSERT_EQ(CorSimGetOpenCounts(&tCounts), 0u);
  EXPECT_EQ(tCounts.ulDevices + tCounts.ulBuffers + tCounts.ulTransfers + tCounts.ulFeatures, 0u);
  // A handle from before the reset is refused, even though its transfer was running.
  EXPECT_EQ(CorXferStop(tCam.hXfer), CORSIM_STATUS_INVALID_HANDLE);
  uint32_t ulServers = 0;
  ASSERT_EQ(CorManGetServerCount(&ulServers), 0u);
  // The reset removed the cameras too, which leaves the system server alone.
  EXPECT_EQ(ulServers, 1u);
  // Only the two calls since the reset are in the log.
  EXPECT_EQ(CorSimCallCount(), 2u);
}

}  // namespace
}  // namespace simtest
