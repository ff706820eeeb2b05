// The trace of the camera library: every call the library makes, checked
// against the simulator's own call log; the frame callback, completions and
// exports; rotation past the size limit; a write that fails; eight cameras
// at once; and the settings that cannot be used.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "acq_fixture.h"
#include "diagnostics.h"
#include "field_settings.h"
#include "kernel_calls.h"
#include "trace.h"
#include "trace_file.h"

namespace {

// Runs the library's exports against simulated cameras with the trace switched on through
// environment settings, then reads the trace file back as records and compares them with the
// simulator's call log, the completion count and the exports' own results. RunScenario supplies
// one fixed sequence of calls, so a traced and an untraced run can be compared value by value. A
// changed setting is followed by ReloadDiagnostics, and a test that wants the complete file calls
// StopTrace before ReadTrace. The two write counters are process-wide and shared with the
// replacement write function.
constexpr uint32_t kOneFrameDelayUs = 500;
constexpr uint32_t kIntervalUs = 2000;

// Changes the environment alone; TearDown and StopTrace follow it with ReloadDiagnostics so that
// the running diagnostics pick it up.
void ClearSettings() {
  SetEnv(FENNICK_LOG_ENV, "");
  SetEnv(FENNICK_TRACE_ENV, "");
  SetEnv(FENNICK_TRACE_LIMIT_ENV, "");
}

// Reads the text as base 16, so "10" and "0x10" both give 16. A record without a status makes at()
// throw, which fails the test.
uint32_t StatusOf(const TraceRecord &tRecord) {
  return static_cast<uint32_t>(strtoul(tRecord.mArgs.at("status").c_str(), nullptr, 16));
}

// Keeps the records in file order, so index i is the i-th record of that kind; the result is empty
// when there is none.
std::vector<TraceRecord> OfKind(const std::vector<TraceRecord> &atRecords, const std::string &sKind) {
  std::vector<TraceRecord> atOut;
  for (const TraceRecord &tRecord : atRecords) {
    if (tRecord.sKind == sKind) atOut.push_back(tRecord);
  }
  return atOut;
}

// Writes fail from the n-th on, as on a full disk.
std::atomic<uint32_t> s_ulWrites{0};
// Zero lets every write through. With 5, writes 1 to 4 reach the file and the fifth and later ones
// fail.
std::atomic<uint32_t> s_ulFailFrom{0};

BOOL WriteThatFails(HANDLE hFile, const void *pData, DWORD dwBytes, tKernelSite) {
  // fetch_add gives the count before this call, hence the + 1. Failing calls are counted too, so a
  // test can tell whether anything was written after the first failure.
  const uint32_t ulNth = s_ulWrites.fetch_add(1) + 1;
  // Returns before the real write, so a failed call leaves no bytes in the file.
  if (s_ulFailFrom.load() != 0 && ulNth >= s_ulFailFrom.load()) return FALSE;
  return FieldFileWrite(hFile, pData, dwBytes);
}

class TraceTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    ClearSettings();
  }
  void TearDown() override {
    // The settings are cleared and the real kernel calls put back before the reload, so the reload
    // sees neither this test's settings nor its replacement write function.
    ClearSettings();
    KernelCallsRestoreDefaults();
    ReloadDiagnostics();
    AcqFixture::TearDown();
  }

  // Starts the trace into a fresh file; returns its path.
  std::string StartTrace(const std::string &sName, const std::string &sLimit = "") {
    const std::string sPath = TempPath(sName);
    SetEnv(FENNICK_TRACE_ENV, sPath);
    SetEnv(FENNICK_TRACE_LIMIT_ENV, sLimit);
    // A setting that can be used prints nothing, so any text here means the trace did not start as
    // asked.
    const std::string sOut = CaptureStdout([] { ReloadDiagnostics(); });
    EXPECT_EQ(sOut, "");
    return sPath;
  }
  // Stops it, so its file is complete.
  static void StopTrace() {
    ClearSettings();
    ReloadDiagnostics();
  }

  // The scenario: set-up of two timed cameras, a frame on each (the second
  // with a gain to program), a frame whose start fails, a short live run,
  // teardown.  Returns the exports' results and status words in order.
  std::vector<int32_t> RunScenario(std::string *psOut) {
    // Layout of the result: index 0 is the set-up, indexes 1 to 10 are five pairs of result and
    // status word, and the last is the number of completions. Tests index into it by position, so
    // a new step must keep this pattern.
    std::vector<int32_t> alSeen;
    UseDefaultCameras(2);
    EXPECT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
    EXPECT_EQ(CorSimSetTiming(kOneFrameDelayUs, kIntervalUs, 0), 0u);
    HostObject *ptCam0 = NewObject(0);
    HostObject *ptCam1 = NewObject(1);
    ptCam1->tSettings.dGain = 3.0;
    alSeen.push_back(SetUpGenie());
    *psOut = m_sSetupOut;
    *psOut += CaptureStdout([&] {
      // The value shows up in the results if the first export leaves the status unwritten. The
      // later calls reuse the variable, so one that left it alone would repeat the status before
      // it.
      int32_t iStatus = -7;
      alSeen.push_back(ztGenieAcquire(&ptCam0->tObj, 1, 10, &iStatus, &m_tGenie));
      alSeen.push_back(iStatus);
      alSeen.push_back(ztGenieAcquire(&ptCam1->tObj, 1, 11, &iStatus, &m_tGenie));
      alSeen.push_back(iStatus);
      // Armed only after both good frames, so that the next start, the one for the acquisition
      // numbered 12, takes the fault.
      EXPECT_EQ(CorSimFailNth("CorXferStart", 1, 0), 0u);
      alSeen.push_back(ztGenieAcquire(&ptCam0->tObj, 1, 12, &iStatus, &m_tGenie));
      alSeen.push_back(iStatus);
      alSeen.push_back(ztGenieLiveAcquire(&ptCam0->tObj, 1, 13, &iStatus, &m_tGenie));
      alSeen.push_back(iStatus);
      // At one frame every 2000 microseconds, 20 ms leaves time for about ten live frames before
      // the stop.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      alSeen.push_back(ztGenieLiveAcquire(&ptCam0->tObj, 0, 13, &iStatus, &m_tGenie));
      alSeen.push_back(iStatus);
    });
    *psOut += TearDownGenie();
    alSeen.push_back(static_cast<int32_t>(DoneRecorder::Count()));
    return alSeen;
  }
};

