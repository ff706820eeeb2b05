// What each acquisition export answers when the record is missing or not
// set up, or the object names no open camera slot: one table, five
// exports, whose answers differ on purpose.  None of them may call the
// camera library, call the host, write the state word or leave a lock held.
#include <string>
#include <vector>

#include "acq_fixture.h"
#include "atomic_field.h"
#include "genie.h"

namespace {

// The kind selects the expected answers. kNoObject differs from kSlot only in the wait export,
// which succeeds with status 0 when there is no object.
enum Kind { kRecord, kSlot, kNoObject };  // what is wrong

struct RefusalCase {
  const char *szName;
  Kind eKind;
  // Gets the record and object to damage in place, and the addresses of the two pointers handed to
  // the exports, so that a case can swap a pointer and leave the real record intact.
  void (*pfnSpoil)(tGenie *ptGenie, HostObject *ptHost, tAcqObject **pptObj, tGenie **pptGenie);
};

class RefusalTest : public AcqFixture, public testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    // Camera 1 is found but its device cannot be opened.
    UseCameras({SimCamera{}, SimCamera{"", 640, 480, true}});
    ASSERT_EQ(SetUpGenie(), 0);
    // Set-up succeeds as a whole although camera 1 did not open. The DeviceNotOpen case needs
    // exactly this: a mapped slot whose device is closed.
    ASSERT_EQ(m_tGenie.atCamDev[1].bOpen, 0);
    m_ptHost = NewObject(0);
    m_ptObj = &m_ptHost->tObj;
    m_ptRecord = &m_tGenie;
    // Spoiling comes after a good set-up, so one thing is wrong per case. The call log is cleared
    // last, which makes a count of zero speak for the exports alone.
    GetParam().pfnSpoil(&m_tGenie, m_ptHost, &m_ptObj, &m_ptRecord);
    CorSimClearCalls();
  }
  void TearDown() override {
    // Teardown gets the record as set-up left it.
    m_tGenie.lMagic = GENIE_MAGIC;
    // Host cameras 0 and 1 map to slots 0 and 1, the rest to -1. The loop undoes the case that
    // puts 9 into element 0.
    for (int32_t k = 0; k < GENIE_MAX_CAMS; ++k) m_tGenie.aiCamMap[k] = k < 2 ? k : -1;
    AcqFixture::TearDown();
  }

  // Nothing happened beyond the answer.
  void ExpectNoEffect() {
    EXPECT_EQ(CorSimCallCount(), 0u) << "no camera-library call";
    EXPECT_EQ(DoneRecorder::Count(), 0u);
    // These checks look at the fixture's record even when the exports were given a null or another
    // one.
    EXPECT_EQ(m_tGenie.lRWState, 0);
    EXPECT_EQ(SlotLockWord(0), 0);
    EXPECT_EQ(Pending(0), 0);
    EXPECT_EQ(m_tGenie.bLive, 0);
  }

  HostObject *m_ptHost = nullptr;
  tAcqObject *m_ptObj = nullptr;
  tGenie *m_ptRecord = nullptr;
};

// At namespace scope because the spoil functions are lambdas without captures, which can convert
// to plain function pointers but cannot reach a test's locals.
tGenie g_tNeverSetUp{};

TEST_P(RefusalTest, EachExportAnswersAsItsOwn) {
  const Kind eKind = GetParam().eKind;
  const bool bRecord = eKind == kRecord;
  int32_t iStatus = -7;

  EXPECT_EQ(ztGenieAcquire(m_ptObj, 1, 5, &iStatus, m_ptRecord), -1);
  EXPECT_EQ(iStatus, bRecord ? GENIE_STATUS_NOT_SET_UP : GENIE_STATUS_NO_SLOT);

  // Waiting for no object at all is nothing to refuse.
  EXPECT_EQ(ztGenieWaitAcquire(m_ptObj, 0, 0, &iStatus, m_ptRecord), eKind == kNoObject ? 0 : -1);
  // The status still holds the refusal code of the call before, so the 0 expected for a null
  // object has to be written by the wait itself.
  EXPECT_EQ(iStatus, bRecord ? GENIE_STATUS_NOT_SET_UP : eKind == kNoObject ? 0 : GENIE_STATUS_NO_SLOT);

  int32_t iState = 77;
  int32_t iError = -7;
  EXPECT_EQ(ztGenieAcquireStatus(m_ptObj, &iState, &iError, m_ptRecord), -1);
  // The status export gives this one code for every kind, even for a missing record, where the
  // acquire, wait and live exports answer GENIE_STATUS_NOT_SET_UP.
  EXPECT_EQ(iError, GENIE_STATUS_NO_SLOT_TRIGGER);
  EXPECT_EQ(iState, 77) << "the state word is not written";

  // Stopping is refused just like starting.
  for (int32_t bStart : {1, 0}) {
    SCOPED_TRACE(bStart);
    EXPECT_EQ(ztGenieLiveAcquire(m_ptObj, bStart, 5, &iStatus, m_ptRecord), -1);
    EXPECT_EQ(iStatus, bRecord ? GENIE_STATUS_NOT_SET_UP : GENIE_STATUS_NO_SLOT);
  }

  // Here the result and the status word disagree on purpose: without a usable slot the call
  // returns 0, and only the status tells of the refusal.
  EXPECT_EQ(ztGenieTriggerAsyncAcquire(m_ptObj, m_ptRecord, &iStatus), bRecord ? -1 : 0);
  EXPECT_EQ(iStatus, GENIE_STATUS_NO_SLOT_TRIGGER);

  ExpectNoEffect();
}

