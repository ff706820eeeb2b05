// Readable views of the simulator's call log for the acquisition tests.
#include "acq_calls.h"

#include <string.h>

namespace {

// Turns the simulator's call log into values a test can compare, and checks host images byte by
// byte. The trace functions share one path: a log index marks the start, the calls from there on
// are copied out, then filtered by operation name and, for text traces, rendered one line per
// call. The image checks do not use the log; they compare the host's whole pixel buffer with the
// simulator's pattern or the fill byte.
constexpr char kszSetFeature[] = "CorAcqDeviceSetFeatureValueByName";
constexpr char kszBufferRead[] = "CorBufferRead";
constexpr char kszBufferReadLine[] = "CorBufferReadLine";
constexpr char kszXferStart[] = "CorXferStart";
constexpr char kszXferWait[] = "CorXferWait";
constexpr uint32_t kulSecondArg = 1;  // count of CorXferStart, milliseconds of CorXferWait

// The count is read once, so calls logged during the copy are left out. An index at or past the
// end gives an empty list, and entries the simulator does not return are skipped.
std::vector<CorSimCall> CallsSince(uint32_t ulFrom) {
  std::vector<CorSimCall> atCalls;
  const uint32_t ulCount = CorSimCallCount();
  for (uint32_t i = ulFrom; i < ulCount; ++i) {
    CorSimCall tCall{};
    if (CorSimGetCall(i, &tCall) == 0) atCalls.push_back(tCall);
  }
  return atCalls;
}

std::string Line(const CorSimCall &tCall) {
  std::string szLine;
  if (strcmp(tCall.szOp, kszSetFeature) == 0) {
    szLine = std::string(tCall.szName) + "=" + std::to_string(tCall.lValue);
  } else if (strcmp(tCall.szOp, kszXferStart) == 0 || strcmp(tCall.szOp, kszXferWait) == 0) {
    // The log keeps arguments unsigned; the cast shows 0xFFFFFFFF as -1.
    szLine = std::string(tCall.szOp) + "(" + std::to_string(static_cast<int32_t>(tCall.aulArg[kulSecondArg])) + ")";
  } else {
    szLine = tCall.szOp;
  }
  // A failed call keeps its text and gains a suffix, so an expected trace must spell out failures
  // too, as in "CorXferWait(30) !".
  if (tCall.ulStatus != 0) szLine += " !";
  return szLine;
}

bool IsBufferRead(const CorSimCall &tCall) {
  return strcmp(tCall.szOp, kszBufferRead) == 0 || strcmp(tCall.szOp, kszBufferReadLine) == 0;
}

}  // namespace

std::vector<std::string> CallTrace(uint32_t ulFrom, bool bWithReads) {
  std::vector<std::string> aszLines;
  for (const CorSimCall &tCall : CallsSince(ulFrom)) {
    if (!bWithReads && IsBufferRead(tCall)) continue;
    aszLines.push_back(Line(tCall));
  }
  return aszLines;
}

std::vector<std::string> FeatureWrites(uint32_t ulFrom) {
  std::vector<std::string> aszLines;
  for (const CorSimCall &tCall : CallsSince(ulFrom)) {
    if (strcmp(tCall.szOp, kszSetFeature) == 0) aszLines.push_back(Line(tCall));
  }
  return aszLines;
}

std::vector<CorSimCall> CallsOf(uint32_t ulFrom, const char *szOp) {
  std::vector<CorSimCall> atCalls;
  for (const CorSimCall &tCall : CallsSince(ulFrom)) {
    if (strcmp(tCall.szOp, szOp) == 0) atCalls.push_back(tCall);
  }
  return atCalls;
}

::testing::AssertionResult ImageHoldsFrame(const HostObject &tHost, uint32_t iCam, uint32_t ulFrame,
                                           int32_t iRowsCopied) {
  const tImageDesc &tImage = tHost.tImage;
  // Starting from the fill byte makes row padding and rows outside the copied range count as
  // errors if written.
  std::vector<uint8_t> abExpected(tHost.abPixels.size(), kUntouchedByte);
  std::vector<uint8_t> abRow(static_cast<size_t>(tImage.iRowLen));
  for (int32_t r = 0; r < iRowsCopied; ++r) {
    CorSimPatternRow(iCam, ulFrame, static_cast<uint32_t>(r), abRow.data(), static_cast<uint32_t>(abRow.size()));
    // With first row 1, pitch 32 and row length 20, frame row 0 covers bytes 32 to 51, and 52 to
    // 63 must stay untouched.
    const size_t ulStart = static_cast<size_t>(tImage.iFirstRow + r) * static_cast<size_t>(tImage.iPitch);
    memcpy(&abExpected[ulStart], abRow.data(), abRow.size());
  }
  for (size_t i = 0; i < abExpected.size(); ++i) {
    if (tHost.abPixels[i] != abExpected[i]) {
      return ::testing::AssertionFailure() << "image byte " << i << " (row " << i / tImage.iPitch << ", column "
                                           << i % tImage.iPitch << ") is " << int(tHost.abPixels[i])
                                           << ", expected " << int(abExpected[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ImageUntouched(const HostObject &tHost) {
  for (size_t i = 0; i < tHost.abPixels.size(); ++i) {
    if (tHost.abPixels[i] != kUntouchedByte) {
      return ::testing::AssertionFailure() << "image byte " << i << " was written";
    }
  }
  return ::testing::AssertionSuccess();
}