TEST_F(TraceTest, EveryCameraLibraryCallInTheSimulatorsOrderWithItsStatus) {
  const std::string sPath = StartTrace("scenario.trace");
  // RunScenario calls the exports on this thread, so its id later separates the host's records
  // from those of the library's own threads.
  const DWORD dwHostThread = KernelCurrentThreadId();
  std::string sOut;
  const std::vector<int32_t> alSeen = RunScenario(&sOut);
  StopTrace();
  const std::vector<TraceRecord> atRecords = ReadTrace(sPath);

  // The calls of this thread and of the camera library's threads, each in
  // the order the simulator logged them.
  std::vector<CorSimCall> atSimHost, atSimWorker;
  // The two groups are compared separately because calls made at the same moment on different
  // threads have no fixed order between them.
  for (const CorSimCall &tCall : LoggedCalls()) (tCall.bOnWorker ? atSimWorker : atSimHost).push_back(tCall);
  std::vector<TraceRecord> atHost, atWorker;
  for (const TraceRecord &tRecord : OfKind(atRecords, "call")) {
    (tRecord.ulTid == dwHostThread ? atHost : atWorker).push_back(tRecord);
  }
  // The lower bounds keep the comparison below from passing on two logs that are both nearly
  // empty.
  ASSERT_GT(atSimHost.size(), 40u);
  ASSERT_GT(atSimWorker.size(), 2u) << "the live run landed frames";
  for (auto [patSim, patTrace] : {std::pair{&atSimHost, &atHost}, std::pair{&atSimWorker, &atWorker}}) {
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(patTrace->size(), patSim->size());
    for (size_t i = 0; i < patSim->size(); ++i) {
      const CorSimCall &tSim = (*patSim)[i];
      const TraceRecord &tTrace = (*patTrace)[i];
      SCOPED_TRACE("call " + std::to_string(i) + ": " + tSim.szOp);
      EXPECT_EQ(tTrace.sName, tSim.szOp);
      EXPECT_EQ(StatusOf(tTrace), tSim.ulStatus);
      // The duration differs from run to run, so only its presence is checked.
      EXPECT_EQ(tTrace.mArgs.count("us"), 1u);
      if (tSim.bHasValue) {
        EXPECT_EQ(tTrace.mArgs.at("feature"), tSim.szName);
        EXPECT_EQ(tTrace.mArgs.at("value"), std::to_string(tSim.lValue));
      }
      if (tSim.hCreated != 0 && tTrace.sName == "CorXferNew") {
        EXPECT_EQ(strtoul(tTrace.mArgs.at("xfer").c_str(), nullptr, 16), tSim.hCreated);
      }
    }
  }
  // The failed start is there with the simulator's status.
  bool bFailedStart = false;
  for (const TraceRecord &tRecord : atHost) {
    bFailedStart |= tRecord.sName == "CorXferStart" && StatusOf(tRecord) == CORSIM_STATUS_INJECTED;
  }
  EXPECT_TRUE(bFailedStart);

  // Every frame callback returns on its own thread, and every completion of
  // the host's function is traced once.
  const std::vector<TraceRecord> atIn = OfKind(atRecords, "frame-in");
  const std::vector<TraceRecord> atOut = OfKind(atRecords, "frame-out");
  // Pairing by index works only while callbacks do not overlap, which holds here because the
  // scenario drives one camera at a time. The test with eight cameras counts per thread instead.
  ASSERT_EQ(atIn.size(), atOut.size());
  for (size_t i = 0; i < atIn.size(); ++i) {
    EXPECT_EQ(atIn[i].ulTid, atOut[i].ulTid);
    EXPECT_EQ(atIn[i].mArgs.at("slot"), atOut[i].mArgs.at("slot"));
  }
  EXPECT_EQ(OfKind(atRecords, "host").size(), static_cast<size_t>(alSeen.back()));

  // The exports in order, each with its result and status word.
  const std::vector<TraceRecord> atExports = OfKind(atRecords, "export-out");
  const std::vector<std::string> asWant = {"ztGenieSetup",       "ztGenieAcquire",     "ztGenieAcquire",
                                           "ztGenieAcquire",     "ztGenieLiveAcquire", "ztGenieLiveAcquire",
                                           "ztGenieTearDown"};
  ASSERT_EQ(atExports.size(), asWant.size());
  EXPECT_EQ(OfKind(atRecords, "export-in").size(), asWant.size());
  for (size_t i = 0; i < asWant.size(); ++i) EXPECT_EQ(atExports[i].sName, asWant[i]);
  EXPECT_EQ(atExports[0].mArgs.at("result"), std::to_string(alSeen[0]));
  // Export i has its result at 2i - 1 and its status at 2i. For i = 3, the acquisition whose start
  // fails, those are indexes 5 and 6. The teardown, at index 6 of the exports, has no entry to
  // compare with.
  for (size_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(atExports[i].mArgs.at("result"), std::to_string(alSeen[2 * i - 1]));
    EXPECT_EQ(atExports[i].mArgs.at("status"), std::to_string(alSeen[2 * i]));
  }
}

