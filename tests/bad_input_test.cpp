// Bad input from the host: null pointers where every export takes one, host
// camera numbers over the whole 16-bit range, camera order tables of random
// bytes, image descriptors whose rows, row length, pitch or first row are
// negative, zero or larger than the frame, and host records whose pointers
// and bytes lead nowhere where the library has no business looking.  Each
// gets its defined answer; built with AddressSanitizer, the tests also prove
// that nothing is read or written outside the host's image and the
// simulator's buffer.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acq_fixture.h"
#include "acquire.h"
#include "atomic_field.h"
#include "genie.h"
#include "poison.h"

namespace {

constexpr uint32_t kulFrameWidth = 16;
constexpr uint32_t kulFrameHeight = 8;
constexpr uint32_t kulFrameBytes = kulFrameWidth * kulFrameHeight;
constexpr double kdTimeout = 0.05;   // seconds; no wait here is meant to run out
constexpr int32_t kiUnwritten = -7;  // what a host word holds until the library writes it
constexpr uint32_t kulRandomTables = 3000;
constexpr uint32_t kulSpoiledTables = 600;
constexpr uint32_t kulRandomSeed = 0xF0CACC1Au;
constexpr uint32_t kulSpoilOneIn = 30;  // how rarely a table built from the record gets a wrong field

class BadInputTest : public AcqFixture {
 protected:
  // n cameras of the small frame size; host camera k uses slot k.
  void SetUpSmallCameras(uint32_t n) {
    std::vector<SimCamera> atCameras(n);
    for (SimCamera &tCam : atCameras) {
      tCam.ulWidth = kulFrameWidth;
      tCam.ulHeight = kulFrameHeight;
    }
    UseCameras(atCameras);
    ASSERT_EQ(SetUpGenie(), 0);
    CorSimClearCalls();
  }

  HostObject *SmallObject(int16_t nHostCam) {
    HostObject *ptHost = NewObject(nHostCam, kdTimeout);
    ptHost->SetImage(static_cast<int32_t>(kulFrameWidth), static_cast<int32_t>(kulFrameHeight),
                     static_cast<int32_t>(kulFrameWidth));
    return ptHost;
  }

  void ExpectNoHoldLeft() {
    EXPECT_EQ(m_tGenie.lRWState, 0);
    for (int32_t s = 0; s < GENIE_MAX_CAMS; ++s) {
      EXPECT_EQ(SlotLockWord(s), 0) << "slot " << s;
      EXPECT_EQ(DoneLockWord(s), 0) << "slot " << s;
    }
  }
};

// ---------------------------------------------------------------------------
// Null pointers: each pointer argument of each export, and each pointer in
// the host's records that the library follows, null in turn.  The refusals
// of a null record, object and settings are the acquisition exports' own
// tests; these are the rest.

struct NullCase {
  const char *szName;
  // Makes the call; returns its result and fills the status word (or the
  // error word) where the call has one.
  int32_t (*pfnCall)(BadInputTest *ptTest, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus);
  int32_t iResult;
  int32_t iStatus;      // kiUnwritten where the export has no status word or it is null
  bool bLandsFrame;     // a frame was started and is landed after the call
  size_t ulCallbacks;   // host callbacks in all
  bool bImageWritten;   // the frame was copied into the object's image
};

void PrintTo(const NullCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class NullPointerTest : public BadInputTest, public testing::WithParamInterface<NullCase> {};

TEST_P(NullPointerTest, GetsItsAnswerAndLeavesNothingHeld) {
  const NullCase &tCase = GetParam();
  SetUpSmallCameras(1);
  HostObject *ptHost = SmallObject(0);
  int32_t iStatus = kiUnwritten;
  int32_t iResult = 0;
  const std::string sOut = CaptureStdout([&] { iResult = tCase.pfnCall(this, &m_tGenie, ptHost, &iStatus); });
  EXPECT_EQ(iResult, tCase.iResult) << sOut;
  EXPECT_EQ(iStatus, tCase.iStatus);
  if (tCase.bLandsFrame) {
    ASSERT_EQ(CorSimLandFrame(0), 0u);
    EXPECT_TRUE(DoneEventSet(0));
  }
  EXPECT_EQ(DoneRecorder::Count(), tCase.ulCallbacks);
  if (tCase.bImageWritten) {
    EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, CorSimFramesLanded(0) - 1, static_cast<int32_t>(kulFrameHeight)));
  } else {
    EXPECT_TRUE(ImageUntouched(*ptHost));
  }
  EXPECT_EQ(Pending(0), 0);
  EXPECT_EQ(m_tGenie.lError, 0) << "nothing skipped counts as a failed copy";
  ExpectNoHoldLeft();
}

