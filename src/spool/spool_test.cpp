// The spool unit against spools whose whole entries the test knows, with damage before, between
// and after them, and with another writer working beside the post: no whole entry and no message
// of the board is ever lost. Each post is the spool's part of a run: judged before anything is
// written, then the entry written through a PendingAppend. What the posting run adds (the text
// and header in the base, the run's take-back) is tested beside it in src/posting.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "bbsdata/pending_append.h"
#include "platform/fault_injection.h"
#include "spool/spool_judge.h"
#include "spool/spool_writer.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"
#include "tests/spool_board.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// `entry` with its DatabaseName (8 bytes as stored) replaced by `name`.
std::string Named(std::string entry, const std::string& name) {
  entry.replace(offsets::kHeaderDatabaseName, 8, name);
  return entry;
}

class SpoolTest : public SpoolBoardTest {
 protected:
  // Adds one entry to the spool as a post does, calling `between` after the spool was judged and
  // before anything is written; note_ gets the log's sentence. The entry, or "" where it failed.
  std::string Post(
      const spool::Timing& timing, const std::function<void()>& between = [] {}) {
    const spool::Plan plan = spool::JudgeSpool(files_.spool, board_.sys_paths, timing);
    between();
    const std::string entry =
        MessageHeaderBytes(static_cast<int32_t>(base_.bin.size()) + 1, 15, 99, "New") +
        "The new post.\r\n";
    PendingAppend out;
    spool::EntryWrite write;
    write.status = out.Open(files_.spool);
    if (write.status.ok()) write = spool::WriteEntry(plan, &out, entry, timing);
    note_ = spool::Describe(write.decision);
    if (write.status.ok()) return entry;
    if (out.HoldsOwnBytes()) out.TakeBack();
    return "";
  }

  std::string note_;
};

constexpr spool::Timing kShortWait{50, true};

