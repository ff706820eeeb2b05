// Where the library's printed lines go: standard output by default, byte for
// byte, or the place the "log" setting names, from the environment or from
// fennick.cfg beside the library; and the one line that says a setting
// cannot be used.
#include <gtest/gtest.h>
#include <stdio.h>

#include <mutex>
#include <regex>
#include <string>

#include "diagnostics.h"
#include "field_settings.h"
#include "genie_fixture.h"
#include "kernel_calls.h"
#include "status_printer.h"
#include "trace_file.h"

namespace {

// Guards s_sDebugger while the debugger hook appends to it, so pieces handed over from different
// threads cannot corrupt the string.
std::mutex s_tDebuggerLock;
std::string s_sDebugger;  // what the debugger was handed

// Appends rather than replaces, so the text of several calls adds up to one string that can be
// compared with the whole expected output.
void RecordDebugger(const char *szText, tKernelSite) {
  std::lock_guard<std::mutex> tGuard(s_tDebuggerLock);
  s_sDebugger += szText;
}

std::string s_sFolder;  // the folder the library is said to lie in

// The size check counts the terminating null but the returned length does not: a folder of 10
// characters needs ulSize of at least 11 and returns 10. One that does not fit returns 0 and
// leaves the buffer untouched.
size_t FolderOfTest(char *szFolder, size_t ulSize, tKernelSite) {
  if (s_sFolder.size() + 1u > ulSize) return 0;
  snprintf(szFolder, ulSize, "%s", s_sFolder.c_str());
  return s_sFolder.size();
}

// The environment belongs to the process and outlives a test, so both SetUp and TearDown call this
// to keep one test's settings out of the next.
void ClearSettings() {
  SetEnv(FENNICK_LOG_ENV, "");
  SetEnv(FENNICK_TRACE_ENV, "");
  SetEnv(FENNICK_TRACE_LIMIT_ENV, "");
}

// Two lines the library prints, one of them the status printer's four.
void PrintSomeLines() {
  PrintLine("ztGenieTearDown complete\n");
  PrintCorStatus(CORSIM_STATUS_INJECTED);
}

class FieldLogTest : public GenieFixture {
 protected:
  void SetUp() override {
    GenieFixture::SetUp();
    ClearSettings();
    s_sDebugger.clear();
    g_tKernelCalls.pfnDebuggerWrite.store(&RecordDebugger);
  }
  void TearDown() override {
    ClearSettings();
    KernelCallsRestoreDefaults();
    // Reloads only after the variables are cleared and the default hooks are back, so that the
    // diagnostics no longer depend on this test's folder or debugger hook.
    ReloadDiagnostics();
    GenieFixture::TearDown();
  }

  // Reads the settings again and prints the lines; what reached standard
  // output and standard error.
  void Print(std::string *psOut, std::string *psErr) {
    testing::internal::CaptureStderr();
    *psOut = CaptureStdout([] {
      // Reloading inside both captures means that a complaint about an unusable setting is caught
      // together with the lines that follow it.
      ReloadDiagnostics();
      PrintSomeLines();
    });
    *psErr = testing::internal::GetCapturedStderr();
  }

  // Reloads whatever settings are in force, so a caller clears them first to get the plain text
  // that the other destinations are compared with.
  static std::string Expected() {
    return CaptureStdout([] {
      ReloadDiagnostics();
      PrintSomeLines();
    });
  }
};

TEST_F(FieldLogTest, DefaultIsStandardOutputByteForByte) {
  char szId[256] = "", szInfo[256] = "", szLevel[256] = "", szModule[256] = "";
  // The expected texts come from the camera library itself, so the test pins the layout of the
  // lines and not the wording of the status.
  CorManGetStatusTextEx(CORSIM_STATUS_INJECTED, szId, 256, szInfo, 256, szLevel, 256, szModule, 256);
  std::string sOut;
  std::string sErr;
  Print(&sOut, &sErr);
  EXPECT_EQ(sOut, "ztGenieTearDown complete\nGenie Error ID: " + std::string(szId) + "\n  Info: " + szInfo +
                      "\n  Level: " + szLevel + "\n  Module: " + szModule + "\n");
  EXPECT_EQ(sErr, "");
  EXPECT_EQ(s_sDebugger, "");
}

TEST_F(FieldLogTest, EachDestinationGetsTheLinesAndStandardOutputNone) {
  ClearSettings();
  const std::string sPlain = Expected();
  const std::string sLogPath = TempPath("log_destination.log");
  struct Case {
    std::string sSetting;
    bool bStdout, bStderr, bDebugger, bFile;
  };
  // Exactly one flag is true in each case, so each run also checks that the other destinations
  // named here stay empty.
  const Case atCases[] = {
      {"stdout", true, false, false, false},
      {"stderr", false, true, false, false},
      {"debugger", false, false, true, false},
      {"file:" + sLogPath, false, false, false, true},
  };
  for (const Case &tCase : atCases) {
    SCOPED_TRACE(tCase.sSetting);
    // The hook only appends, so without this the text of an earlier case would count against the
    // next one.
    s_sDebugger.clear();
    SetEnv(FENNICK_LOG_ENV, tCase.sSetting);
    std::string sOut;
    std::string sErr;
    Print(&sOut, &sErr);
    EXPECT_EQ(sOut, tCase.bStdout ? sPlain : "");
    EXPECT_EQ(sErr, tCase.bStderr ? sPlain : "");
    EXPECT_EQ(s_sDebugger, tCase.bDebugger ? sPlain : "");
    if (tCase.bFile) {
      ReloadDiagnostics();  // closes the log file
      const std::string sLog = FileText(sLogPath);
      // Every line of the text, each with the time and the thread in front.
      const std::regex tStamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[\d+\] )");
      EXPECT_EQ(std::regex_replace(sLog, tStamp, ""), sPlain) << sLog;
      size_t ulLines = 0;
      // Counts the stamps as well, because removing them would give the same text if the status
      // printer's four lines shared one. One teardown line and four status lines make five stamps.
      for (char c : sPlain) ulLines += c == '\n' ? 1u : 0u;
      EXPECT_EQ(std::distance(std::sregex_iterator(sLog.begin(), sLog.end(), tStamp), std::sregex_iterator()),
                static_cast<long>(ulLines));
    }
  }
}

