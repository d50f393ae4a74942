// A post with another writer working beside it, on the base and on the spool: no byte of the
// board's is ever lost, and a take-back removes only the post's own. Runs the post's steps as the
// run takes them: the spool judged, the text placed, the message appended. The spool's own rules
// (every kind of tail, a spool changed between the look and the write) are src/spool's test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "platform/fault_injection.h"
#include "posting/message_base.h"
#include "posting/posting_failure.h"
#include "spool/spool_judge.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"
#include "tests/spool_board.h"

namespace tovak {
namespace {

class WriterBesidePostTest : public SpoolBoardTest {
 protected:
  // Posts one message as the run does, calling `between` after the spool was judged and before
  // anything is written. The post's own spool entry.
  std::string Post(
      const spool::Timing& timing, const std::function<void()>& between = [] {}) {
    const spool::Plan plan = spool::JudgeSpool(files_.spool, board_.sys_paths, timing);
    between();
    const std::string body = "The new post.\r\n";
    TextPlacement placement = PlaceText(files_, timing);
    MessageHeaderRecord header;
    const std::string bytes =
        MessageHeaderBytes(placement.position, static_cast<int32_t>(body.size()), 99, "New");
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    AppendMessage(files_, std::move(placement), plan, header, body, timing);
    return bytes + body;
  }
};

constexpr spool::Timing kShortWait{50, true};

// Another writer appends one whole piece to the file the post is writing, started between the
// post's look and its flush (the fault hook's seam at the flush) and not waited for: it opens the
// file while the post may hold it, and lands when it can. Whatever step, spool and ending, every
// byte it wrote survives once, the post's entry is whole or wholly gone, and a take-back removes
// only the post's bytes.
TEST_F(WriterBesidePostTest, AWriterBesideThePostLosesNothing) {
  using platform::FileOp;
  enum Spool { kWhole, kTornCut, kTornRestored };
  const std::string torn_foreign = TornForeignEntry(180, 200, 50);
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
      {"spool entry", files_.spool, SpoolPath(), ForeignEntry(191, "board entry\r\n")},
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

// Where no writer can be held off a file (the system refuses the hold), a take-back leaves the
// post's bytes, its header then named as staying. (A cut or restore without a hold: spool_test.)
TEST_F(WriterBesidePostTest, WithoutAHoldATakeBackLeavesThePostsBytes) {
  using platform::FileOp;
  Lay(Base(0));
  bool failed = false;
  const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
    if (op == FileOp::kHold) return true;
    return op == FileOp::kFlush && path == files_.spool && !std::exchange(failed, true);
  });
  try {
    Post(kShortWait);
    ADD_FAILURE() << "posted";
  } catch (const PostingFailure& f) {
    EXPECT_EQ(f.kind(), OutcomeKind::kPostedWithError);
    EXPECT_NE(std::string(f.what()).find("no other writer could be held off it"), std::string::npos)
        << f.what();
  }
  const std::string dat = ReadFileBytes(DatPath());
  ASSERT_EQ(dat.size(), base_.dat.size() + offsets::kHeaderSize);
  EXPECT_EQ(ReadFileBytes(SpoolPath()), Base(0) + dat.substr(base_.dat.size()) +
                                            ReadFileBytes(BinPath()).substr(base_.bin.size()));
}

// A post whose spool flush fails takes its message back, but only its own bytes: what another
// writer appended after them stays, and with it whatever of the post it would have to cut.
TEST_F(WriterBesidePostTest, ATakeBackTouchesOnlyThePostsOwnBytes) {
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
         AppendFileBytes(DatPath(), board_header);
         AppendFileBytes(BinPath(), "import!");
       },
       "the message stays in",
       [&](const std::string& dat, const std::string& bin, const std::string&) {
         EXPECT_EQ(dat.substr(dat.size() - offsets::kHeaderSize), board_header);
         EXPECT_EQ(bin.substr(0, base_.bin.size()), base_.bin);
         EXPECT_EQ(bin.substr(bin.size() - 7), "import!");
       }},
      {"the board appends to a base the post created", true,
       [&] { AppendFileBytes(BinPath(), "board text"); }, "Cannot flush",
       [&](const std::string& dat, const std::string& bin, const std::string&) {
         EXPECT_EQ(dat, "");
         EXPECT_EQ(bin.substr(bin.size() - 10), "board text");
         EXPECT_NE(Log().find("unreferenced text"), std::string::npos) << Log();
       }},
      // The spool is held: the board's entry lands after the release. On Linux its open breaks
      // the hold, and the post's entry stays; the Windows hold is never broken, and the post's
      // entry is taken back before the board's open gets through.
      {"the board appends an entry to the spool", false,
       [&] {
         for (int i = 0; i < 500 && !AppendFileBytes(SpoolPath(), Base(2)); ++i) {
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
         }
       },
       "Cannot flush",
       [&](const std::string&, const std::string&, const std::string& spool) {
         ASSERT_GE(spool.size(), Base(2).size());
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
    std::thread writer;
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
      if (op != FileOp::kFlush || path != files_.spool || failed_once) return false;
      failed_once = true;
      // On its own thread: an open of a held file waits for the hold's release. The open starts
      // to break the hold, so the post's take-back under it is left undone.
      writer = std::thread(c.beside);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return true;
    });
    try {
      Post(kShortWait);
      ADD_FAILURE() << "posted";
    } catch (const PostingFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.failure), std::string::npos) << failure.what();
    }
    if (writer.joinable()) writer.join();
    c.expect(ReadFileBytes(DatPath()), ReadFileBytes(BinPath()), ReadFileBytes(SpoolPath()));
  }
}

