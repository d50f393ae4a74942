// The repair killed at each of its changes to a file in turn (tovak-repair-crash, beside the
// program under test, the Windows one under wine), and every disk state a power cut may leave
// there: each file the repair mends (a spool, or a base's .BIN and .DAT) holds the original or the
// whole mended file, a backup holds the original byte for byte (and is there once the mended file
// is), and the next repair mends what is left.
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

// What the repair is given: a spool with an old tear, or a base whose last text lost its end and
// whose .DAT ends in a torn record (its text comes back from the spool, the record is cut).
enum class Damage { kSpool, kBase };

// A file the repair changes: as damaged, and as the repair leaves it.
struct Changed {
  std::string path;
  std::string torn;
  std::string mended;
};

class RepairCrashTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    if (!dump_.available()) GTEST_SKIP() << "TOVAK_DUMP names no dump program";
    if (!runner_.Sibling("tovak-repair-crash", {})) {
      GTEST_SKIP() << "no tovak-repair-crash beside the program under test";
    }
  }

  // The file named to the repair, as the dump program sees it from the main directory.
  std::string Named() const {
    return dump_.Seen(GetParam() == Damage::kSpool ? "DATA/SPOOL.NET" : "MSGS/GENERAL.DAT");
  }

  // A board with three messages posted, then damaged. For a spool, message 2 torn after 5 bytes
  // of its text, message 3 after it; for a base, the last text cut short in the .BIN and half a
  // record after the last header in the .DAT. `changed_` receives the files the repair mends.
  BuiltBoard Lay(const std::string& name) {
    BuiltBoard board = tovak::Board(runner_, dir_.File(name));
    EXPECT_TRUE(board.ok()) << board.error;
    std::string two;
    for (const char* subject : {"One", "Two", "Three"}) {
      WriteFileBytes(board.MainFile("NEWS.TXT"), std::string(subject) + " of the news\r\n");
      EXPECT_EQ(runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=GENERAL").output,
                kBanner + kPosted + "\r\n");
      if (std::string(subject) == "Two") two = ReadFileBytes(board.DataFile("SPOOL.NET"));
    }
    changed_.clear();
    if (GetParam() == Damage::kSpool) {
      Changed spool{board.DataFile("SPOOL.NET"), "", ReadFileBytes(board.DataFile("SPOOL.NET"))};
      const size_t one = two.size() / 2;  // the entries of "One" and "Two" are as long
      spool.torn = two.substr(0, one + offsets::kHeaderSize + 5) + spool.mended.substr(two.size());
      changed_.push_back(spool);
    } else {
      Changed bin{board.MessageBaseFile("GENERAL.BIN"), "",
                  ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"))};
      bin.torn = bin.mended.substr(0, bin.mended.size() - 6);
      Changed dat{board.MessageBaseFile("GENERAL.DAT"), "",
                  ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"))};
      dat.torn = dat.mended + dat.mended.substr(0, offsets::kHeaderSize / 2);
      changed_ = {bin, dat};
    }
    for (const Changed& file : changed_) WriteFileBytes(file.path, file.torn);
    return board;
  }

  static std::vector<std::string> Backups(const std::string& path) {
    const fs::path file(path);
    const std::string stem = file.filename().string() + ".";
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
      const std::string name = e.path().filename().string();
      if (name.starts_with(stem) && name.ends_with(".bak")) found.push_back(e.path().string());
    }
    return found;
  }

  // Each file after a stop: the original or the whole mended file, and every backup the original.
  void ExpectOriginalOrMended() {
    for (const Changed& file : changed_) {
      SCOPED_TRACE(file.path);
      const std::string now = ReadFileBytes(file.path);
      EXPECT_TRUE(now == file.torn || now == file.mended);
      const std::vector<std::string> backups = Backups(file.path);
      for (const std::string& backup : backups) EXPECT_EQ(ReadFileBytes(backup), file.torn);
      if (now == file.mended) {
        EXPECT_EQ(backups.size(), 1u);
      }
    }
  }

  // The next repair mends what a stopped one left, and the file is whole.
  void ExpectTheNextRepairMends(const BuiltBoard& board) {
    const DumpResult again = dump_.Run(board.main_dir, {"--repair", Named()});
    EXPECT_EQ(again.exit_code, 0) << again.output << again.errors;
    for (const Changed& file : changed_) {
      EXPECT_TRUE(ReadFileBytes(file.path) == file.mended) << file.path;
    }
    EXPECT_EQ(dump_.Run(board.main_dir, {"--check", Named()}).exit_code, 0);
  }

  const ProgramRunner runner_ = ProgramRunner::FromEnvironment();
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
  std::vector<Changed> changed_;
};