TEST_F(TraceTest, TraceChangesNothingTheHostSees) {
  std::string sPlainOut;
  const std::vector<int32_t> alPlain = RunScenario(&sPlainOut);
  // Called by hand to give the second run a fresh fixture, so both runs start from the same state.
  // The framework's own TearDown then ends the second one.
  TearDown();
  SetUp();
  StartTrace("unchanged.trace");
  std::string sTracedOut;
  const std::vector<int32_t> alTraced = RunScenario(&sTracedOut);
  EXPECT_EQ(alTraced, alPlain);
  EXPECT_EQ(sTracedOut, sPlainOut);
}

TEST_F(TraceTest, WriteThatFailsTurnsTheTraceOffWithOneLineAndChangesNothingElse) {
  std::string sPlainOut;
  const std::vector<int32_t> alPlain = RunScenario(&sPlainOut);
  TearDown();
  SetUp();
  s_ulWrites = 0;
  s_ulFailFrom = 5;
  // Installed before StartTrace, so that the trace's very first write already counts as number 1.
  g_tKernelCalls.pfnFileWrite.store(&WriteThatFails);
  const std::string sPath = StartTrace("failing.trace");
  std::string sTracedOut;
  const std::vector<int32_t> alTraced = RunScenario(&sTracedOut);
  EXPECT_EQ(alTraced, alPlain);
  const std::string sLine = "Fennick: the trace could not be written to " + sPath + "; the trace is off\n";
  const size_t ulAt = sTracedOut.find(sLine);
  ASSERT_NE(ulAt, std::string::npos) << sTracedOut;
  // With the one line cut out, the rest must equal the untraced output, which also shows that the
  // line was not printed twice.
  EXPECT_EQ(sTracedOut.substr(0, ulAt) + sTracedOut.substr(ulAt + sLine.size()), sPlainOut);
  EXPECT_EQ(s_ulWrites.load(), 5u) << "no write after the one that failed";
  // The setting still names the file at this point, so it is the failed write that turned the
  // trace off.
  EXPECT_FALSE(TraceOn());
  // The lines written before the failure stay.
  EXPECT_EQ(ReadTrace(sPath).size(), 3u);
}

