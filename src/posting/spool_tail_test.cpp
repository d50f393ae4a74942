// A post onto spools whose whole entries the test knows, with damage before, between and after
// them, and with another writer working beside the post: no whole entry and no message of the
// board is ever lost. Runs the post's steps as the run takes them: the spool judged, the text
// placed, the message appended.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "bbsdata/spool.h"
#include "platform/fault_injection.h"
#include "posting/message_base.h"
#include "posting/posting_failure.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

// An entry of a message the base does not hold: the board's, or one whose base was purged.
std::string Foreign(int32_t sequence, const std::string& text) {
  return MessageHeaderBytes(1, static_cast<int32_t>(text.size()), sequence, "Old") + text;
}

// A foreign entry's header claiming `claimed` bytes, with only `kept` of them written.
std::string TornForeign(int32_t sequence, int32_t claimed, size_t kept) {
  return MessageHeaderBytes(1, claimed, sequence, "Torn") + std::string(kept, 't');
}

// `entry` with its DatabaseName (8 bytes as stored) replaced by `name`.
std::string Named(std::string entry, const std::string& name) {
  entry.replace(offsets::kHeaderDatabaseName, 8, name);
  return entry;
}

void AppendBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
}

// The base GENERAL holds three messages; Base(i) is message i's whole spool entry.
const std::vector<std::string> kBaseTexts = {"first text\r\n", "second text\r\n",
                                             std::string(3000, 'm')};

class SpoolTailTest : public ::testing::Test {
 protected:
  SpoolTailTest() : board_(BuildBoard(dir_.path())), in_(board_.main_dir) {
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

  void Lay(const std::string& spool) {
    std::remove(board_.MainFile("KQZERROR.LOG").c_str());
    WriteFileBytes(DatPath(), base_.dat);
    WriteFileBytes(BinPath(), base_.bin);
    WriteFileBytes(SpoolPath(), spool);
  }

  // Posts one message as the run does, calling `between` after the spool was judged and before
  // anything is written. The post's own spool entry.
  std::string Post(
      const spool::Timing& timing, const std::function<void()>& between = [] {}) {
    const spool::Plan plan = spool::JudgeSpool(files_.spool, board_.sys_paths, timing);
    between();
    const std::string body = "The new post.\r\n";
    const TextPlacement placement = PlaceText(files_);
    MessageHeaderRecord header;
    const std::string bytes =
        MessageHeaderBytes(placement.position, static_cast<int32_t>(body.size()), 99, "New");
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    AppendMessage(files_, placement, plan, header, body, timing);
    return bytes + body;
  }

  ScopedTempDir dir_;
  BuiltBoard board_;
  ScopedCurrentDir in_;
  MessagePaths files_;
  BaseBytes base_;
};

constexpr spool::Timing kShortWait{50, true};

// Every kind of tail: what a post keeps, cuts or restores, and that every whole entry it knew of
// is still there, byte for byte.
TEST_F(SpoolTailTest, EveryWholeEntryStaysWhateverTheTail) {
  enum Outcome { kKept, kCut, kRestored };
  const std::string long_board_entry = Foreign(100, std::string(40000, 'b'));
  const std::string after_one = Foreign(104, "after the tear\r\n");
  const std::string after_long_a = Foreign(106, std::string(4000, 'x'));
  const std::string after_long_b = Foreign(107, std::string(4000, 'y'));
  const std::string after_two_a = Foreign(112, std::string(50, 'a'));
  const std::string after_two_b = Foreign(113, std::string(60, 'c'));
  const std::string after_short_header = Foreign(110, "z");
  const std::string after_nul = Foreign(108, "after NUL bytes");
  const std::string after_short_text = Foreign(151, "ab");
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
       {Base(0), TornForeign(101, 200, 50)},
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
      {"a header cut short",
       {Base(0), Base(1).substr(0, 300)},
       {0},
       kCut,
       1,
       "300 bytes from byte 595; they were cut"},
      {"an old tear whose claim runs past the end, one entry after it",
       {Base(0), TornForeign(103, 5000, 100), after_one},
       {0, 2},
       kKept,
       0,
       "lies inside it from byte"},
      {"an old tear whose claim runs past the end, two entries after it",
       {Base(0), TornForeign(111, 20000, 10), after_two_a, after_two_b},
       {0, 2, 3},
       kKept,
       0,
       "lies inside it from byte"},
      {"an old tear whose claim lands in a later entry's text",
       {Base(0), TornForeign(105, 2000, 700), after_long_a, after_long_b},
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
       {Base(0), TornForeign(160, 616, 50), Named(Foreign(161, std::string(150, 'r')), "OLDAREA "),
        Base(1).substr(0, 50)},
       {0, 2},
       kKept,
       0,
       "runs into it (the walk may have lost step)"},
      {"a whole entry with a NUL DatabaseName runs into the tail",
       {Base(0), TornForeign(160, 616, 50),
        Named(Foreign(161, std::string(150, 'r')), std::string(8, '\0')), Base(1).substr(0, 50)},
       {0, 2},
       kKept,
       0,
       "runs into it (the walk may have lost step)"},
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
    // The base keeps its messages, with the post's after them.
    EXPECT_EQ(ReadFileBytes(DatPath()).substr(0, base_.dat.size()), base_.dat);
    EXPECT_EQ(ReadFileBytes(BinPath()).substr(0, base_.bin.size()), base_.bin);
    const std::string log = Log();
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
TEST_F(SpoolTailTest, AWriterThatFinishesDuringTheWaitKeepsItsEntry) {
  const std::string board_entry = Foreign(120, std::string(100, 'w'));
  const std::string old_tear = TornForeign(121, 5000, 30) + Foreign(122, "after the tear\r\n");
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
TEST_F(SpoolTailTest, TheSpoolIsJudgedAgainAtTheWrite) {
  const std::string torn = Base(1).substr(0, offsets::kHeaderSize + 5);
  const std::string replacement = Foreign(130, "replacement\r\n");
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
       [&](const std::string& path) { AppendBytes(path, Base(1).substr(torn.size())); },
       [&](const std::string& mine) { return Base(0) + Base(1) + mine; },
       "another program appended to the spool"},
      {"grown and still torn", [&](const std::string& path) { AppendBytes(path, "more"); },
       [&](const std::string& mine) { return Base(0) + torn + "more" + mine; },
       "ended torn; after a wait"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0) + torn);
    const std::string mine = Post(kShortWait, [&] { c.between(SpoolPath()); });
    EXPECT_EQ(ReadFileBytes(SpoolPath()), c.expected(mine));
    EXPECT_NE(Log().find(c.log), std::string::npos) << Log();
  }
}

