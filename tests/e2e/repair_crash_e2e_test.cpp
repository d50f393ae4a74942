// The repair killed at each of its changes to a file in turn (tovak-repair-crash, beside the
// program under test, the Windows one under wine), and every disk state a power cut may leave
// there: the spool holds the original or the whole mended file, a backup holds the original byte
// for byte (and is there once the mended file is), and the next repair mends what is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/power_cut_states.h"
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

  // The spool after a stop: the original or the whole mended file, and every backup the original.
  void ExpectOriginalOrMended(const BuiltBoard& board, const std::string& torn,
                              const std::string& mended) {
    const std::string now = ReadFileBytes(board.DataFile("SPOOL.NET"));
    EXPECT_TRUE(now == torn || now == mended);
    const std::vector<std::string> backups = Backups(board);
    for (const std::string& backup : backups) EXPECT_EQ(ReadFileBytes(backup), torn);
    if (now == mended) {
      EXPECT_EQ(backups.size(), 1u);
    }
  }

  // The next repair mends what a stopped one left, and the spool is whole.
  void ExpectTheNextRepairMends(const BuiltBoard& board, const std::string& mended) {
    const DumpResult again = dump_.Run(board.main_dir, {"--repair", dump_.Seen("DATA/SPOOL.NET")});
    EXPECT_EQ(again.exit_code, 0) << again.output << again.errors;
    EXPECT_TRUE(ReadFileBytes(board.DataFile("SPOOL.NET")) == mended);
    EXPECT_EQ(dump_.Run(board.main_dir, {"--check", dump_.Seen("DATA/SPOOL.NET")}).exit_code, 0);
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
    ExpectOriginalOrMended(board, torn, mended);
    if (run.exit_code != kKilled) {
      // Every change was passed: the repair went through.
      EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.errors;
      EXPECT_TRUE(ReadFileBytes(board.DataFile("SPOOL.NET")) == mended);
      break;
    }
    ++kills;
    ExpectTheNextRepairMends(board, mended);
  }
  EXPECT_GT(kills, 3);
}

// A power cut keeps what was flushed, and of the rest any part; a link or a rename holds the whole
// file or what the name held before, in their order (tests/e2e/power_cut_states.h). Natively
// every state at each stop point; under wine the two extremes, as the post's crash test does.
TEST_F(RepairCrashTest, APowerCutAtAnyChangeLeavesTheOriginalOrTheMendedSpool) {
  int stops = 0;
  size_t states = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("power cut before change " + std::to_string(k));
    std::string torn;
    std::string mended;
    const BuiltBoard board = Lay("p" + std::to_string(k), &torn, &mended);
    const std::string journal = dir_.File("j" + std::to_string(k));
    fs::create_directories(journal);
    const auto crash = runner_.Sibling("tovak-repair-crash",
                                       {"TOVAK_CRASH_AT=" + std::to_string(k),
                                        "TOVAK_CRASH_JOURNAL=" + runner_.PathAsSeen(journal)});
    ASSERT_TRUE(crash);
    const Tree before = ReadTree(board.main_dir);
    const RunResult run = crash->Run(board.main_dir, dump_.Seen("DATA/SPOOL.NET"));
    if (run.exit_code != kKilled) {
      EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.errors;
      break;
    }
    ++stops;
    const PowerCutStates cut =
        BuildPowerCutStates(before, ReadTree(board.main_dir), journal, runner_.under_wine());
    for (size_t n = 0; n < cut.states.size(); ++n) {
      SCOPED_TRACE("disk state " + std::to_string(n) + " of " + std::to_string(cut.combinations) +
                   " combinations");
      WriteTree(board.main_dir, cut.states[n]);
      ExpectOriginalOrMended(board, torn, mended);
      ExpectTheNextRepairMends(board, mended);
      ++states;
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(stops, 3);
  std::printf("power cuts: %d stop points of a spool's repair (%zu disk states)\n", stops, states);
}

}  // namespace
}  // namespace tovak
