// Hosts that race themselves: a GUI whose trigger button fires twice, a
// trigger that comes while a frame is being started or completed by force,
// a worker pool that tears down while its threads still wait (also with the
// endless time-out), a completion callback still running when teardown
// begins, and a camera left triggered by the run before a set-up.  Each
// case asserts what the host sees: its images before and after their
// completion, completions exactly once, the status words, the next
// acquisition, and which calls were back before teardown returned.  The
// races run FENNICK_RACE_ROUNDS rounds (200 by default) and print what they
// counted.
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"
#include "kernel_calls.h"
#include "random_load.h"

namespace {

constexpr char kszRoundsVariable[] = "FENNICK_RACE_ROUNDS";
constexpr uint32_t kulDefaultRounds = 200;

// The image byte a completion callback writes over the whole image: a
// frame copied into the object after its completion shows as other bytes.
constexpr uint8_t kPoisonByte = 0xEE;

// Timed frames land this long after their start (or their trigger).
constexpr uint32_t kulOneFrameDelayUs = 500;
constexpr uint32_t kulFrameIntervalUs = 2000;
// A frame that, once triggered, is due only after every wait of a test has
// been ended by teardown.
constexpr uint32_t kulFarFrameDelayUs = 60u * 1000u * 1000u;

// The completion callback of these tests: counts the calls per user value,
// and runs what the test hooks in (a pause, a poisoning of the image, a
// hand-shake with the test's thread).
std::mutex s_tDoneMutex;
std::map<int32_t, uint32_t> s_mapDone;
std::function<void(tAcqObject *, int32_t)> s_fnOnDone;

void FENNICK_CDECL RaceDone(tAcqObject *ptObj, int32_t lUserVal) {
  {
    std::lock_guard<std::mutex> lk(s_tDoneMutex);
    ++s_mapDone[lUserVal];
  }
  if (s_fnOnDone) s_fnOnDone(ptObj, lUserVal);
}

uint32_t DoneCount(int32_t lUserVal) {
  std::lock_guard<std::mutex> lk(s_tDoneMutex);
  const auto it = s_mapDone.find(lUserVal);
  return it == s_mapDone.end() ? 0u : it->second;
}

uint32_t DoneTotal() {
  std::lock_guard<std::mutex> lk(s_tDoneMutex);
  uint32_t ulTotal = 0;
  for (const auto &tEntry : s_mapDone) ulTotal += tEntry.second;
  return ulTotal;
}

bool AllBytesAre(const HostObject &tHost, uint8_t ucByte) {
  return std::all_of(tHost.abPixels.begin(), tHost.abPixels.end(), [ucByte](uint8_t b) { return b == ucByte; });
}

class RacingHostsTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    {
      std::lock_guard<std::mutex> lk(s_tDoneMutex);
      s_mapDone.clear();
    }
    s_fnOnDone = nullptr;
  }
  void TearDown() override {
    AcqFixture::TearDown();
    s_fnOnDone = nullptr;
  }

  // Cameras whose frames land by themselves; a triggered frame waits for
  // its trigger.  The completion callback is this test's.
  void SetUpRacingCameras(uint32_t n, uint32_t ulOneFrameDelayUs = kulOneFrameDelayUs) {
    SetUpTimedCameras(n, ulOneFrameDelayUs, kulFrameIntervalUs, 0);
    m_tGenie.pfnAcqDone = &RaceDone;
  }

  HostObject *TriggeredObject(int16_t nHostCam, double dTimeout) {
    HostObject *ptHost = NewObject(nHostCam, dTimeout);
    ptHost->tSettings.bTrigger = 1;
    return ptHost;
  }

  // A plain frame with waiting: what the host takes next.
  void ExpectPlainFrame(HostObject *ptHost, int32_t lUserVal) {
    std::fill(ptHost->abPixels.begin(), ptHost->abPixels.end(), kUntouchedByte);
    int32_t iStatus = -7;
    EXPECT_EQ(ztGenieAcquire(&ptHost->tObj, 1, lUserVal, &iStatus, &m_tGenie), 0);
    EXPECT_EQ(iStatus, 0);
    EXPECT_EQ(DoneCount(lUserVal), 1u);
    EXPECT_TRUE(ImageHoldsFrame(*ptHost, 0, CorSimFramesLanded(0) - 1u, kCamHeight));
  }
};

