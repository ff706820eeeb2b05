/* Tests of the kinds of event the stand-in refuses to make: auto-reset and
 * named events.  Handing back a manual-reset, private event instead would
 * behave unlike Windows without any sign, so creation must fail. */
#include <gtest/gtest.h>

#include "win32_services.h"

namespace {

TEST(StandInEvents, RefusesKindsItDoesNotImplement) {
  const struct {
    const char *szWhat;
    BOOL bManualReset;
    const char *szName;
  } katCases[] = {
      {"auto-reset", FALSE, nullptr},
      {"named manual-reset", TRUE, "FennickEvent"},
      {"named auto-reset", FALSE, "FennickEvent"},
  };
  for (const auto &tCase : katCases) {
    SCOPED_TRACE(tCase.szWhat);
    HANDLE hEvent = CreateEventA(nullptr, tCase.bManualReset, FALSE, tCase.szName);
    EXPECT_EQ(hEvent, nullptr);
    if (hEvent != nullptr) CloseHandle(hEvent);
  }
}

}  // namespace