TEST_F(FieldLogTest, LogFileIsAppendedToNotReplaced) {
  const std::string sLogPath = TempPath("log_append.log");
  {
    // Opening with "wb" drops anything an earlier run left, so the host's line is certain to be
    // the first in the file.
    FILE *pFile = fopen(sLogPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    fputs("the host's own line\n", pFile);
    fclose(pFile);
  }
  SetEnv(FENNICK_LOG_ENV, "file:" + sLogPath);
  std::string sOut;
  std::string sErr;
  Print(&sOut, &sErr);
  ReloadDiagnostics();
  const std::string sLog = FileText(sLogPath);
  // Searching backwards from position 0 can match only at the very start, so this fails if the
  // host's line was overwritten or moved.
  EXPECT_EQ(sLog.rfind("the host's own line\n", 0), 0u) << sLog;
  EXPECT_NE(sLog.find("] ztGenieTearDown complete\n"), std::string::npos) << sLog;
}

TEST_F(FieldLogTest, SettingThatCannotBeUsedIsOneLineAndLinesStayOnStandardOutput) {
  ClearSettings();
  const std::string sPlain = Expected();
  // The missing parent folder is what makes opening fail, since opening a file for writing does
  // not create folders.
  const std::string sNoFolder = testing::TempDir() + "no_such_folder_fennick/x.log";
  struct Case {
    std::string sValue;
    std::string sLine;
  };
  const Case atCases[] = {
      {"syslog", "Fennick: log = \"syslog\" (FENNICK_LOG) cannot be used: unknown value (stdout, stderr, debugger or "
                 "file:PATH); lines stay on standard output\n"},
      {"file:" + sNoFolder, "Fennick: log = \"file:" + sNoFolder +
                                "\" (FENNICK_LOG) cannot be used: the file cannot be opened; lines stay on standard "
                                "output\n"},
      {"file:", "Fennick: log = \"file:\" (FENNICK_LOG) cannot be used: the file cannot be opened; lines stay on "
                "standard output\n"},
  };
  for (const Case &tCase : atCases) {
    SCOPED_TRACE(tCase.sValue);
    SetEnv(FENNICK_LOG_ENV, tCase.sValue);
    std::string sOut;
    std::string sErr;
    Print(&sOut, &sErr);
    // An exact comparison: the complaint comes once, ahead of the lines, and none of them is lost.
    EXPECT_EQ(sOut, tCase.sLine + sPlain);
    EXPECT_EQ(sErr, "");
  }
}

TEST_F(FieldLogTest, SettingsFileBesideTheLibraryAndTheEnvironmentWins) {
  s_sFolder = testing::TempDir();
  g_tKernelCalls.pfnLibraryFolder.store(&FolderOfTest);
  const std::string sCfg = s_sFolder + FENNICK_SETTINGS_FILE;
  {
    FILE *pFile = fopen(sCfg.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    // Covers a whole-line comment, an indented setting with a comment behind it, and a word that
    // is no setting.
    fputs("# where the lines go\n  log = stderr   # not the console\nbogus\n", pFile);
    fclose(pFile);
  }
  ClearSettings();
  std::string sOut;
  std::string sErr;
  Print(&sOut, &sErr);
  // Only the complaint about "bogus" reaches standard output; the printed lines follow the file's
  // log = stderr, so one bad line does not spoil the good one.
  EXPECT_EQ(sOut, "Fennick: \"bogus\" (" + sCfg +
                      ") cannot be used: no such setting (log, trace or trace_limit); it is ignored\n");
  EXPECT_NE(sErr.find("ztGenieTearDown complete\n"), std::string::npos) << sErr;

  // The file still says stderr, so an empty standard error shows that the environment overrides
  // it.
  SetEnv(FENNICK_LOG_ENV, "debugger");
  Print(&sOut, &sErr);
  EXPECT_EQ(sErr, "");
  EXPECT_NE(s_sDebugger.find("ztGenieTearDown complete\n"), std::string::npos);
  // The temporary folder is shared, so a file left here could be picked up by a later test that
  // uses the same folder.
  remove(sCfg.c_str());
}

}  // namespace
