/* Fault injection: the n-th call, every call, a random share of calls; an
 * injected failure does nothing, and every one is counted. */
#include "sim_fixture.h"

namespace simtest {
namespace {

// Sets faults in the simulator and checks both the status a failed call returns and that the call
// had no effect. The fixture looks up server 0, whose handle NewBuffer passes on, and OpenBuffers
// asks the simulator how many buffers exist, which shows whether a create or free took place.
// Faults are set by operation name or, for a random share, across calls in general, and
// CorSimFaultCount adds up those that fired. This state sits in the simulator and not in the
// fixture, so the exact counts expected here need a start without leftover faults.
constexpr CORSTATUS kulInjected = 0xC0DE0001u;

class FaultsTest : public SimTest {
 protected:
  void SetUp() override {
    // GoogleTest calls only this override, so the base set-up has to be called by hand, before the
    // lookup that needs its servers.
    SimTest::SetUp();
    char szName[COR_SERVER_NAME_SIZE];
    ASSERT_EQ(CorManGetServerByIndex(0, szName, &hSystem), 0u);
  }

  CORSTATUS NewBuffer(CORHANDLE *phBuffer) {
    return CorBufferNew(hSystem, 8, 8, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, phBuffer);
  }

  static uint32_t OpenBuffers() {
    CorSimOpenCounts tCounts{};
    CorSimGetOpenCounts(&tCounts);
    return tCounts.ulBuffers;
  }

