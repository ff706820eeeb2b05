// The slot's invariant checks: each broken sequence below breaks one rule
// of core/slot.h (a pending mark cleared without the completion lock, a
// pending frame without its read hold, a start that writes the frame's
// words without the slot's write lock, the trigger cache written without
// it, set-up's exchange of a busy slot), and its check must fire; the
// correct sequences, among them a live start whose first frame completes
// before the hand-over, must leave every check silent.  The checks exist
// only where NDEBUG is not defined, so the release builds skip these tests.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fennick_assert.h"
#include "genie.h"
#include "locks.h"
#include "slot.h"
#include "slot_test_access.h"

namespace {

std::vector<std::string> s_asFired;

void RecordAssert(const char *szCondition, const char *szFile, uint32_t ulLine) {
  (void)szFile;
  (void)ulLine;
  s_asFired.push_back(szCondition);
}

class SlotInvariantTest : public testing::Test {
 protected:
  void SetUp() override {
#if !FENNICK_ASSERTS_ACTIVE
    GTEST_SKIP() << "NDEBUG is defined: this build has no invariant checks";
#endif
    s_asFired.clear();
    m_pfnBefore = SetAssertHandler(&RecordAssert);
    memset(&m_tRecord, 0, sizeof(m_tRecord));
    memset(&m_tObj, 0, sizeof(m_tObj));
    m_tEntry.ResetForSetup(&m_tRecord);
  }
  void TearDown() override {
    if (m_pfnBefore != nullptr) SetAssertHandler(m_pfnBefore);
  }

  // A single frame's start as the library makes it: the frame pending,
  // owning the slot's one read hold.
  void StartFrame() {
    tFrameStart tStart(&m_tEntry);
    ASSERT_TRUE(tStart.Held());
    tStart.AttachFrameObject(&m_tObj);
    tStart.MarkFramePending(1);
  }

  tGenie m_tRecord;
  tAcqObject m_tObj;
  tGenieAcqEntry m_tEntry;
  tAssertHandler m_pfnBefore = nullptr;
};

struct tBrokenCase {
  const char *szName;
  const char *szCheck;  // a part of the condition that must fire
  std::function<void(SlotInvariantTest *, tGenieAcqEntry *)> fnRun;
};

void PrintTo(const tBrokenCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

class SlotInvariantBrokenTest : public SlotInvariantTest, public testing::WithParamInterface<tBrokenCase> {
 public:
  void Start() { StartFrame(); }
  tAcqObject *Object() { return &m_tObj; }
};

TEST_P(SlotInvariantBrokenTest, CheckFires) {
  const tBrokenCase &tCase = GetParam();
  tCase.fnRun(this, &m_tEntry);
  bool bSeen = false;
  for (const std::string &sFired : s_asFired) bSeen |= sFired.find(tCase.szCheck) != std::string::npos;
  EXPECT_TRUE(bSeen) << "no check containing \"" << tCase.szCheck << "\" fired; " << s_asFired.size()
                     << " others did";
}

const tBrokenCase katBroken[] = {
    {"PendingClearedWithoutCompletionLock", "lDoneLock",
     [](SlotInvariantTest *ptTest, tGenieAcqEntry *ptEntry) {
       static_cast<SlotInvariantBrokenTest *>(ptTest)->Start();
       tSlotTestAccess::ClearPending(*ptEntry);
     }},
    {"PendingFrameWithoutItsReadHold", "LockWordHasReadHold",
     [](SlotInvariantTest *, tGenieAcqEntry *ptEntry) {
       // Marked pending by hand, as a start that released its write lock
       // instead of handing it over would leave it.
       tSlotTestAccess::Pending(*ptEntry).store(1);
       ptEntry->DropPendingFrame("test");
     }},
    {"ObjectAttachedAfterTheHandOver", "m_bHeld",
     [](SlotInvariantTest *ptTest, tGenieAcqEntry *ptEntry) {
       tFrameStart tStart(ptEntry);
       tStart.HandOver();
       tStart.AttachFrameObject(static_cast<SlotInvariantBrokenTest *>(ptTest)->Object());
     }},
    {"FrameMarkedTwiceInOneStart", "m_bMarked",
     [](SlotInvariantTest *, tGenieAcqEntry *ptEntry) {
       tFrameStart tStart(ptEntry);
       tStart.MarkFramePending(1);
       tStart.MarkFramePending(2);
     }},
    {"TriggerCacheWrittenWithoutTheSlotLock", "lRWState",
     [](SlotInvariantTest *, tGenieAcqEntry *ptEntry) { ptEntry->SetTriggerEnabled(1); }},
    {"CamerasExchangedWhileAFrameIsPending", "AtRest",
     [](SlotInvariantTest *ptTest, tGenieAcqEntry *ptEntry) {
       static_cast<SlotInvariantBrokenTest *>(ptTest)->Start();
       static tGenieAcqEntry s_tOther;
       ptEntry->ExchangeCameraWith(&s_tOther);
     }},
};

INSTANTIATE_TEST_SUITE_P(BrokenSequences, SlotInvariantBrokenTest, testing::ValuesIn(katBroken),
                         [](const testing::TestParamInfo<tBrokenCase> &tInfo) { return tInfo.param.szName; });

TEST_F(SlotInvariantTest, SingleFrameStartedAndCompletedKeepsEveryCheckSilent) {
  StartFrame();
  EXPECT_EQ(m_tEntry.Words().lRWState, 1) << "the frame owns the one read hold";
  _AcqFinished(&m_tEntry);
  EXPECT_EQ(m_tEntry.Words().bPending, 0);
  EXPECT_EQ(m_tEntry.Words().lRWState, 0);
  EXPECT_EQ(m_tEntry.Words().ptAcqObj, nullptr);
  EXPECT_TRUE(s_asFired.empty()) << s_asFired.front();
}

TEST_F(SlotInvariantTest, LiveFirstFrameCompletedBeforeTheHandOverKeepsEveryCheckSilent) {
  {
    tFrameStart tStart(&m_tEntry);
    ASSERT_TRUE(tStart.Held());
    tStart.AttachFrameObject(&m_tObj);
    tStart.MarkFramePending(1);
    // The frame lands while the start still holds the write lock.
    _AcqFinished(&m_tEntry);
    EXPECT_EQ(m_tEntry.Words().lRWState, GENIE_WRITE_MARK - 1);
    m_tEntry.SetTriggerEnabled(0);
  }
  EXPECT_EQ(m_tEntry.Words().lRWState, 0) << "the hand-over leaves exactly the holds that remain";
  EXPECT_TRUE(s_asFired.empty()) << s_asFired.front();
}

TEST_F(SlotInvariantTest, DroppedFrameAndStartWithoutFrameKeepEveryCheckSilent) {
  StartFrame();
  // As teardown drops a frame: the hold goes with the mark, then the
  // object is forgotten.
  m_tEntry.DropPendingFrame("test");
  m_tEntry.ForgetFrameObject();
  EXPECT_EQ(m_tEntry.Words().lRWState, 0);
  {
    // A start that ends before it marks a frame gives its write lock up.
    tFrameStart tStart(&m_tEntry);
    ASSERT_TRUE(tStart.Held());
  }
  EXPECT_EQ(m_tEntry.Words().lRWState, 0);
  static tGenieAcqEntry s_tOther;
  s_tOther.ResetForSetup(&m_tRecord);
  m_tEntry.ExchangeCameraWith(&s_tOther);
  EXPECT_TRUE(s_asFired.empty()) << s_asFired.front();
}

}  // namespace
