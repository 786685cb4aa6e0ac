// NumberText: the blank or minus in front, nothing after.
#include "platform/number_text.h"

#include <gtest/gtest.h>

TEST(NumberText, SignPlaceAndDigits) {
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(53), " 53");
  EXPECT_EQ(NumberText(-10), "-10");
  EXPECT_EQ(NumberText(-32768), "-32768");
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
}