INSTANTIATE_TEST_SUITE_P(
    EveryPointer, NullPointerTest,
    testing::Values(
        NullCase{"SetupWidthOutput",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *, int32_t *) {
                   ztGenieTearDown(ptGenie);
                   int32_t iHeight = kiUnwritten;
                   const int32_t iResult = ztGenieSetup(0, nullptr, &iHeight, ptGenie);
                   EXPECT_EQ(iHeight, static_cast<int32_t>(kulFrameHeight));
                   return iResult;
                 },
                 0, kiUnwritten, false, 0, false},
        NullCase{"SetupHeightOutput",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *, int32_t *) {
                   ztGenieTearDown(ptGenie);
                   int32_t iWidth = kiUnwritten;
                   const int32_t iResult = ztGenieSetup(0, &iWidth, nullptr, ptGenie);
                   EXPECT_EQ(iWidth, static_cast<int32_t>(kulFrameWidth));
                   return iResult;
                 },
                 0, kiUnwritten, false, 0, false},
        NullCase{"SetupRecord",
                 [](BadInputTest *, tGenie *, HostObject *, int32_t *) {
                   int32_t iWidth = kiUnwritten;
                   return ztGenieSetup(0, &iWidth, &iWidth, nullptr);
                 },
                 GENIE_STATUS_NOT_SET_UP, kiUnwritten, false, 0, false},
        NullCase{"TeardownRecord", [](BadInputTest *, tGenie *, HostObject *, int32_t *) { return ztGenieTearDown(nullptr); },
                 0, kiUnwritten, false, 0, false},
        NullCase{"OrderRecord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *, int32_t *) {
                   tCamInfo atOrder[GENIE_MAX_CAMS] = {};
                   const int32_t iResult = _ztGenieOrder(nullptr, atOrder);
                   EXPECT_EQ(ptGenie->atCamDev[0].bOpen, 1);
                   return iResult;
                 },
                 0, kiUnwritten, false, 0, false},
        NullCase{"OrderTable",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *, int32_t *) {
                   const int32_t iResult = _ztGenieOrder(ptGenie, nullptr);
                   EXPECT_EQ(ptGenie->atCamDev[0].bOpen, 1);
                   EXPECT_EQ(ptGenie->aiCamMap[0], 0);
                   return iResult;
                 },
                 0, kiUnwritten, false, 0, false},
        NullCase{"AcquireStatusWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *) {
                   return ztGenieAcquire(&ptHost->tObj, 0, 1, nullptr, ptGenie);
                 },
                 0, kiUnwritten, true, 1, true},
        NullCase{"AcquireImageDescriptor",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   ptHost->tObj.ptImage = nullptr;
                   return ztGenieAcquire(&ptHost->tObj, 0, 1, piStatus, ptGenie);
                 },
                 0, GENIE_STATUS_OK, true, 1, false},
        NullCase{"AcquireImageMemory",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   ptHost->tImage.pPixels = nullptr;
                   return ztGenieAcquire(&ptHost->tObj, 0, 1, piStatus, ptGenie);
                 },
                 0, GENIE_STATUS_OK, true, 1, false},
        NullCase{"AcquireLiveRecordsWhenNothingIsLive",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   ptHost->tSettings.ptLiveView = nullptr;
                   return ztGenieAcquire(&ptHost->tObj, 0, 1, piStatus, ptGenie);
                 },
                 0, GENIE_STATUS_OK, true, 1, true},
        NullCase{"AcquireCompletionFunction",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   // Not called; the completion still clears the frame and its hold.
                   ptGenie->pfnAcqDone = nullptr;
                   const int32_t iResult = ztGenieAcquire(&ptHost->tObj, 0, 1, piStatus, ptGenie);
                   EXPECT_EQ(CorSimLandFrame(0), 0u);
                   EXPECT_EQ(tGenieAcq[0].Words().bPending, 0);
                   ptGenie->pfnAcqDone = &DoneRecorder::OnDone;
                   return iResult;
                 },
                 0, GENIE_STATUS_OK, false, 0, true},
        NullCase{"WaitStatusWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *) {
                   return ztGenieWaitAcquire(&ptHost->tObj, 0, 0, nullptr, ptGenie);
                 },
                 0, kiUnwritten, false, 0, false},
        NullCase{"StatusStateWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piError) {
                   return ztGenieAcquireStatus(&ptHost->tObj, nullptr, piError, ptGenie);
                 },
                 0, GENIE_STATUS_OK, false, 0, false},
        NullCase{"StatusErrorWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piState) {
                   return ztGenieAcquireStatus(&ptHost->tObj, piState, nullptr, ptGenie);
                 },
                 0, GENIE_STATE_IDLE, false, 0, false},
        NullCase{"LiveStatusWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *) {
                   const int32_t iResult = ztGenieLiveAcquire(&ptHost->tObj, 1, 1, nullptr, ptGenie);
                   EXPECT_EQ(CorSimLandFrame(0), 0u);
                   EXPECT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 0, 0, nullptr, ptGenie), 0);
                   return iResult;
                 },
                 0, kiUnwritten, false, 1, true},
        NullCase{"LiveViewOfTheLiveObject",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   // No rate cap, no live parameter and no live-frame flag:
                   // each is skipped, the live acquisition runs all the same.
                   ptHost->tSettings.ptLiveView = nullptr;
                   const int32_t iResult = ztGenieLiveAcquire(&ptHost->tObj, 1, 1, piStatus, ptGenie);
                   EXPECT_EQ(CorSimLandFrame(0), 0u);
                   EXPECT_EQ(CorSimLandFrame(0), 0u);
                   EXPECT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 0, 0, piStatus, ptGenie), 0);
                   return iResult;
                 },
                 0, GENIE_STATUS_OK, false, 1, true},
        NullCase{"LiveStateOfTheLiveObject",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *piStatus) {
                   ptHost->tView.ptLiveState = nullptr;
                   const int32_t iResult = ztGenieLiveAcquire(&ptHost->tObj, 1, 1, piStatus, ptGenie);
                   EXPECT_EQ(CorSimLandFrame(0), 0u);
                   EXPECT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 0, 0, piStatus, ptGenie), 0);
                   return iResult;
                 },
                 0, GENIE_STATUS_OK, false, 1, true},
        NullCase{"TriggerStatusWord",
                 [](BadInputTest *, tGenie *ptGenie, HostObject *ptHost, int32_t *) {
                   return ztGenieTriggerAsyncAcquire(&ptHost->tObj, ptGenie, nullptr);
                 },
                 0, kiUnwritten, false, 0, false}),
    [](const testing::TestParamInfo<NullCase> &tInfo) { return std::string(tInfo.param.szName); });

