// The fixture builder refuses what the board could not hold instead of laying a wrong tree.
#include "tests/fixture_board.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

TEST(FixtureBoardTest, RefusesDirectoriesLongerThanTheirFields) {
  ScopedTempDir dir;
  // Exactly 40 characters fit; one more would be cut off by the field and name another folder.
  const std::string fits = "\\" + std::string(34, 'r');  // + "\DATA" = 40
  BoardSpec plan;
  plan.root_text = fits;
  EXPECT_TRUE(BuildBoard(dir.path(), plan).ok());
  plan.root_text = fits + "r";
  const BuiltBoard board = BuildBoard(dir.path(), plan);
  EXPECT_FALSE(board.ok());
  EXPECT_NE(board.error.find(fits + "r\\DATA"), std::string::npos) << board.error;
}

}  // namespace
}  // namespace tovak
