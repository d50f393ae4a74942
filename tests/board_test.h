// A test fixture that owns a board tree in a fresh folder, which is also the current directory
// while the test runs: the error log and the directory table are looked for there.
#ifndef TOVAK_TESTS_BOARD_TEST_H_
#define TOVAK_TESTS_BOARD_TEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fixture_board.h"

namespace tovak {

// The 4 little-endian bytes of an int32 as a file holds them.
inline std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// A folder as the directory table names it: the board joins directories with "\".
inline std::string BoardText(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class BoardTest : public ::testing::Test {
 protected:
  void Build(const BoardSpec& plan = {}) {
    board_ = BuildBoard(dir_.path(), plan);
    ASSERT_TRUE(board_.ok()) << board_.error;
  }
  std::vector<std::string> Log() const { return ErrorLogEntries(dir_.File("KQZERROR.LOG")); }

  ScopedTempDir dir_;
  ScopedCurrentDir cwd_{dir_.path()};
  BuiltBoard board_;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_BOARD_TEST_H_