// ---------------------------------------------------------------------------
// Host camera numbers: all 65536 of them, for every acquisition export.
// Camera 0 is open, camera 1 was found but its device could not be opened,
// the other map elements are -1: only number 0 names an open slot.

TEST_F(BadInputTest, EveryHostCameraNumberButAnOpenOneIsRefusedWithoutACall) {
  UseCameras({SimCamera{"", kulFrameWidth, kulFrameHeight}, SimCamera{"", kulFrameWidth, kulFrameHeight, true}});
  ASSERT_EQ(SetUpGenie(), 0);
  CorSimClearCalls();
  HostObject *ptHost = SmallObject(0);
  uint32_t ulRefused = 0;
  for (int32_t iCam = INT16_MIN; iCam <= INT16_MAX; ++iCam) {
    ptHost->tSettings.nHostCam = static_cast<int16_t>(iCam);
    if (iCam == 0) continue;
    int32_t iStatus = kiUnwritten;
    int32_t iState = kiUnwritten;
    bool bAll = ztGenieAcquire(&ptHost->tObj, 1, 1, &iStatus, &m_tGenie) == -1 && iStatus == GENIE_STATUS_NO_SLOT;
    bAll = bAll && ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie) == -1 && iStatus == GENIE_STATUS_NO_SLOT;
    bAll = bAll && ztGenieAcquireStatus(&ptHost->tObj, &iState, &iStatus, &m_tGenie) == -1 &&
           iStatus == GENIE_STATUS_NO_SLOT_TRIGGER && iState == kiUnwritten;
    bAll = bAll && ztGenieLiveAcquire(&ptHost->tObj, 1, 1, &iStatus, &m_tGenie) == -1 && iStatus == GENIE_STATUS_NO_SLOT;
    bAll = bAll && ztGenieLiveAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie) == -1 && iStatus == GENIE_STATUS_NO_SLOT;
    bAll = bAll && ztGenieTriggerAsyncAcquire(&ptHost->tObj, &m_tGenie, &iStatus) == 0 &&
           iStatus == GENIE_STATUS_NO_SLOT_TRIGGER;
    EXPECT_TRUE(bAll) << "host camera number " << iCam;
    if (!bAll) break;
    ++ulRefused;
  }
  EXPECT_EQ(ulRefused, 65535u);
  EXPECT_EQ(CorSimCallCount(), 0u) << "a refused number reaches no camera";
  EXPECT_EQ(DoneRecorder::Count(), 0u);
  // Number 0 still works after all that.
  ptHost->tSettings.nHostCam = 0;
  int32_t iStatus = kiUnwritten;
  EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(DoneRecorder::Count(), 1u);
  ExpectNoHoldLeft();
}

