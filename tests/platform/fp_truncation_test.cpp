/* Test that double arithmetic is IEEE 64-bit in this build.
 *
 * With the x87 unit (the 32-bit compilers' default) a product keeps 80 bits
 * and truncates to one less than a 64-bit double does: 33299 for
 * 33.3 * 1000.0.  The library's millisecond conversions would then disagree
 * with a 64-bit or MSVC build.  The operands are volatile so the compiler
 * cannot fold the product at compile time in 64-bit arithmetic.
 */
#include <gtest/gtest.h>

namespace {

struct tTruncationCase {
  double dValue;
  double dScale;
  int iExpected;
};

const tTruncationCase katCases[] = {
    {33.3, 1000.0, 33300},
    {0.15, 1000.0, 150},
};

TEST(FloatingPoint, ProductTruncatesAsIeeeDouble) {
  for (const tTruncationCase &tCase : katCases) {
    volatile double dValue = tCase.dValue;
    volatile double dScale = tCase.dScale;
    const int iTruncated = static_cast<int>(dValue * dScale);
    EXPECT_EQ(iTruncated, tCase.iExpected) << tCase.dValue << " * " << tCase.dScale;
  }
}

}  // namespace
