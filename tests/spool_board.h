// A board whose base GENERAL holds three messages, with its spool laid byte by byte: the fixture
// of the spool unit's tests and of the posting tests with another writer beside the post.
#ifndef TOVAK_TESTS_SPOOL_BOARD_H_
#define TOVAK_TESTS_SPOOL_BOARD_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {

class SpoolBoardTest : public ::testing::Test {
 protected:
  // The texts of the base's messages; Base(i) is message i's whole spool entry.
  inline static const std::vector<std::string> kBaseTexts = {"first text\r\n", "second text\r\n",
                                                             std::string(3000, 'm')};

  SpoolBoardTest() : board_(BuildBoard(dir_.path())), in_(board_.main_dir) {
    files_ = MessageBasePaths(board_.sys_paths, "GENERAL", 0);
    base_ = BaseOf(kBaseTexts);
  }

  std::string Base(size_t i) const {
    return base_.dat.substr(i * offsets::kHeaderSize, offsets::kHeaderSize) + kBaseTexts[i];
  }
  std::string SpoolPath() const { return board_.DataFile("SPOOL.NET"); }
  std::string DatPath() const { return board_.MessageBaseFile("GENERAL.DAT"); }
  std::string BinPath() const { return board_.MessageBaseFile("GENERAL.BIN"); }
  std::string Log() const { return ReadFileBytes(board_.MainFile("KQZERROR.LOG")); }

  // The base whole, `spool` as the spool, and no error log.
  void Lay(const std::string& spool) {
    std::remove(board_.MainFile("KQZERROR.LOG").c_str());
    WriteFileBytes(DatPath(), base_.dat);
    WriteFileBytes(BinPath(), base_.bin);
    WriteFileBytes(SpoolPath(), spool);
  }

  ScopedTempDir dir_;
  BuiltBoard board_;
  ScopedCurrentDir in_;
  MessagePaths files_;
  BaseBytes base_;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_SPOOL_BOARD_H_
