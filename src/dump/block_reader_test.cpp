// Block reads give the file's bytes whatever the pieces asked for: inside a block, across block
// edges, larger than a block, and short at the end.
#include "dump/block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

TEST(BlockReaderTest, PiecesOfAnySizeReadTheFileAsItIs) {
  ScopedTempDir dir;
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7 % 251));
  ASSERT_TRUE(WriteFileBytes(dir.File("F.BIN"), bytes));
  BlockReader reader(64);
  ASSERT_TRUE(reader.Open(dir.File("F.BIN")).ok());
  EXPECT_EQ(reader.size(), 1000);
  const struct {
    int64_t offset;
    size_t n;
    size_t expected;
  } cases[] = {
      {0, 10, 10},     {10, 54, 54}, {60, 10, 10},  // across the edge of the first block
      {5, 10, 10},                                  // back before the block read last
      {100, 300, 300},                              // larger than a block
      {990, 64, 10},   {1000, 5, 0}, {5000, 5, 0},  // at and past the end
  };
  for (const auto& c : cases) {
    std::string got(c.n, '?');
    size_t count = 99;
    ASSERT_TRUE(reader.Read(c.offset, got.data(), c.n, &count).ok()) << c.offset;
    ASSERT_EQ(count, c.expected) << c.offset;
    EXPECT_EQ(got.substr(0, count),
              bytes.substr(static_cast<size_t>(std::min<int64_t>(c.offset, 1000)), c.expected))
        << c.offset;
  }
}

TEST(BlockReaderTest, MissingFilesAndDirectoriesDoNotOpen) {
  ScopedTempDir dir;
  BlockReader reader;
  const platform::Status missing = reader.Open(dir.File("MISSING.DAT"));
  EXPECT_EQ(missing.cause(), platform::Cause::kFileNotFound);
  EXPECT_EQ(missing.Message(), "Cannot open " + dir.File("MISSING.DAT") + ": File not found");
  EXPECT_FALSE(reader.Open(dir.path()).ok());
}

}  // namespace
}  // namespace tovak::dump