TEST_F(TraceTest, RotatesOnceAtItsLimit) {
  const std::string sPath = StartTrace("rotated.trace", "4K");
  UseDefaultCameras(2);
  // The six rounds must write more than 4096 bytes in total, or no older file appears and the
  // checks below fail. Shorter trace lines may need more rounds.
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(SetUpGenie(), 0);
    TearDownGenie();
  }
  StopTrace();
  const std::string sOld = FileText(sPath + ".1");
  const std::string sNew = FileText(sPath);
  ASSERT_FALSE(sOld.empty());
  ASSERT_FALSE(sNew.empty());
  EXPECT_LE(sOld.size(), 4096u);
  EXPECT_LE(sNew.size(), 4096u);
  // Only one older file is kept, and each file reads as a trace.
  EXPECT_TRUE(FileText(sPath + ".1.1").empty());
  EXPECT_FALSE(ReadTrace(sPath + ".1").empty());
  EXPECT_FALSE(ReadTrace(sPath).empty());
  // Shows that "4K" was taken as 4 * 1024 bytes.
  EXPECT_NE(sOld.find("limit=4096"), std::string::npos);
}

TEST_F(TraceTest, SettingsThatCannotBeUsedSayWhyOnce) {
  const std::string sNoFolder = testing::TempDir() + "no_such_folder_fennick/x.trace";
  struct Case {
    std::string sTrace, sLimit, sLine;
  };
  // The last two cases name no trace file: a bad limit is reported even when no trace is asked
  // for. "100" is a number but below 4096, so it gets the same message as text that is no size.
  const Case atCases[] = {
      {sNoFolder, "", "Fennick: trace = \"" + sNoFolder +
                          "\" (FENNICK_TRACE) cannot be used: the file cannot be opened; no trace is written\n"},
      {"", "lots", "Fennick: trace_limit = \"lots\" (FENNICK_TRACE_LIMIT) cannot be used: not a size of at least "
                   "4096 bytes (a number, or one with K, M or G after it); the trace keeps its limit of 64 MiB\n"},
      {"", "100", "Fennick: trace_limit = \"100\" (FENNICK_TRACE_LIMIT) cannot be used: not a size of at least "
                  "4096 bytes (a number, or one with K, M or G after it); the trace keeps its limit of 64 MiB\n"},
  };
  for (const Case &tCase : atCases) {
    SCOPED_TRACE(tCase.sTrace + tCase.sLimit);
    SetEnv(FENNICK_TRACE_ENV, tCase.sTrace);
    SetEnv(FENNICK_TRACE_LIMIT_ENV, tCase.sLimit);
    // Compares the whole output, so a line printed twice fails as well.
    EXPECT_EQ(CaptureStdout([] { ReloadDiagnostics(); }), tCase.sLine);
    EXPECT_FALSE(TraceOn());
  }
}