// Every kind of tail: what a post keeps, cuts or restores, the sentence the log gets, and that
// every whole entry it knew of is still there, byte for byte.
TEST_F(SpoolTest, EveryWholeEntryStaysWhateverTheTail) {
  enum Outcome { kKept, kCut, kRestored };
  const std::string long_board_entry = ForeignEntry(100, std::string(40000, 'b'));
  const std::string after_one = ForeignEntry(104, "after the tear\r\n");
  const std::string after_long_a = ForeignEntry(106, std::string(4000, 'x'));
  const std::string after_long_b = ForeignEntry(107, std::string(4000, 'y'));
  const std::string after_two_a = ForeignEntry(112, std::string(50, 'a'));
  const std::string after_two_b = ForeignEntry(113, std::string(60, 'c'));
  const std::string after_short_header = ForeignEntry(110, "z");
  const std::string after_nul = ForeignEntry(108, "after NUL bytes");
  const std::string after_short_text = ForeignEntry(151, "ab");
  const struct {
    const char* name;
    std::vector<std::string> parts;  // the spool, part after part
    std::vector<size_t> whole;       // the parts that are whole entries
    Outcome outcome;
    size_t kept_parts;  // for a cut or a restore: the parts before the tail
    const char* log;    // a piece of the log line, or "" for none
  } cases[] = {
      {"whole entries, one longer than a post", {long_board_entry, Base(0)}, {0, 1}, kKept, 0, ""},
      {"a torn append whose message the base lacks",
       {Base(0), TornForeignEntry(101, 200, 50)},
       {0},
       kCut,
       1,
       "they were cut: the message is not whole in its base"},
      {"a torn append whose message is whole in the base",
       {Base(0), Base(1).substr(0, offsets::kHeaderSize + 5)},
       {0},
       kRestored,
       1,
       "message 43 of GENERAL, subject \"Test\"); the message is whole in its base"},
      {"a torn append of a long base text, only its header written",
       {Base(0), Base(2).substr(0, offsets::kHeaderSize)},
       {0},
       kRestored,
       1,
       "written again whole"},
      {"NUL bytes of a kept length",
       {Base(0), std::string(1000, '\0')},
       {0},
       kCut,
       1,
       "1000 bytes from byte 595; they were cut"},
      {"a header cut short before its sequence number",
       {Base(0), Base(1).substr(0, 259)},
       {0},
       kCut,
       1,
       "259 bytes from byte 595; they were cut"},
      {"a header cut short after its sequence number",
       {Base(0), Base(1).substr(0, 300)},
       {0},
       kRestored,
       1,
       "300 bytes from byte 595 (message 43 from Sysop, subject \"Test\" (cut short)); the "
       "message is whole in its base"},
      {"a header cut short after its sequence number, its message not in a base",
       {Base(0), TornForeignEntry(186, 200, 50).substr(0, 400)},
       {0},
       kCut,
       1,
       "they were cut: the message is not whole in its base (no header among the last records "
       "of the bases begins with its bytes): post that message again"},
      {"an old tear whose claim runs past the end, one entry after it",
       {Base(0), TornForeignEntry(103, 5000, 100), after_one},
       {0, 2},
       kKept,
       0,
       "lies inside it from byte"},
      {"an old tear whose claim runs past the end, two entries after it",
       {Base(0), TornForeignEntry(111, 20000, 10), after_two_a, after_two_b},
       {0, 2, 3},
       kKept,
       0,
       "lies inside it from byte"},
      {"an old tear whose claim lands in a later entry's text",
       {Base(0), TornForeignEntry(105, 2000, 700), after_long_a, after_long_b},
       {0, 2, 3},
       kKept,
       0,
       "cannot be told apart"},
      {"an old tear of a header cut short, an entry after it",
       {Base(0), Base(1).substr(0, 300), after_short_header},
       {0, 2},
       kKept,
       0,
       "cannot be told apart"},
      {"an old tear of NUL bytes, an entry after it",
       {Base(0), std::string(600, '\0'), after_nul},
       {0, 2},
       kKept,
       0,
       "cannot be told apart"},
      {"a damaged entry that leads the walk into the last entry",
       {Base(0), MessageHeaderBytes(1, 4, 150, "Damaged"), after_short_text},
       {0, 2},
       kKept,
       0,
       "reach the end of the file across it (the walk may have lost step)"},
      {"a damaged entry that leads the walk into the last entry, NUL bytes after it",
       {Base(0), MessageHeaderBytes(1, 6, 150, "Damaged"), after_short_text, std::string(3, '\0')},
       {0, 2},
       kKept,
       0,
       "a whole entry from byte 1177 runs into it (the walk may have lost step)"},
      // An old tear claims 616 text bytes and holds 50; a whole entry follows, then a fresh
      // tear. The walk lands 566 bytes into the whole entry and reads its last 216 bytes as a
      // header cut short. The entry is kept whatever its DatabaseName says.
      {"a whole entry of a database the board has removed runs into the tail",
       {Base(0), TornForeignEntry(160, 616, 50),
        Named(ForeignEntry(161, std::string(150, 'r')), "OLDAREA "), Base(1).substr(0, 50)},
       {0, 2},
       kKept,
       0,
       "runs into it (the walk may have lost step)"},
      {"a whole entry with a NUL DatabaseName runs into the tail",
       {Base(0), TornForeignEntry(160, 616, 50),
        Named(ForeignEntry(161, std::string(150, 'r')), std::string(8, '\0')),
        Base(1).substr(0, 50)},
       {0, 2},
       kKept,
       0,
       "runs into it (the walk may have lost step)"},
      // A header's last bytes are NUL: cut among them, and read with the first bytes of the entry
      // after it (NUL too), it reads as the whole header its base stores.
      {"a header cut among its last NUL bytes, a whole entry after it",
       {Base(0), Base(1).substr(0, 560),
        std::string(22, '\0') + ForeignEntry(187, "after the cut\r\n").substr(22)},
       {0, 2},
       kKept,
       0,
       "nothing was cut"},
      {"a board entry longer than a post, torn",
       {Base(0), long_board_entry.substr(0, 20000)},
       {0},
       kCut,
       1,
       "post that message again"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string old;
    for (const std::string& part : c.parts) old += part;
    Lay(old);
    const std::string mine = Post(kShortWait);
    const std::string spool = ReadFileBytes(SpoolPath());
    for (size_t i : c.whole) {
      EXPECT_NE(spool.find(c.parts[i]), std::string::npos) << "whole entry " << i << " was lost";
    }
    std::string before;
    for (size_t i = 0; i < c.kept_parts; ++i) before += c.parts[i];
    switch (c.outcome) {
      case kKept:
        EXPECT_EQ(spool, old + mine);
        break;
      case kCut:
        EXPECT_EQ(spool, before + mine);
        break;
      case kRestored: {
        // The torn entry is written whole from the base: the one it began.
        const std::string torn = c.parts[c.kept_parts];
        std::string restored;
        for (size_t i = 0; i < kBaseTexts.size(); ++i) {
          if (Base(i).compare(0, torn.size(), torn) == 0) restored = Base(i);
        }
        EXPECT_EQ(spool, before + restored + mine);
        break;
      }
    }
    const std::string& log = note_;
    if (*c.log == '\0') {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    // Only a cut asks for the message to be posted again.
    if (c.outcome != kCut) {
      EXPECT_EQ(log.find("post that message again"), std::string::npos) << log;
    }
  }
}

// The board has written a header and 40 of 100 text bytes when the post looks, and finishes a
// moment later. Its entry is never cut, whether the system tells that it is writing or the post
// finds out by waiting, and whatever the file's time says (a clock running ahead). Where an old
// tear keeps the post from cutting, the system's word still makes it wait: the new entry never
// goes between the board's two writes.
TEST_F(SpoolTest, AWriterThatFinishesDuringTheWaitKeepsItsEntry) {
  const std::string board_entry = ForeignEntry(120, std::string(100, 'w'));
  const std::string old_tear =
      TornForeignEntry(121, 5000, 30) + ForeignEntry(122, "after the tear\r\n");
  const struct {
    const char* name;
    bool ask_system;
    bool stamped_ahead;
    bool after_old_tear;
  } cases[] = {
      {"the system says a writer is at work", true, false, false},
      {"the post waits and sees the file change", false, false, false},
      {"the file's time runs ahead of the clock", false, true, false},
      {"an old tear before it, the system says a writer is at work", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Base(0) + (c.after_old_tear ? old_tear : "");
    Lay(before + board_entry.substr(0, offsets::kHeaderSize + 40));
    if (c.stamped_ahead) {
      fs::last_write_time(SpoolPath(), fs::file_time_type::clock::now() + std::chrono::seconds(10));
    }
    std::FILE* writer = std::fopen(SpoolPath().c_str(), "ab");
    ASSERT_NE(writer, nullptr);
    std::thread finish([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::fwrite(board_entry.data() + offsets::kHeaderSize + 40, 1, 60, writer);
      std::fclose(writer);
    });
    const std::string mine = Post({5000, c.ask_system});
    finish.join();
    EXPECT_EQ(ReadFileBytes(SpoolPath()), before + board_entry + mine);
  }
}

// Between the look and the write the spool is taken by the export, replaced, or appended to: the
// entry goes into the file at the path then, at its end, and nothing is cut from a file that was
// not judged.
TEST_F(SpoolTest, TheSpoolIsJudgedAgainAtTheWrite) {
  const std::string torn = Base(1).substr(0, offsets::kHeaderSize + 5);
  const std::string replacement = ForeignEntry(130, "replacement\r\n");
  const struct {
    const char* name;
    std::function<void(const std::string&)> between;
    std::function<std::string(const std::string&)> expected;  // from the post's entry
    const char* log;
  } cases[] = {
      {"removed", [](const std::string& path) { std::remove(path.c_str()); },
       [](const std::string& mine) { return mine; }, "the new entry goes at the end"},
      {"replaced",
       [&](const std::string& path) {
         WriteFileBytes(path + ".new", replacement);
         fs::rename(path + ".new", path);
       },
       [&](const std::string& mine) { return replacement + mine; }, "was removed or replaced"},
      {"grown to a whole end",
       [&](const std::string& path) { AppendFileBytes(path, Base(1).substr(torn.size())); },
       [&](const std::string& mine) { return Base(0) + Base(1) + mine; },
       "another program appended to the spool"},
      {"grown and still torn", [&](const std::string& path) { AppendFileBytes(path, "more"); },
       [&](const std::string& mine) { return Base(0) + torn + "more" + mine; },
       "ended torn; after a wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0) + torn);
    const std::string mine = Post(kShortWait, [&] { c.between(SpoolPath()); });
    EXPECT_EQ(ReadFileBytes(SpoolPath()), c.expected(mine));
    EXPECT_NE(note_.find(c.log), std::string::npos) << note_;
  }
}

// A spool with an old tear gains whole entries between the look and the write: no writer is at
// work there, so the post neither waits nor calls it torn, and the old tear is logged as judged.
TEST_F(SpoolTest, WholeEntriesAfterAnOldTearAreNoWriterAtWork) {
  const std::string old =
      Base(0) + TornForeignEntry(170, 5000, 100) + ForeignEntry(171, "after\r\n");
  Lay(old);
  const std::string gained = ForeignEntry(172, "gained\r\n");
  const std::string mine = Post({5000, true}, [&] { AppendFileBytes(SpoolPath(), gained); });
  EXPECT_EQ(ReadFileBytes(SpoolPath()), old + gained + mine);
  EXPECT_NE(note_.find("lies inside it from byte"), std::string::npos) << note_;
  EXPECT_EQ(note_.find("ended torn"), std::string::npos) << note_;
}

// A power cut kept message 2's header but not its text, and the board's imports since landed where
// it points: the torn entry is not "restored" with their texts. The torn header is the base's, so
// the tail is cut and the log asks for the message again.
TEST_F(SpoolTest, ARestoreTakesOnlyTheMessagesOwnText) {
  const std::string torn = Base(1).substr(0, offsets::kHeaderSize);
  const struct {
    const char* name;
    std::string import;  // a header of <db>.DAT after the message's
  } cases[] = {
      {"an import claims the text's first bytes",
       MessageHeaderBytes(static_cast<int32_t>(kBaseTexts[0].size()) + 1, 4, 300, "N")},
      {"an import claims bytes inside it",
       MessageHeaderBytes(static_cast<int32_t>(kBaseTexts[0].size()) + 5, 100, 301, "O")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0) + torn);
    AppendFileBytes(DatPath(), c.import);
    const std::string mine = Post(kShortWait);
    EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + mine);
    EXPECT_NE(note_.find("claims bytes of its text"), std::string::npos) << note_;
    EXPECT_NE(note_.find("post that message again"), std::string::npos) << note_;
  }
}

// Where no writer can be held off the spool (the system refuses the hold), nothing of it is cut
// or written over: a proposed cut or restore becomes an append, and the log says why.
TEST_F(SpoolTest, WithoutAHoldNothingIsCutOrWrittenOver) {
  const struct {
    const char* name;
    std::string tail;
  } cases[] = {
      {"a cut", TornForeignEntry(185, 200, 50)},
      {"a restore", Base(1).substr(0, offsets::kHeaderSize + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0) + c.tail);
    const platform::ScopedFaultHook hook(
        [](platform::FileOp op, const std::string&) { return op == platform::FileOp::kHold; });
    const std::string mine = Post(kShortWait);
    EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + c.tail + mine);
    EXPECT_NE(note_.find("no writer could be held off it, so nothing was cut"), std::string::npos)
        << note_;
  }
}

// A take-back keeps a restored entry: the network gets the message the base holds even when the
// post itself fails.
TEST_F(SpoolTest, ATakeBackKeepsARestoredEntry) {
  Lay(Base(0) + Base(1).substr(0, offsets::kHeaderSize + 5));
  bool failed_once = false;
  const platform::ScopedFaultHook hook([&](platform::FileOp op, const std::string& path) {
    return op == platform::FileOp::kFlush && path == files_.spool &&
           !std::exchange(failed_once, true);
  });
  EXPECT_EQ(Post(kShortWait), "");
  EXPECT_TRUE(failed_once);
  EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + Base(1));
}

}  // namespace
}  // namespace tovak