// ---------------------------------------------------------------------------
// Camera order tables: random bytes, and tables built from the record with
// random spoils.  A model of the order's checks says whether each table is
// taken; a taken table opens exactly the wanted slots and becomes the map,
// a refused one changes nothing.  Either way every open slot has exactly
// one device, buffer and transfer in the camera library.

// True when the order export must take the table: every wanted entry names
// a recorded camera by its exact text, with a slot of its own in 0..7.
bool TableTaken(const tGenie &tRecord, const tCamInfo *atOrder) {
  bool abUsed[GENIE_MAX_CAMS] = {};
  for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
    if (atOrder[j].bUse == 0) continue;
    const char *szRecorded = tRecord.atCamInfo[j].szMAC;
    if (szRecorded[0] == '\0') return false;
    if (memcmp(atOrder[j].szMAC, szRecorded, strlen(szRecorded) + 1) != 0) return false;
    const int32_t s = atOrder[j].iSlot;
    if (s < 0 || s >= GENIE_MAX_CAMS || abUsed[s]) return false;
    abUsed[s] = true;
  }
  return true;
}

TEST_F(BadInputTest, OrderTablesOfRandomBytesAreTakenOrRefusedWhole) {
  constexpr uint32_t kulCameras = 5;
  SetUpSmallCameras(kulCameras);
  std::mt19937 tRng(kulRandomSeed);
  uint32_t ulTaken = 0;
  for (uint32_t ulTable = 0; ulTable < kulRandomTables + kulSpoiledTables; ++ulTable) {
    tCamInfo atOrder[GENIE_MAX_CAMS];
    uint8_t *pbTable = reinterpret_cast<uint8_t *>(atOrder);
    for (size_t b = 0; b < sizeof(atOrder); ++b) pbTable[b] = static_cast<uint8_t>(tRng());
    if (ulTable >= kulRandomTables) {
      // Built from the record, so that many are valid: the recorded texts,
      // wanted flags of any value but mostly only where there is a camera,
      // the slots a permutation, each of them spoiled now and then.
      int32_t aiPerm[GENIE_MAX_CAMS];
      for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) aiPerm[k] = k;
      std::shuffle(aiPerm, aiPerm + GENIE_MAX_CAMS, tRng);
      for (int32_t j = 0; j < GENIE_MAX_CAMS; ++j) {
        if (tRng() % kulSpoilOneIn != 0) memcpy(atOrder[j].szMAC, m_tGenie.atCamInfo[j].szMAC, sizeof(atOrder[j].szMAC));
        const bool bCamera = j < static_cast<int32_t>(kulCameras);
        if (tRng() % (bCamera ? 3u : kulSpoilOneIn) != 0) atOrder[j].bUse = 0;
        if (tRng() % kulSpoilOneIn != 0) atOrder[j].iSlot = aiPerm[j];
      }
    }
    const std::vector<int32_t> aiMapBefore(m_tGenie.aiCamMap, m_tGenie.aiCamMap + GENIE_MAX_CAMS);
    std::vector<int32_t> abOpenBefore;
    for (const tCamDev &tDev : m_tGenie.atCamDev) abOpenBefore.push_back(tDev.bOpen);
    const bool bTaken = TableTaken(m_tGenie, atOrder);
    int32_t iResult = -7;
    const std::string sOut = CaptureStdout([&] { iResult = _ztGenieOrder(&m_tGenie, atOrder); });
    ASSERT_EQ(iResult, 0);
    ASSERT_EQ(sOut, "") << "table " << ulTable;
    uint32_t ulOpen = 0;
    for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) {
      const int32_t bWantOpen = bTaken ? (atOrder[k].bUse != 0 ? 1 : 0) : abOpenBefore[k];
      ASSERT_EQ(m_tGenie.atCamDev[k].bOpen, bWantOpen) << "table " << ulTable << ", slot " << k;
      ASSERT_EQ(m_tGenie.aiCamMap[k], bTaken ? atOrder[k].iSlot : aiMapBefore[k]) << "table " << ulTable;
      ulOpen += static_cast<uint32_t>(m_tGenie.atCamDev[k].bOpen);
    }
    CorSimOpenCounts tOpen{};
    ASSERT_EQ(CorSimGetOpenCounts(&tOpen), 0u);
    ASSERT_EQ(tOpen.ulDevices, ulOpen);
    ASSERT_EQ(tOpen.ulBuffers, ulOpen);
    ASSERT_EQ(tOpen.ulTransfers, ulOpen);
    ulTaken += bTaken ? 1 : 0;
  }
  EXPECT_GT(ulTaken, kulSpoiledTables / 10) << "the tables must exercise taking as well as refusing";
  printf("order tables: %u of random bytes, %u built from the record, %u of them taken\n", kulRandomTables,
         kulSpoiledTables, ulTaken);
  ExpectNoHoldLeft();
}