// Two triggers for one pending frame, 0 to 4 ms apart, with a completion
// callback of 5 ms that poisons the image: exactly one trigger fires it,
// the other answers without touching the transfer, the frame completes
// once, nothing is written into the image after its completion, and the
// camera's next plain frame works.
TEST_F(RacingHostsTest, TwoTriggersOnOnePendingFrameFireItOnce) {
  const uint32_t ulRounds = EnvNumber(kszRoundsVariable, kulDefaultRounds);
  SetUpRacingCameras(1);
  HostObject *ptFrame = TriggeredObject(0, 1.0);
  HostObject *ptCaller = NewObject(0, 1.0);
  HostObject *ptPlain = NewObject(0, 1.0);
  constexpr int32_t klPlainUserVal = -1;
  s_fnOnDone = [ptFrame](tAcqObject *ptObj, int32_t) {
    if (ptObj != &ptFrame->tObj) return;
    Sleep(5);
    std::fill(ptFrame->abPixels.begin(), ptFrame->abPixels.end(), kPoisonByte);
  };

  uint32_t ulWrittenAfter = 0, ulLost = 0, ulDoubles = 0, ulBothFired = 0, ulNextFailed = 0;
  std::map<int32_t, uint32_t> mapSecondStatus;
  for (uint32_t r = 0; r < ulRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const int32_t lUserVal = static_cast<int32_t>(r);
    std::fill(ptFrame->abPixels.begin(), ptFrame->abPixels.end(), kUntouchedByte);
    int32_t iStatus = -7;
    ASSERT_EQ(ztGenieAcquire(&ptFrame->tObj, 0, lUserVal, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(iStatus, 0);

    int32_t aiStatus[2] = {-7, -7};
    int32_t aiResult[2] = {-7, -7};
    std::atomic<int32_t> iReady{0};
    std::vector<std::thread> atTriggers;
    for (int32_t t = 0; t < 2; ++t) {
      atTriggers.emplace_back([&, t] {
        ++iReady;
        while (iReady.load() < 2) std::this_thread::yield();
        if (t == 1) Sleep(r % 5);
        aiResult[t] = ztGenieTriggerAsyncAcquire(&ptCaller->tObj, &m_tGenie, &aiStatus[t]);
      });
    }
    for (std::thread &tThread : atTriggers) tThread.join();
    EXPECT_EQ(aiResult[0], 0);
    EXPECT_EQ(aiResult[1], 0);
    const int32_t iFired = (aiStatus[0] == 0 ? 1 : 0) + (aiStatus[1] == 0 ? 1 : 0);
    if (iFired == 2) ++ulBothFired;
    const int32_t iOther = aiStatus[0] == 0 ? aiStatus[1] : aiStatus[0];
    ++mapSecondStatus[iOther];

    iStatus = -7;
    ztGenieWaitAcquire(&ptFrame->tObj, 0, 0, &iStatus, &m_tGenie);
    if (iStatus == GENIE_STATUS_TIMEOUT) ++ulLost;
    // A second frame, had one been fired, would have landed by now.
    Sleep(5);
    if (DoneCount(lUserVal) != 1) ++ulDoubles;
    if (!AllBytesAre(*ptFrame, kPoisonByte)) ++ulWrittenAfter;

    std::fill(ptPlain->abPixels.begin(), ptPlain->abPixels.end(), kUntouchedByte);
    iStatus = -7;
    if (ztGenieAcquire(&ptPlain->tObj, 1, klPlainUserVal, &iStatus, &m_tGenie) != 0 || iStatus != 0) ++ulNextFailed;
  }
  printf("two triggers: %u rounds, %u with both fired, %u with the image written after its completion, %u frames "
         "lost, %u not completed exactly once, %u next acquisitions failed; the second trigger answered:",
         ulRounds, ulBothFired, ulWrittenAfter, ulLost, ulDoubles, ulNextFailed);
  for (const auto &tEntry : mapSecondStatus) printf(" 0x%x x%u", tEntry.first, tEntry.second);
  printf("\n");
  fflush(stdout);
  EXPECT_EQ(ulBothFired, 0u);
  EXPECT_EQ(ulWrittenAfter, 0u);
  EXPECT_EQ(ulLost, 0u);
  EXPECT_EQ(ulDoubles, 0u);
  EXPECT_EQ(ulNextFailed, 0u);
  for (const auto &tEntry : mapSecondStatus) {
    EXPECT_TRUE(tEntry.first == GENIE_STATUS_TRIGGER_NOT_ARMED || tEntry.first == GENIE_STATUS_TRIGGER_REFUSED)
        << "the second trigger answered 0x" << std::hex << tEntry.first;
  }
}

// A trigger and the acquisition it is meant for, started together: the
// trigger either fires the frame once its transfer has started or answers
// at once, and the acquisition's own start is never refused.  A trigger
// that answered is followed by one that fires.
TEST_F(RacingHostsTest, TriggerThatComesWithTheStartNeverBreaksIt) {
  const uint32_t ulRounds = EnvNumber(kszRoundsVariable, kulDefaultRounds);
  SetUpRacingCameras(1);
  HostObject *ptFrame = TriggeredObject(0, 1.0);
  HostObject *ptCaller = NewObject(0, 1.0);
  uint32_t ulStartsFailed = 0, ulEarly = 0, ulNotOnce = 0;
  for (uint32_t r = 0; r < ulRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    const int32_t lUserVal = static_cast<int32_t>(r);
    int32_t iAcqStatus = -7, iAcqResult = -7, iTrigStatus = -7;
    std::atomic<int32_t> iReady{0};
    std::thread tAcquire([&] {
      ++iReady;
      while (iReady.load() < 2) std::this_thread::yield();
      iAcqResult = ztGenieAcquire(&ptFrame->tObj, 0, lUserVal, &iAcqStatus, &m_tGenie);
    });
    ++iReady;
    while (iReady.load() < 2) std::this_thread::yield();
    // A pause that differs from round to round moves the trigger across the
    // start's steps: before its pending mark, between the mark and its
    // transfer start, and after.
    std::atomic<uint32_t> ulSpin{0};
    while (ulSpin.load(std::memory_order_relaxed) < (r % 32u) * 200u) ulSpin.fetch_add(1, std::memory_order_relaxed);
    EXPECT_EQ(ztGenieTriggerAsyncAcquire(&ptCaller->tObj, &m_tGenie, &iTrigStatus), 0);
    tAcquire.join();
    if (iAcqResult != 0 || iAcqStatus != 0) ++ulStartsFailed;
    if (iTrigStatus != 0) {
      ++ulEarly;
      EXPECT_TRUE(iTrigStatus == GENIE_STATUS_TRIGGER_NOT_ARMED || iTrigStatus == GENIE_STATUS_TRIGGER_REFUSED)
          << "trigger answered 0x" << std::hex << iTrigStatus;
      iTrigStatus = -7;
      EXPECT_EQ(ztGenieTriggerAsyncAcquire(&ptCaller->tObj, &m_tGenie, &iTrigStatus), 0);
      EXPECT_EQ(iTrigStatus, 0);
    }
    int32_t iStatus = -7;
    EXPECT_EQ(ztGenieWaitAcquire(&ptFrame->tObj, 0, 0, &iStatus, &m_tGenie), 0);
    EXPECT_EQ(iStatus, 0);
    if (DoneCount(lUserVal) != 1) ++ulNotOnce;
  }
  printf("trigger with the start: %u rounds, %u triggers came before the start, %u starts failed, %u frames not "
         "completed exactly once\n",
         ulRounds, ulEarly, ulStartsFailed, ulNotOnce);
  fflush(stdout);
  EXPECT_EQ(ulStartsFailed, 0u);
  EXPECT_EQ(ulNotOnce, 0u);
}

// A trigger that comes while a wait completes its frame by force (here:
// while the host's callback of that completion runs) touches no transfer,
// and the camera's next acquisition starts.
TEST_F(RacingHostsTest, TriggerDuringAForcedCompletionDoesNotReArm) {
  SetUpRacingCameras(1);
  HostObject *ptFrame = TriggeredObject(0, 0.05);
  HostObject *ptCaller = NewObject(0, 1.0);
  HostObject *ptPlain = NewObject(0, 1.0);
  std::atomic<bool> bInside{false};
  std::atomic<bool> bRelease{false};
  s_fnOnDone = [&](tAcqObject *ptObj, int32_t) {
    if (ptObj != &ptFrame->tObj) return;
    bInside = true;
    while (!bRelease.load()) std::this_thread::yield();
  };
  int32_t iWaitStatus = -7;
  std::thread tWaiter([&] {
    // The frame waits for a trigger that never comes: the wait times out
    // and completes it by force on this thread.
    ztGenieAcquire(&ptFrame->tObj, 1, 1, &iWaitStatus, &m_tGenie);
  });
  while (!bInside.load()) std::this_thread::yield();
  const uint32_t ulStartsBefore = CorSimOpCount("CorXferStart");
  const uint32_t ulStopsBefore = CorSimOpCount("CorXferStop");
  int32_t iStatus = -7;
  EXPECT_EQ(ztGenieTriggerAsyncAcquire(&ptCaller->tObj, &m_tGenie, &iStatus), 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_TRIGGER_NOT_ARMED);
  EXPECT_EQ(CorSimOpCount("CorXferStart"), ulStartsBefore) << "the trigger re-armed the stopped transfer";
  EXPECT_EQ(CorSimOpCount("CorXferStop"), ulStopsBefore);
  bRelease = true;
  tWaiter.join();
  EXPECT_EQ(iWaitStatus, GENIE_STATUS_TIMEOUT);
  EXPECT_EQ(DoneCount(1), 1u);
  ExpectPlainFrame(ptPlain, 2);
}

// Teardown while another thread waits: the wait returns before teardown
// does, with GENIE_STATUS_TORN_DOWN, completing nothing, whatever its
// time-out, the endless one included.
enum tWaitKind { kAcquireWaiting, kWaitAcquire, kLiveStop, kTriggerWait };

struct WaiterCase {
  const char *szName;
  tWaitKind eKind;
  double dTimeout;
};

class TeardownWaiterTest : public RacingHostsTest, public testing::WithParamInterface<WaiterCase> {};

TEST_P(TeardownWaiterTest, ReturnsBeforeTeardownDoesWithItsStatus) {
  const WaiterCase &tCase = GetParam();
  const bool bManual = tCase.eKind == kLiveStop;
  // The trigger's own wait blocks only on a frame that is due long after
  // its trigger; a live stop only on a camera whose frames do not come.
  SetUpRacingCameras(1, tCase.eKind == kTriggerWait ? kulFarFrameDelayUs : kulOneFrameDelayUs);
  if (bManual) {
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_MANUAL), 0u);
  }
  HostObject *ptHost = tCase.eKind == kLiveStop ? NewObject(0, tCase.dTimeout) : TriggeredObject(0, tCase.dTimeout);
  constexpr int32_t klUserVal = 5;
  int32_t iStatus = -7;
  if (tCase.eKind == kWaitAcquire || tCase.eKind == kTriggerWait) {
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, klUserVal, &iStatus, &m_tGenie), 0);
  } else if (tCase.eKind == kLiveStop) {
    ASSERT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 1, klUserVal, &iStatus, &m_tGenie), 0);
  }

  int32_t iResult = -7;
  int32_t iWaitStatus = -7;
  std::atomic<bool> bBack{false};
  std::thread tWaiter([&] {
    switch (tCase.eKind) {
      case kAcquireWaiting:
        iResult = ztGenieAcquire(&ptHost->tObj, 1, klUserVal, &iWaitStatus, &m_tGenie);
        break;
      case kWaitAcquire:
        iResult = ztGenieWaitAcquire(&ptHost->tObj, 0, 0, &iWaitStatus, &m_tGenie);
        break;
      case kLiveStop:
        iResult = ztGenieLiveAcquire(&ptHost->tObj, 0, 0, &iWaitStatus, &m_tGenie);
        break;
      case kTriggerWait:
        iResult = ztGenieTriggerAsyncAcquire(&ptHost->tObj, &m_tGenie, &iWaitStatus);
        break;
    }
    bBack = true;
  });
  // Long enough for the waiter to be inside its wait.
  Sleep(100);
  const auto tStart = std::chrono::steady_clock::now();
  m_bSetUp = false;
  const std::string sOut = TearDownGenie();
  const double dTeardownMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tStart).count();
  const bool bBackFirst = bBack.load();
  const uint32_t ulDoneAtReturn = DoneTotal();
  tWaiter.join();
  Sleep(20);
  printf("%s: teardown returned after %.1f ms, the waiter %s\n", tCase.szName, dTeardownMs,
         bBackFirst ? "before it" : "after it");
  fflush(stdout);
  EXPECT_TRUE(bBackFirst) << "the waiter was still waiting when teardown returned";
  EXPECT_EQ(iResult, tCase.eKind == kTriggerWait ? 0 : -1);
  EXPECT_EQ(iWaitStatus, GENIE_STATUS_TORN_DOWN);
  EXPECT_EQ(DoneCount(klUserVal), 0u) << "teardown drops the pending frame without its callback";
  EXPECT_EQ(DoneTotal(), ulDoneAtReturn) << "a completion came after teardown returned";
  EXPECT_NE(sOut.find("ztGenieTearDown complete\n"), std::string::npos);
  EXPECT_EQ(sOut.find("still"), std::string::npos) << sOut;
  EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0);
}

