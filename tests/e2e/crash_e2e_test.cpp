// A post killed at any of its changes to a file leaves the board as its readers need it, and the
// next post succeeds. tovak-crash (the program with a hook that ends it at once before its k-th
// change: every write, cut, flush, copy and removal) is killed at each point in turn; after each
// kill a normal post follows, and the board is read as the board and the network export read it,
// and by tovak-dump --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/power_cut_states.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

constexpr int kKilled = 86;  // tovak-crash's exit code for a run it ended

class CrashTest : public ::testing::Test {
 protected:
  CrashTest() : runner_(ProgramRunner::FromEnvironment()) {}

  BuiltBoard Board(const std::string& name) {
    BuiltBoard board = tovak::Board(runner_, dir_.File(name));
    EXPECT_TRUE(board.ok()) << board.error;
    return board;
  }

  // Posts a text whose first line is `label`; returns the closing line and the exit code.
  RunResult Post(const ProgramRunner& runner, const BuiltBoard& board, const std::string& label) {
    WriteFileBytes(board.MainFile("NEWS.TXT"), label + "\r\n");
    return runner.Run(board.main_dir, "/FILE=NEWS.TXT /DB=GENERAL");
  }

  // The stored body of a post whose text is the line `label`: every post here has the same
  // signature and tagline after it.
  std::string Body(const std::string& label) {
    if (body_tail_.empty()) {
      const BuiltBoard board = Board("tp");  // short: the folder fields hold 40 characters
      EXPECT_EQ(Post(runner_, board, "T").output, kBanner + kPosted + "\r\n");
      body_tail_ = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN")).substr(1);
    }
    return label + body_tail_;
  }

  // Reads the base and spool as their readers do. Every header locates exactly one posted body,
  // its own, and no two texts overlap; the spool is whole entries, each a header of the base with
  // its text. Returns the labels of the messages in the base, in order.
  std::vector<std::string> ExpectWhole(const BuiltBoard& board,
                                       const std::vector<std::string>& labels) {
    const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
    const std::string bin = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"));
    const std::string spool = ReadFileBytes(board.DataFile("SPOOL.NET"));
    std::vector<std::string> found;
    EXPECT_EQ(dat.size() % offsets::kHeaderSize, 0u) << "torn header record";
    std::vector<std::pair<int64_t, int64_t>> texts;
    std::map<std::string, std::string> text_of_header;
    for (size_t at = 0; at + offsets::kHeaderSize <= dat.size(); at += offsets::kHeaderSize) {
      const int64_t offset = Int32At(dat, at + offsets::kHeaderTextOffset);
      const int64_t length = Int32At(dat, at + offsets::kHeaderTextLength);
      if (offset < 1 || length < 0 || offset - 1 + length > static_cast<int64_t>(bin.size())) {
        ADD_FAILURE() << "header " << at / offsets::kHeaderSize + 1
                      << " points outside GENERAL.BIN";
        continue;
      }
      texts.emplace_back(offset - 1, offset - 1 + length);
      const std::string text =
          bin.substr(static_cast<size_t>(offset - 1), static_cast<size_t>(length));
      const auto label = std::find_if(labels.begin(), labels.end(),
                                      [&](const std::string& l) { return text == Body(l); });
      if (label == labels.end()) {
        ADD_FAILURE() << "header " << at / offsets::kHeaderSize + 1
                      << " locates no posted text: " << text;
        continue;
      }
      found.push_back(*label);
      text_of_header[dat.substr(at, offsets::kHeaderSize)] = text;
    }
    std::sort(texts.begin(), texts.end());
    for (size_t i = 1; i < texts.size(); ++i) {
      EXPECT_LE(texts[i - 1].second, texts[i].first) << "two texts overlap";
    }
    size_t at = 0;
    while (at < spool.size()) {
      if (at + offsets::kHeaderSize > spool.size()) {
        ADD_FAILURE() << "torn spool header";
        break;
      }
      const std::string header = spool.substr(at, offsets::kHeaderSize);
      const size_t length = static_cast<size_t>(Int32At(header, offsets::kHeaderTextLength));
      if (at + offsets::kHeaderSize + length > spool.size()) {
        ADD_FAILURE() << "torn spool text";
        break;
      }
      const auto it = text_of_header.find(header);
      EXPECT_TRUE(it != text_of_header.end() &&
                  it->second == spool.substr(at + offsets::kHeaderSize, length))
          << "a spool entry that is not a message of the base";
      at += offsets::kHeaderSize + length;
    }
    // And as tovak-dump --check reads them, where the dump program is given.
    if (dump_.available()) {
      for (const char* file : {"MSGS/GENERAL.DAT", "DATA/SPOOL.NET"}) {
        if (!fs::exists(fs::path(board.main_dir) / file)) continue;
        const DumpResult check = dump_.Run(board.main_dir, {"--check", dump_.Seen(file)});
        EXPECT_EQ(check.exit_code, 0) << "tovak-dump --check " << file << ":\n"
                                      << check.output << check.errors;
      }
    }
    return found;
  }