// ---------------------------------------------------------------------------
// Image descriptors.  The host's image memory is allocated to the bytes the
// descriptor spans with guard bytes before and after it: a copy that
// strays a little changes a guard, which the comparison of every byte with
// what the copy must leave there shows (under wine as well), and one that
// strays further leaves the allocation, which AddressSanitizer reports.
// Descriptors whose rows would start before pPixels, or end beyond what a
// 32-bit process can address, read nothing at all.

constexpr int32_t kiW = static_cast<int32_t>(kulFrameWidth);
constexpr int32_t kiH = static_cast<int32_t>(kulFrameHeight);
constexpr int32_t kiWide = kiW + 4;  // a pitch with room beside each row
constexpr size_t kulDescGuardBytes = 4096;
// The memory of a test descriptor spans pPixels and its rows; a descriptor
// that would span more reads nothing, and gets one byte of memory at
// pPixels between its guards.
constexpr int64_t kllLargestTestSpan = int64_t{1} << 20;
// First rows whose offset 32-bit arithmetic wraps: to 4 GiB (pPixels
// itself), to two bytes short of it (two bytes before pPixels), and to
// -4 GiB.
constexpr int32_t kiRowAtFourGiB = 0x10000000;  // times a pitch of 16

struct DescCase {
  const char *szName;
  int32_t iRowLen;
  int32_t iRows;
  int32_t iPitch;
  int32_t iFirstRow;
  bool bFails;  // the copy fails (lError -1)
  bool bReadsNothing = false;  // refused before the first read: no byte written
};

