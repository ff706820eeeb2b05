// The backend's settings from the environment: every stream setting's
// forms, the per-camera inter-packet delay, and malformed values, which
// keep the default and say so on standard error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "arv_settings.h"
#include "stream_env.h"

namespace {

// Each case puts a set of variables into the process environment, asks the backend for the
// settings of one camera, and compares both the returned record and the text printed on standard
// error with what the case expects. The environment is shared by the whole process, so the stream
// variables are cleared before and after each case. Expected records start from the defaults and
// list only what differs. The camera's name matters too: the packet-delay entries are matched
// against it, and its serial number is the FNK2 at its end.
constexpr char kszCamera[] = "Aravis-Fake-FNK2";

// One row of the table below. The name becomes part of the test's name, so GoogleTest needs it to
// be unique and made of letters and digits.
struct SettingsCase {
  const char *szName;
  std::vector<EnvValue> atEnv;
  tArvStreamSettings tWant;
  std::vector<std::string> asWantNotices;  // each must be on standard error; none when empty
};

// Test names say the case; GoogleTest would print the bytes instead.
void PrintTo(const SettingsCase &tCase, std::ostream *pOut) { *pOut << tCase.szName; }

// Builds an expected record by letting the callback alter a default one, so a case states only its
// differences. The plain function pointer takes a lambda only if it captures nothing.
tArvStreamSettings With(void (*pfnChange)(tArvStreamSettings *)) {
  tArvStreamSettings tSettings;
  pfnChange(&tSettings);
  return tSettings;
}

class Settings : public ::testing::TestWithParam<SettingsCase> {
 protected:
  // Clearing first keeps a variable set in the developer's shell from changing a case that expects
  // defaults.
  void SetUp() override { ClearStreamVariables(); }
  void TearDown() override { ClearStreamVariables(); }
};

TEST_P(Settings, AreReadFromTheEnvironment) {
  const SettingsCase &tCase = GetParam();
  SetEnvValues(tCase.atEnv);
  ::testing::internal::CaptureStderr();
  // The notices are printed during this call, so the capture has to start before it and end after
  // it.
  const tArvStreamSettings tHave = ArvStreamSettingsFor(kszCamera);
  const std::string sPrinted = ::testing::internal::GetCapturedStderr();
  const tArvStreamSettings &tWant = tCase.tWant;
  // Fields are compared one by one so that a failure names the field. A field added to the record
  // goes unchecked until it gets its own line here.
  EXPECT_EQ(tHave.bSocketBufferAuto, tWant.bSocketBufferAuto);
  EXPECT_EQ(tHave.ulSocketBufferBytes, tWant.ulSocketBufferBytes);
  EXPECT_EQ(tHave.ulPacketTimeoutUs, tWant.ulPacketTimeoutUs);
  EXPECT_EQ(tHave.ulFrameRetentionUs, tWant.ulFrameRetentionUs);
  EXPECT_EQ(tHave.bPacketResend, tWant.bPacketResend);
  EXPECT_EQ(tHave.bPacketSizeAuto, tWant.bPacketSizeAuto);
  EXPECT_EQ(tHave.ulPacketSize, tWant.ulPacketSize);
  EXPECT_EQ(tHave.bPacketDelaySet, tWant.bPacketDelaySet);
  EXPECT_EQ(tHave.llPacketDelayNs, tWant.llPacketDelayNs);
  // A case without notices demands complete silence, so a warning about a valid value fails it.
  if (tCase.asWantNotices.empty()) {
    EXPECT_EQ(sPrinted, "");
  }
  // Notices are matched as substrings, so a case may give only the start of a message; extra
  // output beside them is not detected.
  for (const std::string &sNotice : tCase.asWantNotices) {
    EXPECT_NE(sPrinted.find(sNotice), std::string::npos) << "missing \"" << sNotice << "\" in:\n" << sPrinted;
  }
}

// In the malformed and out-of-range cases the expected record is the plain default one, so a
// rejected value must leave no trace in the result. The long timeout has 23 digits, more than a
// 64-bit integer holds, which catches a parser that wraps or clamps silently.
INSTANTIATE_TEST_SUITE_P(
    Values, Settings,
    ::testing::Values(
        SettingsCase{"Defaults", {}, tArvStreamSettings{}, {}},
        SettingsCase{"Fixed",
                     {{FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "4M"},
                      {FENNICK_ARAVIS_ENV_PACKET_TIMEOUT, "5000"},
                      {FENNICK_ARAVIS_ENV_FRAME_RETENTION, "250000"},
                      {FENNICK_ARAVIS_ENV_PACKET_RESEND, "off"},
                      {FENNICK_ARAVIS_ENV_PACKET_SIZE, "8192"},
                      {FENNICK_ARAVIS_ENV_PACKET_DELAY, "3000"}},
                     With([](tArvStreamSettings *p) {
                       // A fixed size must also switch the automatic choice off; the size alone
                       // would not match.
                       p->bSocketBufferAuto = false;
                       // 4M counts in binary units: 4 × 1048576 = 4194304 bytes.
                       p->ulSocketBufferBytes = 4u << 20;
                       p->ulPacketTimeoutUs = 5000;
                       p->ulFrameRetentionUs = 250000;
                       p->bPacketResend = false;
                       p->bPacketSizeAuto = false;
                       p->ulPacketSize = 8192;
                       p->bPacketDelaySet = true;
                       p->llPacketDelayNs = 3000;
                     }),
                     {}},
        SettingsCase{"AutoSpelledOut",
                     {{FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "AUTO"}, {FENNICK_ARAVIS_ENV_PACKET_SIZE, "auto"},
                      {FENNICK_ARAVIS_ENV_PACKET_RESEND, "yes"}, {FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "auto"}},
                     tArvStreamSettings{}, {}},
        SettingsCase{"KibiSuffix", {{FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "512k"}},
                     With([](tArvStreamSettings *p) {
                       p->bSocketBufferAuto = false;
                       // The lower-case k multiplies by 1024, so 512k is 524288 bytes.
                       p->ulSocketBufferBytes = 512u << 10;
                     }),
                     {}},
        // The entry that names this camera, by its serial number, wins over
        // the delay for every camera, wherever it stands.
        SettingsCase{"DelayNamedBySerial", {{FENNICK_ARAVIS_ENV_PACKET_DELAY, "FNK1=100,FNK2=2500,7000"}},
                     With([](tArvStreamSettings *p) {
                       p->bPacketDelaySet = true;
                       // FNK1=100 names another camera and 7000 names none, so the middle entry
                       // gives 2500.
                       p->llPacketDelayNs = 2500;
                     }),
                     {}},
        SettingsCase{"DelayForTheOthers", {{FENNICK_ARAVIS_ENV_PACKET_DELAY, "7000,FNK1=100"}},
                     With([](tArvStreamSettings *p) {
                       p->bPacketDelaySet = true;
                       // No entry names FNK2, so the bare 7000 applies even though a named entry
                       // follows it.
                       p->llPacketDelayNs = 7000;
                     }),
                     {}},
        SettingsCase{"DelayForAnotherCameraOnly", {{FENNICK_ARAVIS_ENV_PACKET_DELAY, "Aravis-Fake-FNK1=100"}},
                     tArvStreamSettings{}, {}},
        SettingsCase{"Malformed",
                     {{FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "lots"},
                      {FENNICK_ARAVIS_ENV_PACKET_TIMEOUT, "-5"},
                      {FENNICK_ARAVIS_ENV_FRAME_RETENTION, "100ms"},
                      {FENNICK_ARAVIS_ENV_PACKET_RESEND, "sometimes"},
                      {FENNICK_ARAVIS_ENV_PACKET_SIZE, "9000x"},
                      {FENNICK_ARAVIS_ENV_PACKET_DELAY, "FNK2=soon"}},
                     tArvStreamSettings{},
                     {"FENNICK_ARAVIS_SOCKET_BUFFER=lots is neither \"auto\" nor a size",
                      "FENNICK_ARAVIS_PACKET_TIMEOUT_US=-5 is not a whole number of microseconds from 0 to 10000000; "
                      "using 20000",
                      "FENNICK_ARAVIS_FRAME_RETENTION_US=100ms is not a whole number of microseconds from 0 to "
                      "10000000; using 100000",
                      "FENNICK_ARAVIS_PACKET_RESEND=sometimes is neither \"on\" nor \"off\"; using on",
                      "FENNICK_ARAVIS_PACKET_SIZE=9000x is neither \"auto\" nor a size from 576 to 16000 bytes",
                      "FENNICK_ARAVIS_PACKET_DELAY_NS: entry \"FNK2=soon\" is neither"}},
        SettingsCase{"OutOfRange",
                     {{FENNICK_ARAVIS_ENV_SOCKET_BUFFER, "2048M"},
                      {FENNICK_ARAVIS_ENV_PACKET_SIZE, "100"},
                      {FENNICK_ARAVIS_ENV_PACKET_TIMEOUT, "99999999999999999999999"}},
                     tArvStreamSettings{},
                     {"FENNICK_ARAVIS_SOCKET_BUFFER=2048M", "FENNICK_ARAVIS_PACKET_SIZE=100",
                      "FENNICK_ARAVIS_PACKET_TIMEOUT_US=99999999999999999999999"}}),
    [](const ::testing::TestParamInfo<SettingsCase> &tInfo) { return tInfo.param.szName; });

// This test does not use the fixture, so it unsets the variable itself at both ends; a value left
// behind could reach later tests in the same process. An unset variable reads as an empty string.
TEST(PixelFormatSetting, IsTheVariableOrNothing) {
  unsetenv(FENNICK_ARAVIS_ENV_PIXEL_FORMAT);
  EXPECT_EQ(ArvPixelFormatSetting(), "");
  setenv(FENNICK_ARAVIS_ENV_PIXEL_FORMAT, "BayerRG8", 1);
  EXPECT_EQ(ArvPixelFormatSetting(), "BayerRG8");
  unsetenv(FENNICK_ARAVIS_ENV_PIXEL_FORMAT);
}

}  // namespace