TEST_P(RepairCrashTest, AKillAtAnyChangeLeavesTheOriginalOrTheMendedFile) {
  int kills = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("killed before change " + std::to_string(k));
    const BuiltBoard board = Lay("r" + std::to_string(k));
    const auto crash =
        runner_.Sibling("tovak-repair-crash", {"TOVAK_CRASH_AT=" + std::to_string(k)});
    ASSERT_TRUE(crash);
    const RunResult run = crash->Run(board.main_dir, Named());
    ExpectOriginalOrMended();
    if (run.exit_code != kKilled) {
      // Every change was passed: the repair went through.
      EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.errors;
      for (const Changed& file : changed_) {
        EXPECT_TRUE(ReadFileBytes(file.path) == file.mended) << file.path;
      }
      break;
    }
    ++kills;
    ExpectTheNextRepairMends(board);
    if (HasFailure()) return;
  }
  EXPECT_GT(kills, 3);
}

// A power cut keeps what was flushed, and of the rest any part; a link or a rename holds the whole
// file or what the name held before, in their order (tests/e2e/power_cut_states.h). Natively
// every state at each stop point; under wine the two extremes, as the post's crash test does.
TEST_P(RepairCrashTest, APowerCutAtAnyChangeLeavesTheOriginalOrTheMendedFile) {
  int stops = 0;
  size_t states = 0;
  for (int k = 1; k < 100; ++k) {
    SCOPED_TRACE("power cut before change " + std::to_string(k));
    const BuiltBoard board = Lay("p" + std::to_string(k));
    const std::string journal = dir_.File("j" + std::to_string(k));
    fs::create_directories(journal);
    const auto crash = runner_.Sibling("tovak-repair-crash",
                                       {"TOVAK_CRASH_AT=" + std::to_string(k),
                                        "TOVAK_CRASH_JOURNAL=" + runner_.PathAsSeen(journal)});
    ASSERT_TRUE(crash);
    const Tree before = ReadTree(board.main_dir);
    const RunResult run = crash->Run(board.main_dir, Named());
    if (run.exit_code != kKilled) {
      EXPECT_EQ(run.exit_code, 0) << run.standard_output << run.errors;
      break;
    }
    ++stops;
    const PowerCutStates cut =
        BuildPowerCutStates(before, ReadTree(board.main_dir), journal, runner_.under_wine());
    const bool whole = CheckEachState(board.main_dir, cut, &states, [&] {
      ExpectOriginalOrMended();
      ExpectTheNextRepairMends(board);
    });
    if (!whole) return;
  }
  EXPECT_GT(stops, 3);
  std::printf("power cuts: %d stop points of a %s's repair (%zu disk states)\n", stops,
              GetParam() == Damage::kSpool ? "spool" : "base", states);
}

std::string DamageName(const ::testing::TestParamInfo<Damage>& param) {
  return param.param == Damage::kSpool ? "Spool" : "Base";
}

INSTANTIATE_TEST_SUITE_P(SpoolAndBase, RepairCrashTest,
                         ::testing::Values(Damage::kSpool, Damage::kBase), DamageName);

}  // namespace
}  // namespace tovak