// A spool with an old tear gains whole entries between the look and the write: no writer is at
// work there, so the post neither waits nor calls it torn, and the old tear is logged as judged.
TEST_F(SpoolTailTest, WholeEntriesAfterAnOldTearAreNoWriterAtWork) {
  const std::string old = Base(0) + TornForeign(170, 5000, 100) + Foreign(171, "after\r\n");
  Lay(old);
  const std::string gained = Foreign(172, "gained\r\n");
  const std::string mine = Post({5000, true}, [&] { AppendBytes(SpoolPath(), gained); });
  EXPECT_EQ(ReadFileBytes(SpoolPath()), old + gained + mine);
  EXPECT_NE(Log().find("lies inside it from byte"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("ended torn"), std::string::npos) << Log();
}

// A power cut kept message 2's header but not its text, and the board's imports since landed where
// it points: the torn entry is not "restored" with their texts. The torn header is the base's, so
// the tail is cut and the log asks for the message again.
TEST_F(SpoolTailTest, ARestoreTakesOnlyTheMessagesOwnText) {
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
    AppendBytes(DatPath(), c.import);
    const std::string mine = Post(kShortWait);
    EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + mine);
    EXPECT_NE(Log().find("claims bytes of its text"), std::string::npos) << Log();
    EXPECT_NE(Log().find("post that message again"), std::string::npos) << Log();
  }
}

