// Teardown while six host threads call every export: set-up, a short burst
// of acquisitions, waits, status queries, live runs, software triggers and
// camera orders on frames that land by themselves, then teardown from the
// main thread while the burst goes on, repeated.  It proves what a host may
// rely on once teardown has returned: no call of the completion function
// follows, and nothing of the camera library is left open, also in a round
// where teardown had to go on without the record's lock.  It prints how
// many teardowns went on without the lock and how many completions came
// after teardown had returned.
//
// FENNICK_TEARDOWN_ROUNDS=<rounds> sets the number of repetitions.
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "atomic_field.h"
#include "genie.h"
#include "genie_fixture.h"
#include "host_objects.h"
#include "random_load.h"

namespace {

constexpr int32_t kiHostThreads = 6;
constexpr uint32_t kulCameras = kiHostThreads;
constexpr uint32_t kulDefaultRounds = 8;
constexpr char kszRoundsVariable[] = "FENNICK_TEARDOWN_ROUNDS";
constexpr uint32_t kulSeed = 0x7EA2D0u;

constexpr uint32_t kulOneFrameDelayUs = 500;
constexpr uint32_t kulFrameIntervalUs = 2000;
constexpr uint32_t kulJitterUs = 1500;
constexpr int32_t kiImageSide = 16;
// Short time-outs keep every hold on the record short, so a teardown that
// waits for the holds it found gets its lock.
constexpr double kadTimeoutsS[] = {0.02, 0.05};
constexpr int32_t kabTriggers[] = {0, 1};

// How long the burst runs before teardown, and after it.
constexpr DWORD kdwBurstMs = 40;
constexpr DWORD kdwAfterMs = 30;

enum eLoadOp : uint32_t {
  kOpAcquireWait,
  kOpAcquire,
  kOpWait,
  kOpStatus,
  kOpLiveStart,
  kOpLiveStop,
  kOpTrigger,
  kOpOrder,
  kOpCount
};
constexpr uint32_t kaulOpWeights[kOpCount] = {20, 20, 14, 14, 3, 3, 20, 1};

// What the completion function sees; set by the main thread around each
// teardown.
std::atomic<bool> s_bTornDown{false};
// The camera order opens slots again, also after teardown, and the frames
// started on them would count as late: it runs only in the first part of a
// burst, and teardown waits for the order calls still in flight.
std::atomic<bool> s_bOrderAllowed{false};
std::atomic<int32_t> s_iOrdersInFlight{0};
std::atomic<uint64_t> s_ullCompletions{0};
std::atomic<uint64_t> s_ullLate{0};

void FENNICK_CDECL CountDone(tAcqObject *ptObj, int32_t lUserVal) {
  (void)ptObj;
  (void)lUserVal;
  ++s_ullCompletions;
  if (s_bTornDown.load()) ++s_ullLate;
}

struct tLoadThread {
  int16_t nOwnCam;                               // the camera it acquires and runs live on
  std::vector<std::unique_ptr<HostObject>> atOwn;  // objects of its own camera
  std::vector<std::unique_ptr<HostObject>> atAny;  // one object per camera, for waits, queries and triggers
  std::mt19937 tRng;
};

void OneOp(tLoadThread *ptThread, tGenie *ptGenie) {
  std::mt19937 &tRng = ptThread->tRng;
  tAcqObject *ptOwn = &ptThread->atOwn[tRng() % ptThread->atOwn.size()]->tObj;
  tAcqObject *ptAny = &ptThread->atAny[tRng() % ptThread->atAny.size()]->tObj;
  int32_t iStatus = 0;
  int32_t iState = 0;
  switch (static_cast<eLoadOp>(PickWeighted(tRng, kaulOpWeights, kOpCount))) {
    case kOpAcquireWait:
      ztGenieAcquire(ptOwn, 1, 0, &iStatus, ptGenie);
      break;
    case kOpAcquire:
      ztGenieAcquire(ptOwn, 0, 0, &iStatus, ptGenie);
      break;
    case kOpWait:
      ztGenieWaitAcquire(ptAny, 0, 0, &iStatus, ptGenie);
      break;
    case kOpStatus:
      ztGenieAcquireStatus(ptAny, &iState, &iStatus, ptGenie);
      break;
    case kOpLiveStart:
      // As a careful host does, only on an idle camera: a live start on a
      // camera whose frame waits for a trigger holds the record for the
      // whole second that the slot's lock takes to give up.
      if (ztGenieAcquireStatus(ptOwn, &iState, &iStatus, ptGenie) == 0 && iState == GENIE_STATE_IDLE) {
        ztGenieLiveAcquire(ptOwn, 1, 0, &iStatus, ptGenie);
      }
      break;
    case kOpLiveStop:
      ztGenieLiveAcquire(ptOwn, 0, 0, &iStatus, ptGenie);
      break;
    case kOpTrigger:
      ztGenieTriggerAsyncAcquire(ptAny, ptGenie, &iStatus);
      break;
    case kOpOrder: {
      ++s_iOrdersInFlight;
      if (s_bOrderAllowed.load()) {
        tCamInfo atOrder[GENIE_MAX_CAMS];
        memcpy(atOrder, ptGenie->atCamInfo, sizeof(atOrder));
        _ztGenieOrder(ptGenie, atOrder);
      }
      --s_iOrdersInFlight;
      break;
    }
    case kOpCount:
      break;
  }
}

class TeardownUnderLoadTest : public GenieFixture {};

TEST_F(TeardownUnderLoadTest, NoCompletionFollowsTeardownAndNothingStaysOpen) {
  const uint32_t ulRounds = EnvNumber(kszRoundsVariable, kulDefaultRounds);
  UseDefaultCameras(kulCameras);
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(kulOneFrameDelayUs, kulFrameIntervalUs, kulJitterUs), 0u);
  m_tGenie.pfnAcqDone = &CountDone;
  s_ullCompletions = 0;
  s_ullLate = 0;