  // Kills a post at each of its changes in turn, on a board made by `lay`; after each kill, posts
  // again and reads the board. Returns the number of kill points.
  int KillAtEveryChange(const std::string& name, const std::vector<std::string>& environment,
                        const std::string& unkilled_line,
                        const std::function<void(const BuiltBoard&)>& lay) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(name + ": killed before change " + std::to_string(k));
      const auto crash = runner_.Sibling("tovak-crash", [&] {
        std::vector<std::string> env = environment;
        env.push_back("TOVAK_CRASH_AT=" + std::to_string(k));
        return env;
      }());
      if (!crash) {
        ADD_FAILURE() << "no tovak-crash beside the program under test";
        return 0;
      }
      const BuiltBoard board = Board(name + std::to_string(k));
      lay(board);
      const std::string killed = "Killed " + std::to_string(k);
      const RunResult run = Post(*crash, board, killed);
      if (run.exit_code != kKilled) {
        // Every change was passed: the run went through to its closing line.
        std::string why;
        EXPECT_TRUE(crash->EndFits(run, &why)) << why;
        // Standard error and the status too: a run that ends before its banner says why only there.
        EXPECT_EQ(run.output, kBanner + unkilled_line + "\r\n")
            << "exit status " << run.exit_code << ", standard error:\n"
            << run.errors;
        return k - 1;
      }
      const std::string after = "After " + std::to_string(k);
      EXPECT_EQ(Post(runner_, board, after).output, kBanner + kPosted + "\r\n");
      const std::vector<std::string> found = ExpectWhole(board, {"Before", killed, after});
      EXPECT_EQ(std::count(found.begin(), found.end(), after), 1);
      EXPECT_LE(std::count(found.begin(), found.end(), killed), 1);
      if (HasFailure()) return k;
    }
  }

  // The base as its readers take it right after a power cut: the headers before a torn tail (a
  // partial record, records of NUL bytes) each locate their own posted text inside <db>.BIN, no
  // two carry one sequence number, and every whole spool entry is one of them with its text. A
  // torn tail is allowed here; the next post must mend it.
  void ExpectReadable(const BuiltBoard& board, const std::vector<std::string>& labels) {
    std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
    const std::string bin = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"));
    dat.resize(dat.size() / offsets::kHeaderSize * offsets::kHeaderSize);
    while (!dat.empty() &&
           dat.find_first_not_of('\0', dat.size() - offsets::kHeaderSize) == std::string::npos) {
      dat.resize(dat.size() - offsets::kHeaderSize);
    }
    std::set<int32_t> numbers;
    std::set<std::string> headers;
    for (size_t at = 0; at < dat.size(); at += offsets::kHeaderSize) {
      const std::string header = dat.substr(at, offsets::kHeaderSize);
      const int64_t offset = Int32At(header, offsets::kHeaderTextOffset);
      const int64_t length = Int32At(header, offsets::kHeaderTextLength);
      EXPECT_TRUE(offset >= 1 && length >= 0 &&
                  offset - 1 + length <= static_cast<int64_t>(bin.size()) &&
                  std::any_of(labels.begin(), labels.end(),
                              [&](const std::string& l) {
                                return bin.substr(static_cast<size_t>(offset - 1),
                                                  static_cast<size_t>(length)) == Body(l);
                              }))
          << "header " << at / offsets::kHeaderSize + 1 << " does not locate its text";
      EXPECT_TRUE(numbers.insert(Int32At(header, offsets::kHeaderSequenceNumber)).second)
          << "two headers carry sequence number "
          << Int32At(header, offsets::kHeaderSequenceNumber);
      headers.insert(header);
    }
    const std::string spool = ReadFileBytes(board.DataFile("SPOOL.NET"));
    for (size_t at = 0; at + offsets::kHeaderSize <= spool.size();) {
      const std::string header = spool.substr(at, offsets::kHeaderSize);
      const auto length = static_cast<size_t>(Int32At(header, offsets::kHeaderTextLength));
      if (at + offsets::kHeaderSize + length > spool.size()) break;  // a torn tail
      if (header.find_first_not_of('\0') == std::string::npos) break;
      EXPECT_TRUE(headers.count(header)) << "a spool entry that is not a message of the base";
      at += offsets::kHeaderSize + length;
    }
  }

  // Stops a post at each of its changes in turn, on a board made by `lay`, and tries the disk
  // states a power cut may leave there (all of them natively; under wine the two extremes). On
  // each, the board must read whole, and the next post must succeed and leave it whole. Returns
  // the number of stop points; adds the states tried to `*states`.
  int PowerCutAtEveryChange(const std::string& name,
                            const std::function<void(const BuiltBoard&)>& lay, size_t* states) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(name + ": power cut before change " + std::to_string(k));
      const std::string journal = dir_.File(name + "j" + std::to_string(k));
      fs::create_directories(journal);
      const auto crash =
          runner_.Sibling("tovak-crash", {"TOVAK_CRASH_AT=" + std::to_string(k),
                                          "TOVAK_CRASH_JOURNAL=" + runner_.PathAsSeen(journal)});
      const BuiltBoard board = Board(name + std::to_string(k));
      lay(board);
      const Tree before = ReadTree(board.main_dir);
      const std::string killed = "Killed " + std::to_string(k);
      const RunResult run = Post(*crash, board, killed);
      if (run.exit_code != kKilled) {
        EXPECT_EQ(run.output, kBanner + kPosted + "\r\n");
        return k - 1;
      }
      const PowerCutStates cut =
          BuildPowerCutStates(before, ReadTree(board.main_dir), journal, runner_.under_wine());
      const bool whole = CheckEachState(board.main_dir, cut, states, [&] {
        ExpectReadable(board, {"Before", killed});
        const std::string after = "After " + std::to_string(k);
        EXPECT_EQ(Post(runner_, board, after).output, kBanner + kPosted + "\r\n");
        const std::vector<std::string> found = ExpectWhole(board, {"Before", killed, after});
        ExpectReadable(board, {"Before", killed, after});
        EXPECT_EQ(std::count(found.begin(), found.end(), after), 1);
        EXPECT_LE(std::count(found.begin(), found.end(), killed), 1);
      });
      if (!whole) return k;
    }
  }

  ProgramRunner runner_;
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
  std::string body_tail_;
};

