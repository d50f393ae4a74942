// Overlapping runs: posters started together must each store an intact message and count it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

// Sixteen runs started together, with the user file writable or, when `read_only_users`, made
// immutable: then every run still posts, and logs its failed user-record write.
void PostTogether(bool read_only_users) {
  constexpr int kRuns = 16;
  const ProgramRunner runner = ProgramRunner::FromEnvironment();
  ScopedTempDir dir;
  const BuiltBoard board = Board(runner, dir.File("b"));
  ASSERT_TRUE(board.ok()) << board.error;
  const std::string users_before = ReadFileBytes(board.DataFile("USERFILE.DAT"));
  const std::string stats_before = ReadFileBytes(board.DataFile("STATKORB.DAT"));

  // Each run posts its own text, of its own length, so a header that points at another run's
  // text shows.
  std::vector<std::string> lines;
  std::vector<std::string> texts;
  for (int i = 0; i < kRuns; ++i) {
    texts.push_back("Post " + std::to_string(i) + " " +
                    std::string(100 + 37 * i, static_cast<char>('a' + i)));
    WriteFileBytes(board.MainFile("P" + std::to_string(i) + ".TXT"), texts.back());
    lines.push_back("/FILE=P" + std::to_string(i) +
                    ".TXT /DB=SYSOP /FROM=" + std::to_string(1 + i % 2));
  }
  std::vector<RunResult> results;
  {
    std::optional<ImmutableFile> users;
    if (read_only_users) {
      users.emplace(board.DataFile("USERFILE.DAT"));
      if (!users->set()) GTEST_SKIP() << "files cannot be made immutable here";
    }
    results = runner.RunTogether(board.main_dir, lines);
  }
  for (const RunResult& r : results) {
    std::string why;
    EXPECT_TRUE(runner.EndFits(r, &why)) << why;
    EXPECT_NE(r.output.find("Message successfully posted.\r\n"), std::string::npos) << r.output;
  }

  const std::string dat = ReadFileBytes(board.MessageBaseFile("SYSOP.DAT"));
  const std::string bin = ReadFileBytes(board.MessageBaseFile("SYSOP.BIN"));
  const std::string spool = ReadFileBytes(board.DataFile("SPOOL.NET"));
  ASSERT_EQ(dat.size(), kRuns * offsets::kHeaderSize);
  std::set<int32_t> sequence_numbers;
  std::set<std::string> posted;
  size_t spool_at = 0;
  size_t bin_total = 0;
  for (int n = 0; n < kRuns; ++n) {
    const std::string header = dat.substr(n * offsets::kHeaderSize, offsets::kHeaderSize);
    const int32_t offset = Int32At(header, offsets::kHeaderTextOffset);
    const int32_t length = Int32At(header, offsets::kHeaderTextLength);
    ASSERT_GE(offset, 1);
    ASSERT_LE(static_cast<size_t>(offset - 1 + length), bin.size());
    const std::string text = bin.substr(offset - 1, length);
    bin_total += text.size();
    // The text a header locates is one run's whole body.
    const std::string first_line = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), first_line), 1) << first_line.substr(0, 20);
    posted.insert(first_line);
    sequence_numbers.insert(Int32At(header, offsets::kHeaderSequenceNumber));
    // The spool holds the same entries whole: header, then exactly its text.
    ASSERT_LE(spool_at + offsets::kHeaderSize + length, spool.size());
    const std::string entry_header = spool.substr(spool_at, offsets::kHeaderSize);
    const int32_t entry_length = Int32At(entry_header, offsets::kHeaderTextLength);
    spool_at += offsets::kHeaderSize;
    const std::string entry_text = spool.substr(spool_at, entry_length);
    spool_at += entry_length;
    EXPECT_TRUE(
        posted.count(entry_text.substr(0, entry_text.find("\r\n"))) ||
        std::count(texts.begin(), texts.end(), entry_text.substr(0, entry_text.find("\r\n"))))
        << "spool entry " << n;
    EXPECT_NE(dat.find(entry_header), std::string::npos) << "spool entry " << n;
  }
  EXPECT_EQ(spool_at, spool.size());
  EXPECT_EQ(bin_total, bin.size());
  EXPECT_EQ(posted.size(), static_cast<size_t>(kRuns));
  EXPECT_EQ(sequence_numbers.size(), static_cast<size_t>(kRuns));
  EXPECT_EQ(*sequence_numbers.begin(), 42);
  EXPECT_EQ(*sequence_numbers.rbegin(), 42 + kRuns - 1);

  const std::string stats = ReadFileBytes(board.DataFile("STATKORB.DAT"));
  EXPECT_EQ(Int32At(stats, offsets::kStatsPostCounterA),
            Int32At(stats_before, offsets::kStatsPostCounterA) + kRuns);
  EXPECT_EQ(Int32At(stats, offsets::kStatsPostCounterB),
            Int32At(stats_before, offsets::kStatsPostCounterB) + kRuns);
  const std::string users = ReadFileBytes(board.DataFile("USERFILE.DAT"));
  const auto log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  if (read_only_users) {
    EXPECT_EQ(users, users_before);
    EXPECT_EQ(log.size(), static_cast<size_t>(kRuns));
    for (const std::string& line : log) EXPECT_EQ(line.rfind("modNELB PutUser - ", 0), 0u) << line;
    return;
  }
  EXPECT_TRUE(log.empty());
  for (size_t user = 0; user < 2; ++user) {
    const size_t at = user * offsets::kUserSize;
    EXPECT_EQ(Int32At(users, at + offsets::kUserPostCount),
              Int32At(users_before, at + offsets::kUserPostCount) + kRuns / 2);
    EXPECT_EQ(Int32At(users, at + offsets::kUserPostValueTotal),
              Int32At(users_before, at + offsets::kUserPostValueTotal) + kRuns / 2 * 5);
  }
}