  std::vector<tLoadThread> atThreads(kiHostThreads);
  for (int32_t t = 0; t < kiHostThreads; ++t) {
    tLoadThread &tThread = atThreads[t];
    tThread.nOwnCam = static_cast<int16_t>(t);
    tThread.tRng.seed(kulSeed + static_cast<uint32_t>(t));
    for (double dTimeout : kadTimeoutsS) {
      for (int32_t bTrigger : kabTriggers) {
        tThread.atOwn.push_back(MakeHostObject(tThread.nOwnCam, kiImageSide, kiImageSide, dTimeout));
        tThread.atOwn.back()->tSettings.bTrigger = bTrigger;
      }
    }
    for (int16_t nCam = 0; nCam < static_cast<int16_t>(kulCameras); ++nCam) {
      tThread.atAny.push_back(MakeHostObject(nCam, kiImageSide, kiImageSide, kadTimeoutsS[0]));
    }
  }

  uint32_t ulWithoutLock = 0;
  uint64_t ullLateAfterLocked = 0;
  uint64_t ullLateMost = 0;
  for (uint32_t r = 0; r < ulRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    ASSERT_EQ(SetUpGenie(), 0) << m_sSetupOut;
    s_bTornDown = false;
    s_bOrderAllowed = true;
    const uint64_t ullLateBefore = s_ullLate.load();
    std::atomic<bool> bStop{false};
    std::string sTeardownOut;
    const std::string sOut = CaptureStdout([&] {
      std::vector<std::thread> atRunning;
      for (tLoadThread &tThread : atThreads) {
        atRunning.emplace_back([&tThread, &bStop, this] {
          while (!bStop.load()) OneOp(&tThread, &m_tGenie);
        });
      }
      Sleep(kdwBurstMs);
      s_bOrderAllowed = false;
      while (s_iOrdersInFlight.load() != 0) SwitchToThread();
      m_bSetUp = false;
      EXPECT_EQ(ztGenieTearDown(&m_tGenie), 0);
      s_bTornDown = true;
      Sleep(kdwAfterMs);
      bStop = true;
      for (std::thread &tRunning : atRunning) tRunning.join();
    });
    const bool bLocked = sOut.find("ztGenieTearDown GET_WRITE_LOCK(&ptGenie->lRWState) failed") == std::string::npos;
    const uint64_t ullLate = s_ullLate.load() - ullLateBefore;
    if (!bLocked) ++ulWithoutLock;
    if (bLocked) ullLateAfterLocked += ullLate;
    if (ullLate > ullLateMost) ullLateMost = ullLate;
    EXPECT_NE(sOut.find("ztGenieTearDown complete\n"), std::string::npos);
    ExpectNothingOpen();
    EXPECT_EQ(AtomicLoad(&m_tGenie.lRWState), 0) << "record lock word";
  }
  printf("teardown under load: %u rounds, %u teardowns without the lock, %llu completions after teardown returned "
         "(%llu after teardowns that had the lock, at most %llu in one round), %llu completions in all\n",
         ulRounds, ulWithoutLock, static_cast<unsigned long long>(s_ullLate.load()),
         static_cast<unsigned long long>(ullLateAfterLocked), static_cast<unsigned long long>(ullLateMost),
         static_cast<unsigned long long>(s_ullCompletions.load()));
  fflush(stdout);
  EXPECT_EQ(ullLateAfterLocked, 0u) << "completions after a teardown that had the record's lock";
  EXPECT_EQ(s_ullLate.load(), 0u) << "completions after teardown returned";
  EXPECT_GT(s_ullCompletions.load(), 0u) << "the burst must have completed acquisitions";
}

}  // namespace