  CORHANDLE hSystem = 0;
};

TEST_F(FaultsTest, NthCallFromNowOnFailsAndDoesNothing) {
  CORHANDLE hBuffer = 0;
  ASSERT_EQ(NewBuffer(&hBuffer), 0u);  // a call before the injection does not count
  // Counting starts here: of the three creations below the first passes, the second fails and the
  // third passes again, as the injection fires once.
  ASSERT_EQ(CorSimFailNth("CorBufferNew", 2, kulInjected), 0u);
  ASSERT_EQ(NewBuffer(&hBuffer), 0u);
  CORHANDLE hFailed = 0;
  EXPECT_EQ(NewBuffer(&hFailed), kulInjected);
  EXPECT_EQ(hFailed, 0u);
  // One buffer from before the injection and one from after it; the failed call added none.
  EXPECT_EQ(OpenBuffers(), 2u);
  EXPECT_EQ(NewBuffer(&hBuffer), 0u);
  EXPECT_EQ(CorSimFaultCount(), 1u);
}

TEST_F(FaultsTest, AlwaysFailsUntilClearedWithTheDefaultStatusForZero) {
  CORHANDLE hBuffer = 0;
  ASSERT_EQ(NewBuffer(&hBuffer), 0u);
  // Status 0 means success and could not show a failure, so it selects CORSIM_STATUS_INJECTED.
  ASSERT_EQ(CorSimFailAlways("CorBufferFree", 0), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CorBufferFree(hBuffer), CORSIM_STATUS_INJECTED);
  // Failed frees freed nothing.
  EXPECT_EQ(OpenBuffers(), 1u);
  CorSimClearFaults();
  EXPECT_EQ(CorBufferFree(hBuffer), 0u);
  EXPECT_EQ(OpenBuffers(), 0u);
  // Clearing removes the injection but keeps the count of the three failed frees.
  EXPECT_EQ(CorSimFaultCount(), 3u);
}

TEST_F(FaultsTest, InjectedWaitReturnsAtOnce) {
  tCamObjects tCam;
  ASSERT_NO_FATAL_FAILURE(OpenCamera(0, nullptr, nullptr, true, &tCam));
  ASSERT_EQ(CorXferStart(tCam.hXfer, kulOneFrame), 0u);
  ASSERT_EQ(CorSimFailNth("CorXferWait", 1, kulInjected), 0u);
  // A real wait on this frame, which never lands, would run out with the
  // timeout status.
  EXPECT_EQ(CorXferWait(tCam.hXfer, kulLongWaitMs), kulInjected);
  // The injection is spent, so this is a real wait, and no frame has landed.
  EXPECT_EQ(CorXferWait(tCam.hXfer, 0), CORSIM_STATUS_TIMEOUT);
}

TEST_F(FaultsTest, RandomShareFailsAboutThatShareRepeatablyButNeverStatusTexts) {
  constexpr uint32_t kulCalls = 2000;
  constexpr uint32_t kulSeed = 42;
  auto fnRun = [&](std::vector<bool> *pvbFailed) {
    uint32_t ulFailed = 0;
    for (uint32_t i = 0; i < kulCalls; ++i) {
      uint32_t ulCount = 0;
      const bool bFailed = CorManGetServerCount(&ulCount) != 0;
      pvbFailed->push_back(bFailed);
      ulFailed += bFailed ? 1 : 0;
      char szId[16];
      // The random share passes over this operation, so it must succeed in every round.
      EXPECT_EQ(CorManGetStatusTextEx(kulInjected, szId, sizeof(szId), nullptr, 0, nullptr, 0, nullptr, 0), 0u);
    }
    return ulFailed;
  };
  ASSERT_EQ(CorSimFailRandom(0.25, kulSeed, kulInjected), 0u);
  std::vector<bool> vbFirst, vbSecond;
  const uint32_t ulFailed = fnRun(&vbFirst);
  // 500 expected; the bounds are more than six standard deviations away.
  EXPECT_GT(ulFailed, 380u);
  // The standard deviation is the root of 2000 * 0.25 * 0.75, about 19.4, and the bounds lie 120
  // from 500.
  EXPECT_LT(ulFailed, 620u);
  EXPECT_EQ(CorSimFaultCount(), ulFailed);
  // Setting the same seed again restarts the sequence, so the second run must fail at the same
  // positions.
  ASSERT_EQ(CorSimFailRandom(0.25, kulSeed, kulInjected), 0u);
  fnRun(&vbSecond);
  EXPECT_EQ(vbFirst, vbSecond);
  ASSERT_EQ(CorSimFailRandom(0.0, kulSeed, kulInjected), 0u);
  uint32_t ulCount = 0;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(CorManGetServerCount(&ulCount), 0u);
}

TEST_F(FaultsTest, StatusTextsCanStillBeFailedOnPurpose) {
  ASSERT_EQ(CorSimFailNth("CorManGetStatusTextEx", 1, kulInjected), 0u);
  char szId[16] = "untouched";
  EXPECT_EQ(CorManGetStatusTextEx(0, szId, sizeof(szId), nullptr, 0, nullptr, 0, nullptr, 0), kulInjected);
  EXPECT_STREQ(szId, "untouched");
}

TEST_F(FaultsTest, BadInjectionsAreRefused) {
  EXPECT_EQ(CorSimFailNth("CorXferBegin", 1, kulInjected), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorSimFailNth(nullptr, 1, kulInjected), CORSIM_STATUS_INVALID_ARGUMENT);
  // Operation names are matched with their case, so this spelling of CorXferStart is unknown.
  EXPECT_EQ(CorSimFailAlways("corxferstart", kulInjected), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorSimFailRandom(1.5, 1, kulInjected), CORSIM_STATUS_INVALID_ARGUMENT);
  EXPECT_EQ(CorSimFailRandom(-0.1, 1, kulInjected), CORSIM_STATUS_INVALID_ARGUMENT);
}

TEST_F(FaultsTest, NthZeroCancelsAndResetClearsEverything) {
  ASSERT_EQ(CorSimFailNth("CorManOpen", 1, kulInjected), 0u);
  // A count of 0 withdraws the failure that was waiting for the next call.
  ASSERT_EQ(CorSimFailNth("CorManOpen", 0, kulInjected), 0u);
  EXPECT_EQ(CorManOpen(), 0u);
  ASSERT_EQ(CorSimFailAlways("CorManOpen", kulInjected), 0u);
  EXPECT_EQ(CorManOpen(), kulInjected);
  ASSERT_EQ(CorSimReset(), 0u);
  EXPECT_EQ(CorManOpen(), 0u);
  // The reset took back the one fault counted above as well as the injection.
  EXPECT_EQ(CorSimFaultCount(), 0u);
}

}  // namespace
}  // namespace simtest