// The board writes a header or a spool entry in two pieces and keeps the file open between them,
// at the record's place or appended, its first piece before the post's look or after it (while
// the post writes its text). The post that comes between finds a torn record or entry: it waits
// once for the writer, and goes on after it (its own bytes after the board's, which stay whole)
// or, with the writer still there, is refused with nothing written (try again).
TEST_F(WriterBesidePostTest, NothingGoesBetweenTheTwoPiecesOfAnotherWritersRecord) {
  using platform::FileOp;
  const std::string board_header =
      MessageHeaderBytes(static_cast<int32_t>(base_.bin.size()) + 1000, 7, 190, "Import");
  const std::string board_entry = ForeignEntry(191, "board entry\r\n");
  const struct {
    const char* name;
    bool spool;       // the spool entry, else the .DAT header
    bool appended;    // the pieces appended, else written at the record's place
    bool after_look;  // the first piece while the post writes its text
    int pause_ms;     // between the pieces
    bool refused;
  } cases[] = {
      {"header at its place, finished in the wait", false, false, false, 100, false},
      {"header at its place, open past the wait", false, false, false, 1200, true},
      {"header appended, finished in the wait", false, true, false, 100, false},
      {"header appended, open past the wait", false, true, false, 1200, true},
      {"header appended after the look, finished in the wait", false, true, true, 100, false},
      {"header appended after the look, open past the wait", false, true, true, 1200, true},
      {"header at its place after the look, finished in the wait", false, false, true, 100, false},
      {"spool entry, finished in the wait", true, true, false, 100, false},
      {"spool entry, open past the wait", true, true, false, 1200, true},
  };
  const spool::Timing timing{500, true};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(Base(0));
    const std::string path = c.spool ? SpoolPath() : DatPath();
    const std::string& piece = c.spool ? board_entry : board_header;
    const int64_t place =
        c.spool ? static_cast<int64_t>(Base(0).size()) : static_cast<int64_t>(base_.dat.size());
    constexpr size_t kSplit = 300;
    platform::File board;
    const auto put = [&](size_t from, size_t n) {
      if (!c.appended) {
        return board.WriteAt(place + static_cast<int64_t>(from), piece.data() + from, n);
      }
      int64_t at = 0;
      size_t wrote = 0;
      return board.Append(piece.data() + from, n, &at, &wrote);
    };
    std::thread rest;
    const auto start = [&] {
      ASSERT_TRUE(board.Open(
          path, c.appended ? platform::OpenMode::kAppend : platform::OpenMode::kReadWriteExisting));
      ASSERT_TRUE(put(0, kSplit));
      rest = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
        EXPECT_TRUE(put(kSplit, piece.size() - kSplit));
        board.Close();
      });
    };
    if (!c.after_look) start();
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& p) {
      if (c.after_look && op == FileOp::kFlush && p == files_.bin && !rest.joinable()) start();
      return false;
    });
    std::string mine;
    OutcomeKind kind = OutcomeKind::kPosted;
    std::string failure;
    try {
      mine = Post(timing);
    } catch (const PostingFailure& f) {
      kind = f.kind();
      failure = f.what();
    }
    ASSERT_TRUE(rest.joinable());
    rest.join();
    const std::string dat = ReadFileBytes(DatPath());
    const std::string bin = ReadFileBytes(BinPath());
    const std::string queue = ReadFileBytes(SpoolPath());
    const std::string dat_before = base_.dat + (c.spool ? "" : board_header);
    const std::string spool_before = Base(0) + (c.spool ? board_entry : "");
    if (c.refused) {
      EXPECT_EQ(kind, OutcomeKind::kBusy) << failure;
      EXPECT_EQ(dat, dat_before);
      EXPECT_EQ(bin, base_.bin);
      EXPECT_EQ(queue, spool_before);
      continue;
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(dat, dat_before + mine.substr(0, offsets::kHeaderSize));
    EXPECT_EQ(queue, spool_before + mine);
  }
}

