// Network entries on board trees laid by the fixture builder.
#include "bbsdata/net_config.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/board_test.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

class NetConfigTest : public BoardTest {};

TEST_F(NetConfigTest, NetworkEntriesAreTheStoredValues) {
  ASSERT_NO_FATAL_FAILURE(Build({.net_files = {
                                     {1, "NetName=Test Net\r\nSystemID=1234\r\nsystemid=99\r\n"},
                                     {2, "Hub=1\r\nSYSTEMID = 1234\r\n"},
                                     {12, "systemid=12\r\n"},
                                 }}));
  struct Case {
    int32_t network;
    std::string key;
    std::string expected;
  };
  const Case cases[] = {
      {1, "systemid", "1234"},   // the first matching line
      {2, "systemid", " 1234"},  // the value keeps its spaces
      {12, "systemid", "12"},   {1, "hub", ""},
      {3, "systemid", ""},  // no NET.3: no value, no failure
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetNetEntry(board_.sys_paths, c.network, c.key), c.expected)
        << "NET." << c.network << " " << c.key;
  }
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace tovak