TEST_F(TraceTest, EightCamerasAtOnceGiveWholeLinesAndEveryCallback) {
  constexpr int kCameras = 8;
  constexpr int kFramesEach = 15;
  UseDefaultCameras(kCameras);
  ASSERT_EQ(CorSimSetMode(CORSIM_MODE_TIMED), 0u);
  ASSERT_EQ(CorSimSetTiming(200, 1000, 300), 0u);
  const std::string sPath = StartTrace("eight.trace");
  std::vector<HostObject *> aptHosts;
  for (int i = 0; i < kCameras; ++i) aptHosts.push_back(NewObject(static_cast<int16_t>(i)));
  std::atomic<int> iFailures{0};
  ASSERT_EQ(SetUpGenie(), 0);
  CaptureStdout([&] {
    std::vector<std::thread> atThreads;
    for (int i = 0; i < kCameras; ++i) {
      // i is captured by value because the loop changes it while the threads run. The rest is
      // captured by reference, which holds because the threads are joined before these variables
      // go out of scope.
      atThreads.emplace_back([&, i] {
        for (int n = 0; n < kFramesEach; ++n) {
          int32_t iStatus = -7;
          if (ztGenieAcquire(&aptHosts[i]->tObj, 1, n, &iStatus, &m_tGenie) != 0 || iStatus != 0) ++iFailures;
        }
      });
    }
    for (std::thread &tThread : atThreads) tThread.join();
  });
  TearDownGenie();
  StopTrace();
  EXPECT_EQ(iFailures.load(), 0);
  const std::vector<TraceRecord> atRecords = ReadTrace(sPath);
  // Per thread, every frame-in is followed by its frame-out.
  std::map<uint32_t, int> mOpen;
  std::map<std::string, int> mFramesPerSlot;
  for (const TraceRecord &tRecord : atRecords) {
    if (tRecord.sKind == "frame-in") ++mOpen[tRecord.ulTid];
    if (tRecord.sKind == "frame-out") {
      // Compares the count before it is lowered, so it must be exactly 1: a frame-out on its own
      // finds 0, and two frame-ins in a row leave 2.
      EXPECT_EQ(mOpen[tRecord.ulTid]--, 1) << "frame-out without frame-in on thread " << tRecord.ulTid;
      ++mFramesPerSlot[tRecord.mArgs.at("slot")];
    }
  }
  for (const auto &[ulTid, iOpen] : mOpen) EXPECT_EQ(iOpen, 0) << ulTid;
  EXPECT_EQ(mFramesPerSlot.size(), static_cast<size_t>(kCameras));
  EXPECT_EQ(OfKind(atRecords, "host").size(), DoneRecorder::Count());
  EXPECT_EQ(DoneRecorder::Count(), static_cast<size_t>(kCameras * kFramesEach));
  // With 8 cameras and 15 frames each this is 2 + 120 = 122, the 2 being set-up and teardown.
  EXPECT_EQ(OfKind(atRecords, "export-out").size(), static_cast<size_t>(2 + kCameras * kFramesEach));
}

}  // namespace