// The network export takes the spool (moves it aside, reads it, removes it) while a post runs.
// Before the post holds it, the entry goes into the new spool the post's open makes; once held,
// the export's read waits for the release and takes the entry whole with the rest.
TEST_F(WriterBesidePostTest, TheExportTakesTheSpoolBeforeThePostOrWithItsEntryWhole) {
  using platform::FileOp;
  const std::string taken_path = dir_.File("taken.SPOOL");
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "taken while the post holds it" : "taken after the post's look");
    Lay(Base(0));
    std::remove(taken_path.c_str());
    std::string taken;
    const auto take = [&] {
      ASSERT_EQ(std::rename(SpoolPath().c_str(), taken_path.c_str()), 0);
      platform::File in;
      for (int i = 0; i < 1000 && !in.Open(taken_path, platform::OpenMode::kRead); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      int64_t size = 0;
      ASSERT_TRUE(in.Size(&size));
      taken.resize(static_cast<size_t>(size));
      size_t got = 0;
      ASSERT_TRUE(in.ReadAt(0, taken.data(), taken.size(), &got));
    };
    std::thread exporter;
    bool started = false;
    const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
      if (held && op == FileOp::kFlush && path == files_.bin && !started) {
        started = true;
        exporter = std::thread(take);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return false;
    });
    const std::string mine = Post(kShortWait, [&] {
      if (!held) take();
    });
    if (exporter.joinable()) exporter.join();
    if (held) {
      // Linux: the export's read waits for the release. The Windows hold lets readers in: the
      // export reads what was there, and the entry lands in the file it took.
      EXPECT_EQ(taken, platform::HoldKeepsReadersOut() ? Base(0) + mine : Base(0));
      EXPECT_EQ(ReadFileBytes(taken_path), Base(0) + mine);
      EXPECT_FALSE(platform::StampOf(SpoolPath()));
    } else {
      EXPECT_EQ(taken, Base(0));
      EXPECT_EQ(ReadFileBytes(SpoolPath()), mine);
    }
  }
}