// Another writer appends one whole piece to the file the post is writing, started between the
// post's look and its flush (the fault hook's seam at the flush) and not waited for: it opens the
// file while the post may hold it, and lands when it can. Whatever step, spool and ending, every
// byte it wrote survives once, the post's entry is whole or wholly gone, and a take-back removes
// only the post's bytes.
TEST_F(SpoolTailTest, AWriterBesideThePostLosesNothing) {
  using platform::FileOp;
  enum Spool { kWhole, kTornCut, kTornRestored };
  const std::string torn_foreign = TornForeign(180, 200, 50);
  const std::string torn_base = Base(1).substr(0, offsets::kHeaderSize + 5);
  const struct {
    Spool spool;
    std::string tail;   // laid after Base(0)
    std::string after;  // what stays of it: Base(0) and this, before the post's entry
  } spools[] = {
      {kWhole, "", ""}, {kTornCut, torn_foreign, ""}, {kTornRestored, torn_base, Base(1)}};
  const struct {
    const char* name;
    std::string target;  // as the post opens it
    std::string path;    // as the test reads it
    std::string piece;
  } steps[] = {
      {"text", files_.bin, BinPath(), "board text\r\n"},
      {"header", files_.dat, DatPath(),
       MessageHeaderBytes(static_cast<int32_t>(base_.bin.size()) + 1000, 7, 190, "Import")},
      {"spool entry", files_.spool, SpoolPath(), Foreign(191, "board entry\r\n")},
  };
  for (const auto& spool : spools) {
    for (const auto& step : steps) {
      for (const bool fails : {false, true}) {
        SCOPED_TRACE(std::string(step.name) + ", spool " + std::to_string(spool.spool) +
                     (fails ? ", taken back" : ", posted"));
        Lay(Base(0) + spool.tail);
        const std::string& target = step.target;
        std::thread writer;
        bool started = false;
        const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
          if (op == FileOp::kFlush && path == target && !started) {
            started = true;
            writer = std::thread([&] {
              // On Windows a held file refuses the open: the writer tries again, as a board does.
              platform::File out;
              for (int i = 0; i < 1000 && !out.Open(target, platform::OpenMode::kAppend); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              EXPECT_TRUE(out.WriteAt(0, step.piece.data(), step.piece.size()));
            });
            // Time for a writer the post does not hold off to land before the post's next step;
            // one held off waits in its open, and the post goes on.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
          // The post fails at its last flush, after every file has its bytes.
          return fails && op == FileOp::kFlush && path == files_.spool && started;
        });
        std::string mine;
        std::string failure;
        try {
          mine = Post(kShortWait);
        } catch (const PostingFailure& f) {
          failure = f.what();
        }
        if (writer.joinable()) writer.join();
        ASSERT_TRUE(started);
        EXPECT_EQ(failure.empty(), !fails) << failure;
        const std::string written = ReadFileBytes(step.path);
        const size_t at = written.find(step.piece);
        ASSERT_NE(at, std::string::npos) << "the writer's piece was lost";
        EXPECT_EQ(written.find(step.piece, at + 1), std::string::npos);
        // Each file without the writer's piece: as laid, or with the post's bytes whole.
        auto without = [&](const std::string& path) {
          std::string bytes = ReadFileBytes(path);
          if (path == step.path) bytes.erase(bytes.find(step.piece), step.piece.size());
          return bytes;
        };
        const std::string dat = without(DatPath());
        const std::string bin = without(BinPath());
        const std::string queue = without(SpoolPath());
        const std::string spool_before = Base(0) + spool.after;
        EXPECT_EQ(dat.substr(0, base_.dat.size()), base_.dat);
        EXPECT_EQ(bin.substr(0, base_.bin.size()), base_.bin);
        EXPECT_EQ(queue.substr(0, spool_before.size()), spool_before);
        if (!fails) {
          EXPECT_EQ(queue, spool_before + mine);
          EXPECT_EQ(dat, base_.dat + mine.substr(0, offsets::kHeaderSize));
          EXPECT_EQ(bin, base_.bin + mine.substr(offsets::kHeaderSize));
          continue;
        }
        // Taken back, or, where the writer's bytes came after the post's, kept whole: the
        // header with its text, and an entry only with its header.
        const std::string body = "The new post.\r\n";
        if (failure.find("stays") == std::string::npos) {
          EXPECT_EQ(dat, base_.dat);
          EXPECT_EQ(queue, spool_before);
          // A text that cannot be taken back stays where no header points.
          EXPECT_TRUE(bin == base_.bin || bin == base_.bin + body);
          continue;
        }
        ASSERT_EQ(dat.size(), base_.dat.size() + offsets::kHeaderSize);
        const std::string header = dat.substr(base_.dat.size());
        EXPECT_EQ(bin.substr(static_cast<size_t>(Int32At(header, offsets::kHeaderTextOffset) - 1),
                             body.size()),
                  body);
        EXPECT_TRUE(queue == spool_before || queue == spool_before + header + body);
      }
    }
  }
}

