// The integration suite's entry: GoogleTest, with one rule added.  Run as
// root inside the namespaces, the suite must not skip anything; without
// root it says once, in a line ctest looks for, why it skipped everything.
#include <gtest/gtest.h>
#include <stdio.h>

#include "netns_guard.h"

namespace {

constexpr size_t kulWhySize = 256;
// ctest's SKIP_REGULAR_EXPRESSION for this suite matches this line.
constexpr char kszSkippedLine[] = "aravis integration suite skipped: %s\n";

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char szWhy[kulWhySize];
  const eArvNetnsVerdict eVerdict = ArvNetnsCheck(szWhy, sizeof(szWhy));
  if (eVerdict == kArvNetnsNotRoot) printf(kszSkippedLine, szWhy);
  const int iResult = RUN_ALL_TESTS();
  // A filter that matches nothing would otherwise pass as a run.
  if (eVerdict != kArvNetnsNotRoot && ::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
    printf("aravis integration suite: no test matched the filter\n");
    return 1;
  }
  const int iSkipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
  if (eVerdict != kArvNetnsNotRoot && iSkipped > 0) {
    printf("aravis integration suite: %d test(s) skipped although the cameras were there\n", iSkipped);
    return 1;
  }
  return iResult;
}