constexpr double kdEndless = -1.0;

INSTANTIATE_TEST_SUITE_P(Waits, TeardownWaiterTest,
                         testing::Values(WaiterCase{"AcquireWaiting", kAcquireWaiting, 3.0},
                                         WaiterCase{"AcquireWaitingEndlessly", kAcquireWaiting, kdEndless},
                                         WaiterCase{"WaitAcquire", kWaitAcquire, 3.0},
                                         WaiterCase{"WaitAcquireEndlessly", kWaitAcquire, kdEndless},
                                         WaiterCase{"LiveStop", kLiveStop, 3.0},
                                         WaiterCase{"LiveStopEndlessly", kLiveStop, kdEndless},
                                         WaiterCase{"TriggerWait", kTriggerWait, 3.0},
                                         WaiterCase{"TriggerWaitEndlessly", kTriggerWait, kdEndless}),
                         [](const testing::TestParamInfo<WaiterCase> &tInfo) { return std::string(tInfo.param.szName); });

// A completion callback of the host's that runs, or is about to run, when
// teardown begins has ended when teardown returns, and none follows: a
// frame that landed (the camera library's thread); a live stop that
// completes its run by force while it holds the record; a live start that
// holds the record while it waits a second for the camera's lock, which a
// frame waiting for its trigger keeps, and then completes that frame by
// force.
enum tSlowKind { kFrameLanded, kLiveStopForcing, kLiveStartForcing };