TEST_F(CrashTest, APostKilledAtAnyChangeLeavesTheBoardWhole) {
  if (!runner_.Sibling("tovak-crash", {})) GTEST_SKIP() << "no tovak-crash beside the program";
  // Into a new base, where the post creates the files, and into one that holds a message.
  const int new_base = KillAtEveryChange("n", {}, kPosted, [](const BuiltBoard&) {});
  const int old_base = KillAtEveryChange("o", {}, kPosted, [&](const BuiltBoard& board) {
    EXPECT_EQ(Post(runner_, board, "Before").output, kBanner + kPosted + "\r\n");
  });
  EXPECT_GT(new_base, 0);
  EXPECT_GT(old_base, 0);
  std::printf("kill points: %d into a new base, %d into a base with a message\n", new_base,
              old_base);
}

// The spool's flush fails, so the post takes its message back; killed at each change of that
// take-back (and before), it still leaves whole files.
TEST_F(CrashTest, ATakeBackKilledAtAnyChangeLeavesTheBoardWhole) {
  if (!runner_.Sibling("tovak-crash", {})) GTEST_SKIP() << "no tovak-crash beside the program";
  const int points = KillAtEveryChange(
      "t", {"TOVAK_FAIL_FLUSH=SPOOL.NET"}, "An error has occurred.", [&](const BuiltBoard& board) {
        EXPECT_EQ(Post(runner_, board, "Before").output, kBanner + kPosted + "\r\n");
      });
  EXPECT_GT(points, 0);
  std::printf("kill points of a post whose spool append fails: %d\n", points);
}

// A power cut keeps what was flushed, and of the rest any part. Natively the test holds the program
// to that model in full: each file as of its last flush or with its later changes, its last append
// torn at a sector or kept in length with NUL bytes, a file it created gone unless its folder was
// flushed. The Windows build has no folder flush (NTFS keeps the entry with the file's flush):
// under wine it is held to the two extreme states at each stop point, everything after the last
// flushes lost, and everything kept.
TEST_F(CrashTest, APowerCutAtAnyChangeLeavesABoardTheNextPostMends) {
  if (!runner_.Sibling("tovak-crash", {})) GTEST_SKIP() << "no tovak-crash beside the program";
  size_t new_states = 0;
  size_t old_states = 0;
  const int new_base = PowerCutAtEveryChange(
      "pn", [](const BuiltBoard&) {}, &new_states);
  const int old_base = PowerCutAtEveryChange(
      "po",
      [&](const BuiltBoard& board) {
        EXPECT_EQ(Post(runner_, board, "Before").output, kBanner + kPosted + "\r\n");
      },
      &old_states);
  EXPECT_GT(new_base, 0);
  EXPECT_GT(old_base, 0);
  std::printf(
      "power cuts: %d stop points into a new base (%zu disk states), %d into a base with a "
      "message (%zu disk states)\n",
      new_base, new_states, old_base, old_states);
}