void PrintTo(const DescCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class DescriptorTest : public BadInputTest, public testing::WithParamInterface<DescCase> {};

// The bytes of the frame that the copy must leave at each offset of the
// host memory, given the frame's own bytes row by row.
std::vector<int32_t> ExpectedCopy(const DescCase &tDesc, int64_t llBase, size_t ulSpan, const uint8_t *pbFrame) {
  std::vector<int32_t> aiWant(ulSpan, -1);  // -1: untouched
  if (tDesc.iRows <= 0 || tDesc.iRowLen <= 0 || tDesc.bReadsNothing) return aiWant;
  const int64_t llStart = static_cast<int64_t>(tDesc.iFirstRow) * tDesc.iPitch - llBase;
  if (tDesc.iPitch == tDesc.iRowLen) {
    const int64_t llBytes = static_cast<int64_t>(tDesc.iRows) * tDesc.iRowLen;
    if (llBytes > static_cast<int64_t>(kulFrameBytes)) return aiWant;
    for (int64_t b = 0; b < llBytes; ++b) aiWant[static_cast<size_t>(llStart + b)] = pbFrame[b];
    return aiWant;
  }
  if (tDesc.iRowLen > static_cast<int32_t>(kulFrameWidth)) return aiWant;
  for (int32_t r = 0; r < tDesc.iRows && r < static_cast<int32_t>(kulFrameHeight); ++r) {
    for (int32_t c = 0; c < tDesc.iRowLen; ++c) {
      aiWant[static_cast<size_t>(llStart + static_cast<int64_t>(r) * tDesc.iPitch + c)] =
          pbFrame[static_cast<size_t>(r) * kulFrameWidth + static_cast<size_t>(c)];
    }
  }
  return aiWant;
}

TEST_P(DescriptorTest, CopiesWhatTheDescriptorSaysAndNotAByteMore) {
  const DescCase &tDesc = GetParam();
  SetUpSmallCameras(1);
  HostObject *ptHost = SmallObject(0);
  // The span of the descriptor: the first byte of its lowest row to the
  // last byte of its highest, over the rows it names (at least one byte, so
  // that there is memory to point at).
  int64_t llLow = 0;
  int64_t llHigh = 1;
  // Rows the frame cannot fill are left out beyond the first of them, so a
  // copy that strays into those shows as a write past the memory.
  if (tDesc.iRows > 0 && tDesc.iRowLen > 0) {
    const int64_t llFirst = static_cast<int64_t>(tDesc.iFirstRow) * tDesc.iPitch;
    const bool bBackToBack = tDesc.iPitch == tDesc.iRowLen;
    const int32_t iCountedRows = bBackToBack ? 1 : (tDesc.iRows < kiH + 1 ? tDesc.iRows : kiH + 1);
    const int64_t llAllBytes = static_cast<int64_t>(tDesc.iRows) * tDesc.iRowLen;
    const int64_t llRowBytes = !bBackToBack ? tDesc.iRowLen
                               : llAllBytes <= static_cast<int64_t>(kulFrameBytes) ? llAllBytes
                                                                                   : kulFrameBytes + 1;
    const int64_t llLast = llFirst + static_cast<int64_t>(iCountedRows - 1) * tDesc.iPitch;
    llLow = llFirst < llLast ? llFirst : llLast;
    llHigh = (llFirst > llLast ? llFirst : llLast) + llRowBytes;
  }
  // The memory holds pPixels itself, as a host's does.
  llLow = std::min<int64_t>(llLow, 0);
  llHigh = std::max<int64_t>(llHigh, 1);
  if (tDesc.bReadsNothing && llHigh - llLow > kllLargestTestSpan) {
    llLow = 0;
    llHigh = 1;
  }
  ASSERT_LE(llHigh - llLow, kllLargestTestSpan) << "a descriptor that copies spans at most a mebibyte";
  const size_t ulSpan = static_cast<size_t>(llHigh - llLow);
  const size_t ulMemory = kulDescGuardBytes + ulSpan + kulDescGuardBytes;
  std::unique_ptr<uint8_t[]> pbMemory(new uint8_t[ulMemory]);
  memset(pbMemory.get(), kUntouchedByte, ulMemory);
  ptHost->tImage.pPixels = pbMemory.get() + kulDescGuardBytes - llLow;
  ptHost->tImage.iRowLen = tDesc.iRowLen;
  ptHost->tImage.iRows = tDesc.iRows;
  ptHost->tImage.iPitch = tDesc.iPitch;
  ptHost->tImage.iFirstRow = tDesc.iFirstRow;

  int32_t iStatus = kiUnwritten;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(DoneRecorder::Count(), 1u) << "the host hears of the frame whatever its descriptor";
  EXPECT_EQ(m_tGenie.lError, tDesc.bFails ? GENIE_LERROR_FAILED : 0);

  std::vector<uint8_t> abFrame(kulFrameBytes);
  for (uint32_t r = 0; r < kulFrameHeight; ++r) CorSimPatternRow(0, 0, r, &abFrame[r * kulFrameWidth], kulFrameWidth);
  const std::vector<int32_t> aiWant = ExpectedCopy(tDesc, llLow, ulSpan, abFrame.data());
  for (size_t b = 0; b < ulMemory; ++b) {
    const bool bInSpan = b >= kulDescGuardBytes && b < kulDescGuardBytes + ulSpan;
    const int32_t iCopied = bInSpan ? aiWant[b - kulDescGuardBytes] : -1;
    const int32_t iWant = iCopied < 0 ? kUntouchedByte : iCopied;
    ASSERT_EQ(pbMemory[b], iWant) << "byte " << static_cast<int64_t>(b) - static_cast<int64_t>(kulDescGuardBytes) + llLow
                                  << " from pPixels";
  }
  // The frame's copy is done; the object must not point at memory that goes.
  ptHost->tImage.pPixels = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    EachShape, DescriptorTest,
    testing::Values(DescCase{"WholeFrameBackToBack", kiW, kiH, kiW, 0, false},
                    DescCase{"PartOfTheFrameBackToBack", kiW / 2, kiH / 2, kiW / 2, 0, false},
                    DescCase{"RowsLongerThanTheFrameButFewerBytesBackToBack", 2 * kiW, kiH / 2, 2 * kiW, 0, false},
                    DescCase{"MoreBytesThanTheFrameBackToBack", kiW, kiH + 1, kiW, 0, true},
                    DescCase{"MoreBytesThan32BitsBackToBack", 1 << 16, 1 << 16, 1 << 16, 0, true},
                    DescCase{"StridedRows", kiW, kiH, kiWide, 0, false},
                    DescCase{"ZeroRows", kiW, 0, kiWide, 0, false},
                    DescCase{"NegativeRows", kiW, -3, kiWide, 0, false},
                    DescCase{"ZeroRowLength", 0, kiH, kiWide, 0, false},
                    DescCase{"NegativeRowLength", -kiW, kiH, kiWide, 0, true},
                    DescCase{"NegativeRowLengthEqualToThePitch", -kiW, kiH, -kiW, 0, true},
                    DescCase{"RowLongerThanTheFrame", kiW + 1, kiH, kiWide + 1, 0, true},
                    DescCase{"MoreRowsThanTheFrame", kiW, kiH + 3, kiWide, 0, true},
                    // Its last row would end beyond any 32-bit address.
                    DescCase{"AlmostEndlessRows", kiW, INT32_MAX, kiWide, 0, true, true},
                    DescCase{"AlmostEndlessRowsBackToBack", kiW, INT32_MAX, kiW, 0, true, true},
                    DescCase{"ZeroPitchPutsEveryRowOnTheFirst", kiW, kiH, 0, 0, false},
                    DescCase{"ZeroPitchWithNegativeFirstRow", kiW, kiH, 0, -5, false},
                    // Bottom-up images: the frame's last row at pPixels, or
                    // one row above it.
                    DescCase{"NegativePitchTurnsTheImageOver", kiW, kiH, -kiWide, -(kiH - 1), false},
                    DescCase{"NegativePitchTurnsTheImageOverOneRowDown", kiW, kiH, -kiWide, -kiH, false},
                    DescCase{"NegativePitchWithTheLastRowBeforeTheImage", kiW, kiH, -kiWide, -(kiH - 2), true, true},
                    DescCase{"NegativePitchWithPositiveFirstRow", kiW, kiH / 2, -kiWide, 2, true, true},
                    DescCase{"NegativeFirstRow", kiW, kiH, kiWide, -2, true, true},
                    DescCase{"NegativeFirstRowBackToBack", kiW, kiH, kiW, -10, true, true},
                    DescCase{"FirstRowOffsetOfFourGiB", kiW, kiH / 2, kiW, kiRowAtFourGiB, true, true},
                    DescCase{"FirstRowOffsetTwoBytesShortOfFourGiB", 2, 1, 2, INT32_MAX, true, true},
                    DescCase{"FirstRowOffsetOfMinusFourGiB", 2, 1, 2, INT32_MIN, true, true},
                    DescCase{"FirstRowFarBelowTheFrame", kiW, kiH, kiWide, 1000, false},
                    DescCase{"FirstRowFarBelowBackToBack", kiW, kiH, kiW, 1000, false}),
    [](const testing::TestParamInfo<DescCase> &tInfo) { return std::string(tInfo.param.szName); });

// ---------------------------------------------------------------------------
// Host records whose pointers lead nowhere and whose own bytes are not the
// library's.  The library reads only the fields it uses, and follows the
// image and live pointers only where it copies a frame or runs the live
// acquisition; every other byte of the host's records is poisoned here, and
// the image and live pointers of the objects that only wait, ask or trigger
// point into poisoned memory.

struct PoisonedRecords {
  tAcqObject tObj;
  tCamSettings tSettings;
  tImageDesc tImage;
  tLiveView tView;
  tLiveState tState;
};

class HostRecordTest : public BadInputTest {
 protected:
  void TearDown() override {
    BadInputTest::TearDown();
    for (auto &ptRecords : m_atRecords) {
      UnpoisonAll(&ptRecords->tObj);
      UnpoisonAll(&ptRecords->tSettings);
      UnpoisonAll(&ptRecords->tImage);
      UnpoisonAll(&ptRecords->tView);
      UnpoisonAll(&ptRecords->tState);
    }
    UnpoisonAll(&m_abNowhere);
  }

  // Records for host camera 0 with every byte the library does not use
  // poisoned.  bImage: the object copies frames into ptPixels; otherwise its
  // image descriptor and live view lead into poisoned memory.
  tAcqObject *PoisonedObject(bool bImage, uint8_t *pbPixels, int32_t bTrigger) {
    m_atRecords.push_back(std::make_unique<PoisonedRecords>());
    PoisonedRecords *ptR = m_atRecords.back().get();
    ptR->tObj.lObjMagic = GENIE_ACQ_OBJ_MAGIC;
    ptR->tObj.ptSettings = &ptR->tSettings;
    ptR->tSettings.nHostCam = 0;
    ptR->tSettings.dTimeout = kdTimeout;
    ptR->tSettings.bTrigger = bTrigger;
    ptR->tSettings.dExposure = 16.384;
    ptR->tSettings.dGain = 1.0;
    ptR->tSettings.dBlack = 0.0;
    ptR->tImage.pPixels = pbPixels;
    ptR->tImage.iRowLen = kiW;
    ptR->tImage.iRows = kiH;
    ptR->tImage.iPitch = kiW;
    ptR->tImage.iFirstRow = 0;
    ptR->tView.ptLiveState = &ptR->tState;
    ptR->tView.iLiveMaxRate = 60;
    if (bImage) {
      ptR->tObj.ptImage = &ptR->tImage;
      ptR->tSettings.ptLiveView = &ptR->tView;
    } else {
      ptR->tObj.ptImage = reinterpret_cast<tImageDesc *>(m_abNowhere);
      ptR->tSettings.ptLiveView = reinterpret_cast<tLiveView *>(m_abNowhere);
    }
    PoisonBytes(&ptR->tObj, offsetof(tAcqObject, abHost04), offsetof(tAcqObject, abHost04) + sizeof(ptR->tObj.abHost04));
    PoisonBytes(&ptR->tSettings, 0, offsetof(tCamSettings, nHostCam));
    PoisonBytes(&ptR->tSettings, offsetof(tCamSettings, abHost010), offsetof(tCamSettings, dTimeout));
    PoisonBytes(&ptR->tSettings, offsetof(tCamSettings, abHost024), offsetof(tCamSettings, bTrigger));
    PoisonBytes(&ptR->tSettings, offsetof(tCamSettings, abHost032), offsetof(tCamSettings, dExposure));
    PoisonBytes(&ptR->tSettings, offsetof(tCamSettings, abHost104), offsetof(tCamSettings, ptLiveView));
    PoisonBytes(&ptR->tImage, 0, offsetof(tImageDesc, pPixels));
    PoisonBytes(&ptR->tImage, offsetof(tImageDesc, abHost32), offsetof(tImageDesc, iRowLen));
    PoisonBytes(&ptR->tImage, offsetof(tImageDesc, abHost48), offsetof(tImageDesc, iFirstRow));
    PoisonBytes(&ptR->tView, 0, offsetof(tLiveView, ptLiveState));
    PoisonBytes(&ptR->tView, offsetof(tLiveView, abHost164), offsetof(tLiveView, iLiveMaxRate));
    PoisonBytes(&ptR->tState, 0, offsetof(tLiveState, lLiveParam));
    PoisonBytes(&ptR->tState, offsetof(tLiveState, abHost1412), offsetof(tLiveState, bLiveFrame));
    return &ptR->tObj;
  }

  void PoisonNowhere() { PoisonBytes(&m_abNowhere, 0, sizeof(m_abNowhere)); }

  std::vector<std::unique_ptr<PoisonedRecords>> m_atRecords;
  // Where the pointers of the objects that must not follow them lead.
  alignas(16) uint8_t m_abNowhere[sizeof(tLiveView) + sizeof(tImageDesc)] = {};
};

TEST_F(HostRecordTest, OnlyTheFieldsInUseAreRead) {
  SetUpSmallCameras(1);
  PoisonNowhere();
  std::vector<uint8_t> abPixels(kulFrameBytes, kUntouchedByte);
  tAcqObject *ptAcq = PoisonedObject(true, abPixels.data(), 0);
  tAcqObject *ptAsker = PoisonedObject(false, nullptr, 0);
  tAcqObject *ptTriggered = PoisonedObject(true, abPixels.data(), 1);
  int32_t iStatus = kiUnwritten;
  int32_t iState = kiUnwritten;

  // A single frame, asked about, waited for by another object.
  ASSERT_EQ(ztGenieAcquire(ptAcq, 0, 1, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(ztGenieAcquireStatus(ptAsker, &iState, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iState, GENIE_STATE_PENDING);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(ztGenieWaitAcquire(ptAsker, 0, 0, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_OK);
  EXPECT_EQ(abPixels[kulFrameBytes - 1], CorSimPatternByte(0, 0, kulFrameHeight - 1, kulFrameWidth - 1));

  // A triggered frame fired by an object that only names the camera.
  ASSERT_EQ(ztGenieAcquire(ptTriggered, 0, 2, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(ztGenieTriggerAsyncAcquire(ptAsker, &m_tGenie, &iStatus), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_OK);
  EXPECT_EQ(DoneRecorder::Count(), 2u);

  // A live acquisition, asked about by the object that only asks.
  ASSERT_EQ(ztGenieLiveAcquire(ptAcq, 1, 3, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(CorSimLandFrame(0), 0u);
  EXPECT_EQ(ztGenieAcquireStatus(ptAsker, &iState, &iStatus, &m_tGenie), 0);
  EXPECT_EQ(iState, GENIE_STATE_IDLE) << "another object of the live camera, nothing pending";
  const std::string sStop = CaptureStdout([&] { EXPECT_EQ(ztGenieLiveAcquire(ptAcq, 0, 0, &iStatus, &m_tGenie), 0); });
  EXPECT_EQ(sStop, "");
  EXPECT_EQ(iStatus, GENIE_STATUS_OK);
  EXPECT_EQ(DoneRecorder::Count(), 3u);
  ExpectNoHoldLeft();
}

}  // namespace