struct SlowCallbackCase {
  const char *szName;
  tSlowKind eKind;
};

class TeardownSlowCallbackTest : public RacingHostsTest, public testing::WithParamInterface<SlowCallbackCase> {};

TEST_P(TeardownSlowCallbackTest, EndsBeforeTeardownReturns) {
  constexpr DWORD kdwCallbackMs = 1200;
  constexpr DWORD kdwLiveStartLeadMs = 10;
  const SlowCallbackCase &tCase = GetParam();
  SetUpRacingCameras(1);
  if (tCase.eKind == kLiveStopForcing) {
    ASSERT_EQ(CorSimSetMode(CORSIM_MODE_MANUAL), 0u);
  }
  HostObject *ptHost = NewObject(0, 0.05);
  HostObject *ptTriggered = TriggeredObject(0, 1.0);
  std::atomic<int32_t> iInside{0};
  std::atomic<int32_t> iEnded{0};
  s_fnOnDone = [&](tAcqObject *, int32_t) {
    ++iInside;
    Sleep(kdwCallbackMs);
    ++iEnded;
  };
  int32_t iStatus = -7;
  std::thread tHost;
  switch (tCase.eKind) {
    case kFrameLanded:
      ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 0, 1, &iStatus, &m_tGenie), 0);
      break;
    case kLiveStopForcing:
      ASSERT_EQ(ztGenieLiveAcquire(&ptHost->tObj, 1, 1, &iStatus, &m_tGenie), 0);
      // No frame comes: the stop completes the live run on this thread.
      tHost = std::thread([&] { ztGenieLiveAcquire(&ptHost->tObj, 0, 0, &iStatus, &m_tGenie); });
      break;
    case kLiveStartForcing:
      ASSERT_EQ(ztGenieAcquire(&ptTriggered->tObj, 0, 1, &iStatus, &m_tGenie), 0);
      tHost = std::thread([&] { ztGenieLiveAcquire(&ptHost->tObj, 1, 2, &iStatus, &m_tGenie); });
      break;
  }
  if (tCase.eKind == kLiveStartForcing) {
    Sleep(kdwLiveStartLeadMs);
  } else {
    while (iInside.load() == 0) std::this_thread::yield();
  }
  m_bSetUp = false;
  const std::string sOut = TearDownGenie();
  const int32_t iRunningAtReturn = iInside.load() - iEnded.load();
  const int32_t iCalledAtReturn = iInside.load();
  if (tHost.joinable()) tHost.join();
  Sleep(50);
  EXPECT_EQ(iRunningAtReturn, 0) << "a completion callback still ran when teardown returned";
  EXPECT_EQ(iInside.load(), iCalledAtReturn) << "a completion callback began after teardown returned";
  EXPECT_NE(sOut.find("ztGenieTearDown complete\n"), std::string::npos);
  EXPECT_EQ(sOut.find("still"), std::string::npos) << sOut;
}