// A spool cut short (a kill during its write, or a power cut before its flush): tovak-dump --check
// says where the torn entry starts, and the repair that the usage guide gives for a message the
// base lacks (truncate -s to the byte before it) makes it whole. The next post writes the torn
// entry whole again from the base, which holds its message, and logs it. A spool whose entries
// cannot be told apart is left as it is, and logged.
TEST_F(CrashTest, APostMendsASpoolCutShortAndLeavesOneThatLostStep) {
  if (!dump_.available()) GTEST_SKIP() << "TOVAK_DUMP names no dump program";
  const BuiltBoard board = Board("sp");
  ASSERT_EQ(Post(runner_, board, "Before").output, kBanner + kPosted + "\r\n");
  ASSERT_EQ(Post(runner_, board, "Second").output, kBanner + kPosted + "\r\n");
  const std::string spool_path = board.DataFile("SPOOL.NET");
  const std::string whole = ReadFileBytes(spool_path);
  const std::string first_entry =
      whole.substr(0, offsets::kHeaderSize + Int32At(whole, offsets::kHeaderTextLength));
  const auto old = SettledStamp();
  auto cut_by_40 = [&] {
    fs::resize_file(spool_path, whole.size() - 40);
    fs::last_write_time(spool_path, old);
  };
  auto check = [&] { return dump_.Run(board.main_dir, {"--check", dump_.Seen("DATA/SPOOL.NET")}); };

  cut_by_40();
  EXPECT_EQ(check().exit_code, 1);
  // The by-hand fix where the repair cannot run: the byte to cut at, from a dry run.
  const DumpResult dry =
      dump_.Run(board.main_dir, {"--repair", "--dry-run", dump_.Seen("DATA/SPOOL.NET")});
  const std::string cut = "cut the file to its first ";
  const size_t at = dry.output.find(cut);
  ASSERT_NE(at, std::string::npos) << dry.output;
  const long bytes = std::stol(dry.output.substr(at + cut.size()));
  EXPECT_EQ(bytes, static_cast<long>(first_entry.size()));
  EXPECT_EQ(
      RunCommand(board.main_dir, {"truncate", "-s", std::to_string(bytes), spool_path}).exit_code,
      0);
  EXPECT_EQ(check().exit_code, 0);
  EXPECT_EQ(ReadFileBytes(spool_path), first_entry);

  fs::resize_file(spool_path, 0);
  WriteFileBytes(spool_path, whole);
  cut_by_40();
  ASSERT_EQ(Post(runner_, board, "After").output, kBanner + kPosted + "\r\n");
  const DumpResult mended = check();
  EXPECT_EQ(mended.exit_code, 0) << mended.output;
  EXPECT_NE(mended.output.find(": 3 messages, 0 problems"), std::string::npos) << mended.output;
  EXPECT_EQ(ReadFileBytes(spool_path).substr(0, whole.size()), whole);
  std::vector<std::string> log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(
                "ends in a torn entry: " + std::to_string(whole.size() - 40 - first_entry.size()) +
                " bytes from byte " + std::to_string(first_entry.size() + 1)),
            std::string::npos)
      << log[0];
  EXPECT_NE(log[0].find("the message is whole in its base, so its entry was written again whole"),
            std::string::npos)
      << log[0];

  // A header that cannot start an entry, with more data after it: nothing is cut.
  std::string lost =
      whole + WithInt32At(whole.substr(0, offsets::kHeaderSize), offsets::kHeaderTextLength, -1) +
      "more";
  fs::resize_file(spool_path, 0);
  WriteFileBytes(spool_path, lost);
  fs::last_write_time(spool_path, old);
  ASSERT_EQ(Post(runner_, board, "Lost").output, kBanner + kPosted + "\r\n");
  EXPECT_EQ(ReadFileBytes(spool_path).substr(0, lost.size()), lost);
  log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("the entries cannot be told apart"), std::string::npos) << log[1];
  EXPECT_NE(log[1].find("nothing was cut"), std::string::npos) << log[1];
}

}  // namespace
}  // namespace tovak
