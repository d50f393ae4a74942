// The repair killed at each of its changes to a file in turn (tovak-repair-crash, beside the
// program under test, the Windows one under wine): the spool holds the original or the whole
// mended file, a backup holds the original byte for byte, and the next repair mends what is left.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 86;  // tovak-repair-crash's exit code for a run it ended

class RepairCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dump_.available()) GTEST_SKIP() << "TOVAK_DUMP names no dump program";
    if (!runner_.Sibling("tovak-repair-crash", {})) {
      GTEST_SKIP() << "no tovak-repair-crash beside the program under test";
    }
  }

  // A board whose spool holds an old tear: message 2 torn after 5 bytes of its text, message 3
  // after it. `*mended` receives the spool as the repair leaves it.
  BuiltBoard Lay(const std::string& name, std::string* torn, std::string* mended) {
    BuiltBoard board = tovak::Board(runner_, dir_.File(name));
    EXPECT_TRUE(board.ok()) << board.error;
    std::string two;
    for (const char* subject : {"One", "Two", "Three"}) {
      WriteFileBytes(board.MainFile("NEWS.TXT"), std::string(subject) + "\r\n");
      EXPECT_EQ(runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=GENERAL").output,
                kBanner + kPosted + "\r\n");
      if (std::string(subject) == "Two") two = ReadFileBytes(board.DataFile("SPOOL.NET"));
    }
    *mended = ReadFileBytes(board.DataFile("SPOOL.NET"));
    const size_t one = two.size() / 2;  // the entries of "One" and "Two" are as long
    *torn = two.substr(0, one + offsets::kHeaderSize + 5) + mended->substr(two.size());
    WriteFileBytes(board.DataFile("SPOOL.NET"), *torn);
    return board;
  }

  static std::vector<std::string> Backups(const BuiltBoard& board) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(board.data_dir)) {
      const std::string name = e.path().filename().string();
      if (name.starts_with("SPOOL.NET.") && name.ends_with(".bak")) {
        found.push_back(e.path().string());
      }
    }
    return found;
  }

  const ProgramRunner runner_ = ProgramRunner::FromEnvironment();
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
};

TEST_F(RepairCrashTest, AKillAtAnyChangeLeavesTheOriginalOrTheMendedSpool) {
  int kills = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    std::string torn;
    std::string mended;
    const BuiltBoard board = Lay("r" + std::to_string(k), &torn, &mended);
    const auto crash =
        runner_.Sibling("tovak-repair-crash", {"TOVAK_CRASH_AT=" + std::to_string(k)});
    ASSERT_TRUE(crash);
    const RunResult run = crash->Run(board.main_dir, dump_.Seen("DATA/SPOOL.NET"));
    const std::string now = ReadFileBytes(board.DataFile("SPOOL.NET"));
    EXPECT_TRUE(now == torn || now == mended);
    for (const std::string& backup : Backups(board)) EXPECT_EQ(ReadFileBytes(backup), torn);
    if (run.exit_code != kKilled) {
      // Every change was passed: the repair went through.
      EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.errors;
      EXPECT_TRUE(now == mended);
      break;
    }
    ++kills;
    // The next repair mends what the killed one left, and the spool is whole.
    const DumpResult again = dump_.Run(board.main_dir, {"--repair", dump_.Seen("DATA/SPOOL.NET")});
    EXPECT_EQ(again.exit_code, 0) << again.output << again.errors;
    EXPECT_TRUE(ReadFileBytes(board.DataFile("SPOOL.NET")) == mended);
    EXPECT_EQ(dump_.Run(board.main_dir, {"--check", dump_.Seen("DATA/SPOOL.NET")}).exit_code, 0);
  }
  EXPECT_GT(kills, 3);
}

}  // namespace
}  // namespace tovak