INSTANTIATE_TEST_SUITE_P(Callbacks, TeardownSlowCallbackTest,
                         testing::Values(SlowCallbackCase{"FrameLanded", kFrameLanded},
                                         SlowCallbackCase{"LiveStopForcing", kLiveStopForcing},
                                         SlowCallbackCase{"LiveStartForcing", kLiveStartForcing}),
                         [](const testing::TestParamInfo<SlowCallbackCase> &tInfo) {
                           return std::string(tInfo.param.szName);
                         });

// A camera left triggered by the run before a set-up (torn down and set up
// again, or set up again without a teardown) takes plain frames after it.
struct LeftTriggeredCase {
  const char *szName;
  bool bTearDownFirst;
};

class LeftTriggeredTest : public RacingHostsTest, public testing::WithParamInterface<LeftTriggeredCase> {};

TEST_P(LeftTriggeredTest, TakesPlainFramesAfterTheNextSetUp) {
  SetUpRacingCameras(1);
  HostObject *ptTriggered = TriggeredObject(0, 1.0);
  HostObject *ptCaller = NewObject(0, 1.0);
  int32_t iStatus = -7;
  ASSERT_EQ(ztGenieAcquire(&ptTriggered->tObj, 0, 1, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(ztGenieTriggerAsyncAcquire(&ptCaller->tObj, &m_tGenie, &iStatus), 0);
  ASSERT_EQ(ztGenieWaitAcquire(&ptTriggered->tObj, 0, 0, &iStatus, &m_tGenie), 0);
  int32_t lTrigger = -7;
  ASSERT_TRUE(CorSimGetFeature(0, "TriggerEnable", &lTrigger));
  ASSERT_EQ(lTrigger, 1) << "the camera is left triggered";

  if (GetParam().bTearDownFirst) TearDownGenie();
  ASSERT_EQ(SetUpGenie(), 0) << m_sSetupOut;
  m_tGenie.pfnAcqDone = &RaceDone;
  HostObject *ptPlain = NewObject(0, 0.5);
  ExpectPlainFrame(ptPlain, 2);
  ASSERT_TRUE(CorSimGetFeature(0, "TriggerEnable", &lTrigger));
  EXPECT_EQ(lTrigger, 0);
}

INSTANTIATE_TEST_SUITE_P(SetUps, LeftTriggeredTest,
                         testing::Values(LeftTriggeredCase{"TornDownAndSetUp", true},
                                         LeftTriggeredCase{"SetUpAgain", false}),
                         [](const testing::TestParamInfo<LeftTriggeredCase> &tInfo) {
                           return std::string(tInfo.param.szName);
                         });

}  // namespace