// Where no writer can be held off a file (the system refuses the hold), nothing of it is cut or
// written over: a proposed cut or restore becomes an append, and a take-back leaves the post's
// bytes, its header then named as staying.
TEST_F(SpoolTailTest, WithoutAHoldNothingIsCutOrWrittenOver) {
  using platform::FileOp;
  const struct {
    const char* name;
    std::string tail;
    bool spool_fails;
  } cases[] = {
      {"a cut", TornForeign(185, 200, 50), false},
      {"a restore", Base(1).substr(0, offsets::kHeaderSize + 5), false},
      {"a take-back", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0) + c.tail);
    bool failed = false;
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
      if (op == FileOp::kHold) return true;
      return c.spool_fails && op == FileOp::kFlush && path == files_.spool &&
             !std::exchange(failed, true);
    });
    std::string mine;
    try {
      mine = Post(kShortWait);
      EXPECT_FALSE(c.spool_fails);
      EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + c.tail + mine);
      EXPECT_NE(Log().find("no writer could be held off it, so nothing was cut"), std::string::npos)
          << Log();
    } catch (const PostingFailure& f) {
      EXPECT_TRUE(c.spool_fails) << f.what();
      EXPECT_EQ(f.kind(), OutcomeKind::kPostedWithError);
      EXPECT_NE(std::string(f.what()).find("no other writer could be held off it"),
                std::string::npos)
          << f.what();
      const std::string dat = ReadFileBytes(DatPath());
      ASSERT_EQ(dat.size(), base_.dat.size() + offsets::kHeaderSize);
      EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + dat.substr(base_.dat.size()) +
                                                ReadFileBytes(BinPath()).substr(base_.bin.size()));
    }
  }
}

// A post whose spool flush fails takes its message back, but only its own bytes: what another
// writer appended after them stays, and with it whatever of the post it would have to cut.
TEST_F(SpoolTailTest, ATakeBackTouchesOnlyThePostsOwnBytes) {
  using platform::FileOp;
  const std::string board_header =
      MessageHeaderBytes(static_cast<int32_t>(base_.bin.size()) + 1000, 7, 200, "Imported");
  const struct {
    const char* name;
    bool new_base;
    std::function<void()> beside;  // what the other writer does while the spool is flushed
    const char* failure;           // a piece of the failure
    std::function<void(const std::string& dat, const std::string& bin, const std::string& spool)>
        expect;
  } cases[] = {
      {"the board imports a message into the base", false,
       [&] {
         AppendBytes(DatPath(), board_header);
         AppendBytes(BinPath(), "import!");
       },
       "the message stays in",
       [&](const std::string& dat, const std::string& bin, const std::string&) {
         EXPECT_EQ(dat.substr(dat.size() - offsets::kHeaderSize), board_header);
         EXPECT_EQ(bin.substr(0, base_.bin.size()), base_.bin);
         EXPECT_EQ(bin.substr(bin.size() - 7), "import!");
       }},
      {"the board appends to a base the post created", true,
       [&] { AppendBytes(BinPath(), "board text"); }, "Cannot flush",
       [&](const std::string& dat, const std::string& bin, const std::string&) {
         EXPECT_EQ(dat, "");
         EXPECT_EQ(bin.substr(bin.size() - 10), "board text");
         EXPECT_NE(Log().find("unreferenced text"), std::string::npos) << Log();
       }},
      {"the board appends an entry to the spool", false, [&] { AppendBytes(SpoolPath(), Base(2)); },
       "the message stays in",
       [&](const std::string&, const std::string&, const std::string& spool) {
         EXPECT_EQ(spool.substr(spool.size() - Base(2).size()), Base(2));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0));
    if (c.new_base) {
      std::remove(DatPath().c_str());
      std::remove(BinPath().c_str());
    }
    bool failed_once = false;
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
      if (op != FileOp::kFlush || path != files_.spool || failed_once) return false;
      failed_once = true;
      c.beside();
      return true;
    });
    try {
      Post(kShortWait);
      ADD_FAILURE() << "posted";
    } catch (const PostingFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.failure), std::string::npos) << failure.what();
    }
    c.expect(ReadFileBytes(DatPath()), ReadFileBytes(BinPath()), ReadFileBytes(SpoolPath()));
  }
}

// A take-back keeps a restored entry: the network gets the message the base holds even when the
// post itself fails.
TEST_F(SpoolTailTest, ATakeBackKeepsARestoredEntry) {
  using platform::FileOp;
  Lay(Base(0) + Base(1).substr(0, offsets::kHeaderSize + 5));
  bool failed_once = false;
  const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
    return op == FileOp::kFlush && path == files_.spool && !std::exchange(failed_once, true);
  });
  EXPECT_THROW(Post(kShortWait), PostingFailure);
  EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + Base(1));
  EXPECT_EQ(ReadFileBytes(DatPath()), base_.dat);
}

}  // namespace
}  // namespace tovak
