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
    TextPlacement placement = PlaceText(files_);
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
      {"the board appends an entry to the spool", false,
       [&] { AppendFileBytes(SpoolPath(), Base(2)); }, "the message stays in",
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

}  // namespace
}  // namespace tovak