TEST(ConcurrentRunsTest, SimultaneousPostsEachStoreOneIntactMessage) { PostTogether(false); }

TEST(ConcurrentRunsTest, SimultaneousPostsOnAReadOnlyUserFile) { PostTogether(true); }

// Two runs log at once: the first is held just before its log write, after it could have measured
// the log, while the second logs. Both lines land whole, one after the other.
TEST(ConcurrentRunsTest, LogLinesWrittenAtOnceBothLandWhole) {
  const ProgramRunner runner = ProgramRunner::FromEnvironment();
  ScopedTempDir dir;
  const BuiltBoard board = Board(runner, dir.File("b"));
  ASSERT_TRUE(board.ok()) << board.error;
  WriteFileBytes(board.MainFile("NEWS.TXT"), "News\r\n");
  const std::string gate = dir.File("gate");
  const auto held = runner.Sibling("tovak-crash", {"TOVAK_PAUSE_LOG=" + runner.PathAsSeen(gate)});
  if (!held) GTEST_SKIP() << "no tovak-crash beside the program";
  // A user number that overflows fails the run, which logs the failure.
  const std::string failing = "/FILE=NEWS.TXT /DB=GENERAL /FROM=99999999999";
  RunResult first;
  std::thread first_run([&] { first = held->Run(board.main_dir, failing); });
  // No time limit: the first run stops at its log write and waits for the gate to go.
  while (!std::filesystem::exists(gate)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const RunResult second_result = runner.Run(board.main_dir, failing);
  const RunResult* second = &second_result;
  std::filesystem::remove(gate);
  first_run.join();
  for (const RunResult* r : {static_cast<const RunResult*>(&first), second}) {
    std::string why;
    EXPECT_TRUE(runner.EndFits(*r, &why)) << why;
    EXPECT_NE(r->output.find("An error has occurred.\r\n"), std::string::npos) << r->output;
  }
  const std::vector<std::string> log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  EXPECT_EQ(log,
            std::vector<std::string>(2, "modStartup Main - Overflow in the /FROM user number"));
}

}  // namespace
}  // namespace tovak