// The status pointers are optional. The results must match those of the test above, so a caller
// who passes null still learns as much as the return value tells.
TEST_P(RefusalTest, NullStatusWordsAreNotWritten) {
  const Kind eKind = GetParam().eKind;
  EXPECT_EQ(ztGenieAcquire(m_ptObj, 1, 5, nullptr, m_ptRecord), -1);
  EXPECT_EQ(ztGenieWaitAcquire(m_ptObj, 0, 0, nullptr, m_ptRecord), eKind == kNoObject ? 0 : -1);
  EXPECT_EQ(ztGenieAcquireStatus(m_ptObj, nullptr, nullptr, m_ptRecord), -1);
  EXPECT_EQ(ztGenieLiveAcquire(m_ptObj, 1, 5, nullptr, m_ptRecord), -1);
  EXPECT_EQ(ztGenieTriggerAsyncAcquire(m_ptObj, m_ptRecord, nullptr), eKind == kRecord ? -1 : 0);
  ExpectNoEffect();
}

// The slot cases break successive steps of one lookup: settings, host camera number, map element,
// open device. Host camera 8 or -1 fails on the number, 3 finds -1 in the map, element 0 holding 9
// names no slot, and host camera 1 reaches slot 1, whose device is closed.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    testing::Values(
        RefusalCase{"NullRecord", kRecord, [](tGenie *, HostObject *, tAcqObject **, tGenie **pptG) { *pptG = nullptr; }},
        RefusalCase{"RecordNeverSetUp", kRecord,
                    [](tGenie *, HostObject *, tAcqObject **, tGenie **pptG) { *pptG = &g_tNeverSetUp; }},
        RefusalCase{"RecordWithWrongMagic", kRecord,
                    [](tGenie *ptG, HostObject *, tAcqObject **, tGenie **) { ptG->lMagic = GENIE_MAGIC + 1; }},
        RefusalCase{"HostCameraEight", kSlot,
                    [](tGenie *, HostObject *ptH, tAcqObject **, tGenie **) { ptH->tSettings.nHostCam = 8; }},
        RefusalCase{"NegativeHostCamera", kSlot,
                    [](tGenie *, HostObject *ptH, tAcqObject **, tGenie **) { ptH->tSettings.nHostCam = -1; }},
        RefusalCase{"MapElementBeyondTheSlots", kSlot,
                    [](tGenie *ptG, HostObject *, tAcqObject **, tGenie **) { ptG->aiCamMap[0] = 9; }},
        RefusalCase{"UnmappedHostCamera", kSlot,
                    [](tGenie *, HostObject *ptH, tAcqObject **, tGenie **) { ptH->tSettings.nHostCam = 3; }},
        RefusalCase{"DeviceNotOpen", kSlot,
                    [](tGenie *, HostObject *ptH, tAcqObject **, tGenie **) { ptH->tSettings.nHostCam = 1; }},
        RefusalCase{"NullObject", kNoObject,
                    [](tGenie *, HostObject *, tAcqObject **pptO, tGenie **) { *pptO = nullptr; }},
        RefusalCase{"NullSettings", kSlot,
                    [](tGenie *, HostObject *ptH, tAcqObject **, tGenie **) { ptH->tObj.ptSettings = nullptr; }}),
    [](const testing::TestParamInfo<RefusalCase> &tInfo) { return std::string(tInfo.param.szName); });

}  // namespace
