// The listing's time stamps: seconds since 1970 as a UTC date, before 1970 too.
#include "dump/text_listing.h"

#include <gtest/gtest.h>

namespace tovak::dump {
namespace {

TEST(TextListingTest, UtcText) {
  EXPECT_EQ(UtcText(0), "1970-01-01 00:00:00 UTC");
  EXPECT_EQ(UtcText(1372442709), "2013-06-28 18:05:09 UTC");
  EXPECT_EQ(UtcText(951782400), "2000-02-29 00:00:00 UTC");
  EXPECT_EQ(UtcText(-1), "1969-12-31 23:59:59 UTC");
  EXPECT_EQ(UtcText(2147483647), "2038-01-19 03:14:07 UTC");
}

}  // namespace
}  // namespace tovak::dump