// A hold the system has taken back (another program opened the file, and the lease-break time
// passed) is no hold: from the k-th question on, the hold is said to be gone. Nothing is written
// over and nothing taken back without it, and whatever k, the post is whole, refused with nothing
// written, or named as staying, whole.
TEST_F(WriterBesidePostTest, AHoldTakenBackIsNoHold) {
  using platform::FileOp;
  const std::string torn_spool = TornForeignEntry(180, 200, 50);
  const std::string torn_dat(100, '\x01');
  const struct {
    const char* name;
    std::string dat_tail;
    std::string spool_tail;
    bool spool_fails;
    OutcomeKind first;  // the outcome with the hold gone from the first question on
  } boards[] = {
      {"a torn .DAT record", torn_dat, "", false, OutcomeKind::kBusy},
      {"a torn spool entry", "", torn_spool, false, OutcomeKind::kPosted},
      {"the spool's flush fails", "", "", true, OutcomeKind::kPostedWithError},
      {"a torn .DAT record, the spool's flush fails", torn_dat, "", true, OutcomeKind::kBusy},
  };
  for (const auto& b : boards) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(b.name) + ", gone from question " + std::to_string(k));
      Lay(Base(0) + b.spool_tail);
      WriteFileBytes(DatPath(), base_.dat + b.dat_tail);
      int questions = 0;
      bool failed = false;
      const platform::ScopedFaultHook hook([&](FileOp op, const std::string& path) {
        if (op == FileOp::kHoldCheck) return ++questions >= k;
        return b.spool_fails && op == FileOp::kFlush && path == files_.spool &&
               !std::exchange(failed, true);
      });
      const std::string body = "The new post.\r\n";
      std::string mine;
      OutcomeKind kind = OutcomeKind::kPosted;
      std::string failure;
      try {
        mine = Post(kShortWait);
      } catch (const PostingFailure& f) {
        kind = f.kind();
        failure = f.what();
      }
      if (k == 1) {
        EXPECT_EQ(kind, b.first) << failure;
      }
      const std::string dat = ReadFileBytes(DatPath());
      const std::string bin = ReadFileBytes(BinPath());
      const std::string queue = ReadFileBytes(SpoolPath());
      EXPECT_EQ(dat.substr(0, base_.dat.size()), base_.dat);
      EXPECT_EQ(queue.substr(0, Base(0).size()), Base(0));
      if (kind == OutcomeKind::kBusy || kind == OutcomeKind::kFailed) {
        EXPECT_EQ(dat.substr(base_.dat.size()),
                  b.dat_tail.substr(0, dat.size() - base_.dat.size()));
        // A text whose take-back found no hold stays where no header points.
        EXPECT_TRUE(bin == base_.bin || bin == base_.bin + body) << bin.size();
        EXPECT_EQ(queue.substr(0, Base(0).size() + b.spool_tail.size()), Base(0) + b.spool_tail);
        EXPECT_LE(queue.size(), Base(0).size() + b.spool_tail.size());
      } else {
        // Its header whole on a record boundary, its text where the header says.
        ASSERT_EQ(dat.size(), base_.dat.size() + offsets::kHeaderSize) << failure;
        const std::string header = dat.substr(base_.dat.size());
        EXPECT_TRUE(bin.substr(static_cast<size_t>(Int32At(header, offsets::kHeaderTextOffset) -
                                                   1)) == body)
            << static_cast<int>(kind) << " " << failure << " " << bin.size() << " "
            << Int32At(header, offsets::kHeaderTextOffset);
        if (kind == OutcomeKind::kPosted) {
          EXPECT_EQ(queue.substr(queue.size() - mine.size()), header + body);
        } else {
          EXPECT_NE(failure.find("stays"), std::string::npos) << failure;
        }
      }
      if (questions < k) break;  // no hold was asked about any more
      ASSERT_LT(k, 20);
    }
  }
}

}  // namespace
}  // namespace tovak
