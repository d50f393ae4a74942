// Injects a failure at every file operation a post makes, one at a time, and checks that the run
// still ends with one outcome and leaves the board consistent: no torn header, text or spool
// entry, nothing stored lost, and the counters either raised once or untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fault_injection.h"
#include "posting/posting_failure.h"
#include "posting/posting_run.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

using platform::FileOp;

constexpr char kArguments[] = "/FILE=NEWS.TXT /DB=GENERAL /FROM=Sysop /SUBJECT=Faults";
constexpr char kPosted[] = "Message successfully posted.";

const char* const kBoardFiles[] = {"SYSPATHS.CFG", "SYSPATHS.BAK", "MAIN.CFG",     "KQZDATA.DAT",
                                   "DATABASE.CFG", "USERFILE.DAT", "USERFILE.IDX", "DBSEQ.DAT",
                                   "STATKORB.DAT", "NET.1",        "TAGLINE.1",    "NEWS.TXT",
                                   "GENERAL.DAT",  "GENERAL.BIN",  "SPOOL.NET",    "KQZERROR.LOG"};

const char* OpName(FileOp op) {
  switch (op) {
    case FileOp::kAttributes:
      return "attributes";
    case FileOp::kSizeByName:
      return "size by name";
    case FileOp::kCopy:
      return "copy";
    case FileOp::kRemove:
      return "remove";
    case FileOp::kOpen:
      return "open";
    case FileOp::kSize:
      return "size";
    case FileOp::kRead:
      return "read";
    case FileOp::kWrite:
      return "write";
    case FileOp::kTruncate:
      return "truncate";
    case FileOp::kFlush:
      return "flush";
    case FileOp::kFolderFlush:
      return "folder flush";
    case FileOp::kClose:
      return "close";
    case FileOp::kLockFile:
      return "file lock";
    case FileOp::kLockRange:
      return "range lock";
    case FileOp::kHold:
      return "hold";
    case FileOp::kLink:
      return "link";
    case FileOp::kRename:
      return "rename";
    case FileOp::kHoldCheck:
      return "hold check";
  }
  return "?";
}

// The board file a path names, or "" for another path.
std::string BoardFileOf(const std::string& path) {
  for (const char* name : kBoardFiles) {
    const std::string n = name;
    if (path.size() >= n.size() && path.compare(path.size() - n.size(), n.size(), n) == 0 &&
        (path.size() == n.size() || path[path.size() - n.size() - 1] == '\\' ||
         path[path.size() - n.size() - 1] == '/')) {
      return n;
    }
  }
  return "";
}

struct Outcome {
  std::string line;     // the closing line, or "error" for a failure of the run's own steps
  std::string failure;  // what the error path would log
};

// One post, with `hook` (when given) asked before every file operation.
Outcome Post(platform::FaultHook hook = nullptr) {
  const platform::ScopedFaultHook faults(std::move(hook));
  try {
    return {PostingRun(kArguments).line, ""};
  } catch (const PostingFailure& failure) {
    return {"error", failure.what()};
  }
}

struct BoardState {
  std::string dat, bin, spool, users, stats;
};

BoardState Read(const BuiltBoard& board) {
  return {ReadFileBytes(board.MessageBaseFile("GENERAL.DAT")),
          ReadFileBytes(board.MessageBaseFile("GENERAL.BIN")),
          ReadFileBytes(board.DataFile("SPOOL.NET")), ReadFileBytes(board.DataFile("USERFILE.DAT")),
          ReadFileBytes(board.DataFile("STATKORB.DAT"))};
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The checks every outcome must pass; `where` names the injected failure.
// `post_value` is what the post adds to the poster's PostValueTotal. Where a take-back failed,
// <db>.BIN may keep unreferenced bytes after what was stored.
void ExpectConsistent(const BoardState& before, const BoardState& after, const Outcome& outcome,
                      int32_t post_value, const std::string& where, bool take_back_failed = false) {
  SCOPED_TRACE(where + " -> " + outcome.line);
  // What was stored before is still there, and every file holds whole entries.
  ASSERT_TRUE(StartsWith(after.dat, before.dat));
  ASSERT_TRUE(StartsWith(after.bin, before.bin));
  ASSERT_TRUE(StartsWith(after.spool, before.spool));
  const size_t new_headers = (after.dat.size() - before.dat.size()) / offsets::kHeaderSize;
  ASSERT_EQ(after.dat.size() % offsets::kHeaderSize, 0u);
  ASSERT_LE(new_headers, 1u);
  if (new_headers == 1) {
    // The new header points at exactly the new text.
    const std::string header = after.dat.substr(before.dat.size());
    EXPECT_EQ(Int32At(header, offsets::kHeaderTextOffset),
              static_cast<int32_t>(before.bin.size()) + 1);
    EXPECT_EQ(static_cast<size_t>(Int32At(header, offsets::kHeaderTextLength)),
              after.bin.size() - before.bin.size());
    // The spool has the whole entry or none of it.
    if (after.spool.size() != before.spool.size()) {
      EXPECT_EQ(after.spool.substr(before.spool.size()),
                header + after.bin.substr(before.bin.size()));
    }
  } else {
    if (!take_back_failed) {
      EXPECT_EQ(after.bin, before.bin);
    }
    EXPECT_EQ(after.spool, before.spool);
  }
  if (outcome.line == kPosted) {
    EXPECT_EQ(new_headers, 1u);
    EXPECT_GT(after.spool.size(), before.spool.size());
  } else if (outcome.line == "error" && new_headers == 0) {
    EXPECT_EQ(after.spool, before.spool);  // the error line means that nothing was posted
  } else if (outcome.line != "error") {
    EXPECT_EQ(new_headers, 0u);  // a refusal stores nothing
  }
  // The counters rise once or not at all; no other byte of the user file or statistics changes.
  ASSERT_EQ(after.users.size(), before.users.size());
  std::string users = after.users;
  if (Int32At(users, offsets::kUserPostCount) != Int32At(before.users, offsets::kUserPostCount)) {
    EXPECT_EQ(Int32At(users, offsets::kUserPostCount),
              Int32At(before.users, offsets::kUserPostCount) + 1);
    EXPECT_EQ(Int32At(users, offsets::kUserPostValueTotal),
              Int32At(before.users, offsets::kUserPostValueTotal) + post_value);
    EXPECT_EQ(new_headers, 1u);
    users.replace(offsets::kUserPostCount, 4, before.users, offsets::kUserPostCount, 4);
    users.replace(offsets::kUserPostValueTotal, 4, before.users, offsets::kUserPostValueTotal, 4);
  }
  EXPECT_EQ(users, before.users);
  ASSERT_EQ(after.stats.size(), 88u);
  std::string stats = after.stats;
  if (stats != before.stats) {
    EXPECT_EQ(Int32At(stats, offsets::kStatsPostCounterA),
              Int32At(before.stats, offsets::kStatsPostCounterA) + 1);
    EXPECT_EQ(Int32At(stats, offsets::kStatsPostCounterB),
              Int32At(before.stats, offsets::kStatsPostCounterB) + 1);
    EXPECT_EQ(new_headers, 1u);
    stats.replace(offsets::kStatsPostCounterA, 8, before.stats, offsets::kStatsPostCounterA, 8);
  }
  EXPECT_EQ(stats, before.stats);
}

// A board that already holds one message, so a failure has stored data to lose.
class FaultBoard {
 public:
  FaultBoard() : board_(BuildBoard(dir_.path())) {
    EXPECT_TRUE(board_.ok()) << board_.error;
    WriteFileBytes(board_.MainFile("NEWS.TXT"), "Fault injection.\r\n");
    ScopedCurrentDir in(dir_.path());
    EXPECT_EQ(Post().line, kPosted);
  }
  const BuiltBoard& board() const { return board_; }
  const std::string& path() const { return dir_.path(); }

 private:
  ScopedTempDir dir_;
  BuiltBoard board_;
};

TEST(PostingRunFaultTest, EveryFailurePointLeavesTheBoardConsistent) {
  // A clean post, counting the operations on each board file.
  std::map<std::pair<FileOp, std::string>, int> calls;
  {
    FaultBoard fixture;
    ScopedCurrentDir in(fixture.path());
    const Outcome outcome = Post([&](FileOp op, const std::string& path) {
      const std::string file = BoardFileOf(path);
      if (!file.empty()) ++calls[{op, file}];
      return false;
    });
    ASSERT_EQ(outcome.line, kPosted);
  }
  ASSERT_FALSE(calls.empty());

  int points = 0;
  std::map<std::string, int> outcomes;
  for (const auto& [key, count] : calls) {
    for (int nth = 1; nth <= count; ++nth) {
      FaultBoard fixture;
      ScopedCurrentDir in(fixture.path());
      const BoardState before = Read(fixture.board());
      int seen = 0;
      const Outcome outcome = Post([&, key = key](FileOp op, const std::string& path) {
        return op == key.first && BoardFileOf(path) == key.second && ++seen == nth;
      });
      ++points;
      ++outcomes[outcome.line];
      // A configuration that could not be read counts the post with a PostValue of 0 (a failed
      // close still hands back the record as read).
      const int32_t post_value = key.second == "MAIN.CFG" && key.first != FileOp::kClose ? 0 : 5;
      ExpectConsistent(
          before, Read(fixture.board()), outcome, post_value,
          std::string(OpName(key.first)) + " of " + key.second + " #" + std::to_string(nth));
    }
  }
  std::string summary;
  for (const auto& [line, n] : outcomes) {
    std::string shown = line.substr(0, line.find('\r'));
    for (char& c : shown) c = c == '\0' ? '@' : c;  // a zeroed directory field prints as NULs
    summary += "\n  " + std::to_string(n) + " x " + shown;
  }
  std::printf("%d failure points injected; outcomes:%s\n", points, summary.c_str());
}

// A spool append that fails takes the message back: the header first, then the text. A failure
// of the take-back itself must never leave a header without its text, and says in the log that the
// message stays in the base.
TEST(PostingRunFaultTest, AFailedSpoolAppendTakesTheMessageBackWhateverFailsNext) {
  auto spool_flush_fails = [](FileOp op, const std::string& path) {
    return op == FileOp::kFlush && BoardFileOf(path) == "SPOOL.NET";
  };
  // Which operations the take-back makes on the message base, in order.
  std::vector<std::pair<FileOp, std::string>> take_back;
  {
    FaultBoard fixture;
    ScopedCurrentDir in(fixture.path());
    const BoardState before = Read(fixture.board());
    bool failed = false;
    const Outcome outcome = Post([&](FileOp op, const std::string& path) {
      if (!failed) return failed = spool_flush_fails(op, path);
      const std::string file = BoardFileOf(path);
      if (file == "GENERAL.DAT" || file == "GENERAL.BIN" || file == "SPOOL.NET") {
        take_back.emplace_back(op, file);
      }
      return false;
    });
    ASSERT_EQ(outcome.line, "error");
    const BoardState after = Read(fixture.board());
    EXPECT_EQ(after.dat, before.dat);
    EXPECT_EQ(after.bin, before.bin);
    ExpectConsistent(before, after, outcome, 5, "spool flush");
  }
  ASSERT_FALSE(take_back.empty());

  for (size_t nth = 0; nth < take_back.size(); ++nth) {
    const auto [op, target] = take_back[nth];
    const std::string where = std::string(OpName(op)) + " of " + target + " in the take-back";
    SCOPED_TRACE(where);
    FaultBoard fixture;
    ScopedCurrentDir in(fixture.path());
    const BoardState before = Read(fixture.board());
    bool failed = false;
    size_t seen = 0;
    const Outcome outcome = Post([&, nth](FileOp o, const std::string& path) {
      if (!failed) return failed = spool_flush_fails(o, path);
      const std::string file = BoardFileOf(path);
      return (file == "GENERAL.DAT" || file == "GENERAL.BIN" || file == "SPOOL.NET") &&
             seen++ == nth;
    });
    EXPECT_EQ(outcome.line, "error");
    const BoardState after = Read(fixture.board());
    ExpectConsistent(before, after, outcome, 5, where, true);
    // A header left in place is named in the failure; so is one whose cut could not be flushed.
    const bool header_stays = after.dat != before.dat;
    if (header_stays) {
      EXPECT_NE(outcome.failure.find("the message stays in"), std::string::npos) << outcome.failure;
    }
    // A spool entry that could not be taken back keeps its header.
    if (after.spool != before.spool) {
      EXPECT_TRUE(header_stays);
    }
  }
}

// The failure line names the cause the system gave for the failing call, and a take-back that fails
// too adds its own cause beside it instead of putting it in its place.
TEST(PostingRunFaultTest, TheFailureNamesItsCauseAndATakeBacksCauseGoesBesideIt) {
  const std::string other = platform::InjectedFailure(FileOp::kTruncate).ToString();
  const struct {
    const char* name;
    FileOp first_op;  // fails first: the failure of the append
    const char* first_file;
    FileOp then_op;  // fails next, in the take-back; kAttributes for none
    const char* then_file;
    std::vector<std::string> failure;  // the pieces of the line, in order
  } cases[] = {
      {"header write",
       FileOp::kWrite,
       "GENERAL.DAT",
       FileOp::kAttributes,
       "",
       {"Cannot write ", "GENERAL.DAT: Disk full"}},
      {"header write, its cut fails",
       FileOp::kWrite,
       "GENERAL.DAT",
       FileOp::kTruncate,
       "GENERAL.DAT",
       {"Cannot write ", "GENERAL.DAT: Disk full; it cannot be taken back: " + other,
        "; the message stays in ", "GENERAL.DAT"}},
      {"spool write, the header's cut fails",
       FileOp::kWrite,
       "SPOOL.NET",
       FileOp::kTruncate,
       "GENERAL.DAT",
       {"Cannot write ", "SPOOL.NET: Disk full; ", "GENERAL.DAT cannot be taken back: " + other,
        "; the message stays in ", "GENERAL.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaultBoard fixture;
    ScopedCurrentDir in(fixture.path());
    bool failed = false;
    const Outcome outcome = Post([&](FileOp op, const std::string& path) {
      if (!failed) return failed = op == c.first_op && BoardFileOf(path) == c.first_file;
      return op == c.then_op && BoardFileOf(path) == c.then_file;
    });
    ASSERT_EQ(outcome.line, "error");
    size_t at = 0;
    for (const std::string& piece : c.failure) {
      const size_t found = outcome.failure.find(piece, at);
      ASSERT_NE(found, std::string::npos) << outcome.failure << "\n lacks: " << piece;
      at = found + piece.size();
    }
    EXPECT_EQ(at, outcome.failure.size()) << outcome.failure;
  }
}

// A step the run goes on from (the sequence number, the board's and the poster's counters) that
// fails leaves the message posted, and the outcome says a later step failed. A missing statistics
// file is the board's first state: the run creates it and the post is a plain success.
TEST(PostingRunFaultTest, AFailedStepTheRunGoesOnFromIsToldByTheOutcome) {
  struct Case {
    const char* name;
    FileOp op;
    const char* file;
  };
  const Case cases[] = {
      {"sequence number", FileOp::kOpen, "DBSEQ.DAT"},
      {"statistics read", FileOp::kRead, "STATKORB.DAT"},
      {"statistics write", FileOp::kWrite, "STATKORB.DAT"},
      {"user record write", FileOp::kWrite, "USERFILE.DAT"},
  };
  for (const Case& c : cases) {
    FaultBoard fixture;
    ScopedCurrentDir in(fixture.path());
    const std::string before = ReadFileBytes(fixture.board().MessageBaseFile("GENERAL.DAT"));
    const platform::ScopedFaultHook faults([&](FileOp op, const std::string& path) {
      return op == c.op && BoardFileOf(path) == c.file;
    });
    const tovak::Outcome outcome = PostingRun(kArguments);
    EXPECT_EQ(outcome.kind, OutcomeKind::kPostedStepFailed) << c.name;
    EXPECT_EQ(outcome.line, kPosted) << c.name;
    EXPECT_EQ(ReadFileBytes(fixture.board().MessageBaseFile("GENERAL.DAT")).size(),
              before.size() + offsets::kHeaderSize)
        << c.name;
  }
  FaultBoard fixture;
  ScopedCurrentDir in(fixture.path());
  ASSERT_TRUE(platform::RemoveFile(fixture.board().DataFile("STATKORB.DAT")).ok());
  EXPECT_EQ(PostingRun(kArguments).kind, OutcomeKind::kPosted);
  EXPECT_EQ(ReadFileBytes(fixture.board().DataFile("STATKORB.DAT")).size(), 88u);
}

// A file system without flock for the user file (NFS refuses it on a descriptor open only for
// reading) still lets the post through: the range lock alone keeps the runs apart.
TEST(PostingRunFaultTest, APostGoesOnWhenTheFileLockIsRefused) {
  FaultBoard fixture;
  ScopedCurrentDir in(fixture.path());
  EXPECT_EQ(Post([](FileOp op, const std::string&) { return op == FileOp::kLockFile; }).line,
            kPosted);
}

// A user file the run may not open at all fails at once, as the board's setup, with the reason;
// a wait for another run is another outcome (OutcomeKind::kBusy).
TEST(PostingRunFaultTest, AUserFileTheLockCannotOpenFailsAtOnceWithItsReason) {
  FaultBoard fixture;
  ScopedCurrentDir in(fixture.path());
  const platform::ScopedFaultHook faults([](FileOp op, const std::string& path) {
    return op == FileOp::kOpen && path.ends_with("USERFILE.DAT");
  });
  try {
    PostingRun(kArguments);
    ADD_FAILURE() << "posted";
  } catch (const PostingFailure& failure) {
    EXPECT_EQ(failure.kind(), OutcomeKind::kSetupRefused);
    EXPECT_TRUE(std::string(failure.what()).starts_with("Cannot open ")) << failure.what();
    EXPECT_TRUE(
        std::string(failure.what()).ends_with("USERFILE.DAT for the run lock: Permission denied"))
        << failure.what();
  }
}

}  // namespace
}  // namespace tovak
