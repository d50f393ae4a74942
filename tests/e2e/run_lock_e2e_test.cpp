// Runs of every kind keep each other out: a native run on a user file it may write, a native run
// on one it may only read, the Windows program under wine, and the Windows program under wine in a
// second prefix (another wine server, so only the locks the kernel sees keep it apart). For each
// pair, the first run (tovak-crash) takes the lock and holds it; the second starts, asks for the
// lock and must still be waiting a while later; then the first lets go, and both post, the second
// after the first. The suite's program plays its own kinds; the other build (TOVAK_PEER_BIN) plays
// the others.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/e2e/wine_launch.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

enum class Kind { kNativeWritable, kNativeReadOnly, kWine, kWineSecondPrefix };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kNativeWritable:
      return "NativeWritable";
    case Kind::kNativeReadOnly:
      return "NativeReadOnly";
    case Kind::kWine:
      return "Wine";
    case Kind::kWineSecondPrefix:
      return "WineSecondPrefix";
  }
  return "?";
}

void PrintTo(Kind kind, std::ostream* out) { *out << KindName(kind); }

// How long a second run that has asked for the lock is watched before the first lets go: far
// longer than the rest of a post takes once nothing keeps it waiting.
constexpr auto kWatch = std::chrono::milliseconds(1000);

bool Exited(const Child& child) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
}

// Waits until the file `errors` holds `line` or the child has ended; whether it holds it.
bool AwaitLine(const Child& child, const std::string& errors, const std::string& line) {
  for (;;) {
    const bool ended = Exited(child);
    if (ReadFileBytes(errors).find(line) != std::string::npos) return true;
    if (ended) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The ways to make a file read-only for one run, also for root: a private mount namespace with
// the file bound read-only onto itself, where mounts are allowed; else the run as another user
// (nobody), for whom the board is then made writable but for the file.
enum class ReadOnlyWay { kPrivateMount, kAnotherUser, kNone };

// The command that runs the rest of its command line with `file` read-only.
std::vector<std::string> ReadOnlyView(ReadOnlyWay way, const std::string& file) {
  if (way == ReadOnlyWay::kPrivateMount) {
    return {"unshare",
            "-m",
            "sh",
            "-c",
            "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
            file};
  }
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// The first way that works on this machine.
ReadOnlyWay MachineReadOnlyWay() {
  static const ReadOnlyWay way = [] {
    ScopedTempDir dir;
    const std::string probe = dir.File("probe");
    WriteFileBytes(probe, "x");
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    for (ReadOnlyWay candidate : {ReadOnlyWay::kPrivateMount, ReadOnlyWay::kAnotherUser}) {
      std::vector<std::string> argv = ReadOnlyView(candidate, probe);
      argv.insert(argv.end(), {"sh", "-c", "test -r \"$0\" && test ! -w \"$0\"", probe});
      if (FinishProcess(StartProcess(dir.path(), argv, {})).exit_code == 0) return candidate;
    }
    return ReadOnlyWay::kNone;
  }();
  return way;
}

// Lets everyone write everything under `root` but `file`, which stays root's, for a run as
// another user.
void OpenToAllBut(const std::string& root, const std::string& file) {
  using std::filesystem::perms;
  constexpr perms kReadWrite = perms::owner_read | perms::owner_write | perms::group_read |
                               perms::group_write | perms::others_read | perms::others_write;
  std::filesystem::permissions(root, perms::all);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    std::filesystem::permissions(entry.path(), entry.is_directory() ? perms::all : kReadWrite);
  }
  std::filesystem::permissions(
      file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
}

// Leaves the files that runs create writable for everyone while it lives, so that a run as another
// user may write what a run as root created.
class FilesOpenToAll {
 public:
  FilesOpenToAll() : saved_(umask(0)) {}
  ~FilesOpenToAll() { umask(saved_); }
  FilesOpenToAll(const FilesOpenToAll&) = delete;
  FilesOpenToAll& operator=(const FilesOpenToAll&) = delete;

 private:
  mode_t saved_;
};

// The second wine prefix: TOVAK_WINEPREFIX2 (scripts/test.sh makes one per test run), else a copy
// of the first, made once for this process and removed with its wine server at the end.
class PrefixCopy {
 public:
  explicit PrefixCopy(const std::string& loader)
      : prefix_(dir_.File("prefix")),
        server_((std::filesystem::path(loader).parent_path() / "wineserver").string()) {
    const char* first = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const std::string from = first != nullptr && *first != '\0' ? first
                             : home != nullptr                  ? std::string(home) + "/.wine"
                                                                : "";
    if (!from.empty() && std::filesystem::exists(from)) {
      RunCommand(dir_.path(), {"cp", "-a", from, prefix_});
    }
  }
  ~PrefixCopy() {
    FinishProcess(StartProcess(dir_.path(), {server_, "-k"}, {"WINEPREFIX=" + prefix_}));
  }
  const std::string& prefix() const { return prefix_; }

 private:
  ScopedTempDir dir_;
  std::string prefix_;
  std::string server_;
};

std::string SecondPrefix(const std::string& loader) {
  if (const char* given = std::getenv("TOVAK_WINEPREFIX2"); given != nullptr && *given != '\0') {
    return given;
  }
  static const PrefixCopy copy(loader);
  return copy.prefix();
}

bool UnderWine(Kind kind) { return kind == Kind::kWine || kind == Kind::kWineSecondPrefix; }

class RunLockPairTest : public ::testing::TestWithParam<std::tuple<Kind, Kind>> {
 protected:
  RunLockPairTest() {
    const ProgramRunner runner = ProgramRunner::FromEnvironment();
    const std::optional<ProgramRunner> peer = ProgramRunner::PeerFromEnvironment();
    (runner.under_wine() ? wine_ : native_) = runner;
    if (peer && peer->under_wine() != runner.under_wine()) {
      (peer->under_wine() ? wine_ : native_) = peer;
    }
  }

  // Why runs of `kind` cannot be made here, or "".
  std::string Missing(Kind kind) const {
    if (UnderWine(kind) ? !wine_ : !native_) {
      return std::string("no ") + (UnderWine(kind) ? "Windows" : "native") +
             " program to pair with: TOVAK_PEER_BIN names the other build";
    }
    if (kind == Kind::kNativeReadOnly && MachineReadOnlyWay() == ReadOnlyWay::kNone) {
      return "neither a private read-only mount (unshare -m) nor another user (setpriv) can make "
             "the user file read-only for one run here";
    }
    return "";
  }

  // tovak-crash of `kind`, saying when it asks for and holds the lock, and holding it until the
  // file `go` exists when one is named.
  ProgramRunner Runner(Kind kind, const BuiltBoard& board, const std::string& go) const {
    const ProgramRunner& base = UnderWine(kind) ? *wine_ : *native_;
    std::vector<std::string> environment = {"TOVAK_LOCK_TRACE=1"};
    if (!go.empty()) {
      environment.push_back("TOVAK_HOLD_LOCK=" + (base.under_wine() ? WindowsPath(go) : go));
    }
    if (kind == Kind::kWineSecondPrefix) {
      environment.push_back("WINEPREFIX=" + SecondPrefix(base.wine_loader()));
    }
    std::optional<ProgramRunner> crash = base.Sibling("tovak-crash", environment);
    EXPECT_TRUE(crash) << "no tovak-crash beside " << base.program_name();
    if (!crash || kind != Kind::kNativeReadOnly) return crash.value_or(base);
    const std::string users = board.DataFile("USERFILE.DAT");
    const ReadOnlyWay way = MachineReadOnlyWay();
    if (way == ReadOnlyWay::kAnotherUser) {
      // The files a post creates are made beforehand: a run under wine would create them as
      // root's alone.
      for (const std::string& file :
           {board.MessageBaseFile("GENERAL.DAT"), board.MessageBaseFile("GENERAL.BIN"),
            board.DataFile("SPOOL.NET"), board.MainFile("KQZERROR.LOG")}) {
        if (!std::filesystem::exists(file)) WriteFileBytes(file, "");
      }
      OpenToAllBut(std::filesystem::path(board.main_dir).parent_path().string(), users);
    }
    return crash->Wrapped(ReadOnlyView(way, users));
  }

  std::optional<ProgramRunner> native_;
  std::optional<ProgramRunner> wine_;
};

struct PairOutcome {
  RunResult first, second;
  bool second_waited = false;  // still running a while after it asked for the held lock
};

// Starts `first`, which takes the lock and holds it until the file `go` exists; once it holds the
// lock, starts `second` and watches it wait; then lets the first go and collects both.
PairOutcome RunPair(const ProgramRunner& first, const ProgramRunner& second, const std::string& go,
                    const BuiltBoard& board, const ScopedTempDir& dir) {
  const std::string first_errors = dir.File("first.err");
  const std::string second_errors = dir.File("second.err");
  const Child first_child =
      first.Start(board.main_dir, "/FILE=FIRST.TXT /DB=GENERAL", 0, first_errors);
  PairOutcome outcome;
  if (AwaitLine(first_child, first_errors, "holding the run lock")) {
    const Child second_child =
        second.Start(board.main_dir, "/FILE=SECOND.TXT /DB=GENERAL", 1, second_errors);
    if (AwaitLine(second_child, second_errors, "asking for the run lock")) {
      std::this_thread::sleep_for(kWatch);
      outcome.second_waited = !Exited(second_child);
    }
    WriteFileBytes(go, "");
    outcome.second = FinishProcess(second_child);
  }
  WriteFileBytes(go, "");
  outcome.first = FinishProcess(first_child);
  return outcome;
}

// Both posted, the first run's message first, with the lower sequence number, and both counted.
void ExpectBothPostedInTurn(const PairOutcome& outcome, const BuiltBoard& board,
                            const std::string& stats_before) {
  EXPECT_EQ(outcome.first.output, kBanner + kPosted + "\r\n");
  EXPECT_EQ(outcome.second.output, kBanner + kPosted + "\r\n");
  EXPECT_TRUE(outcome.second_waited) << "the second run did not wait for the lock";
  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  const std::string bin = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"));
  ASSERT_EQ(dat.size(), 2 * offsets::kHeaderSize);
  const int32_t first_at = Int32At(dat, offsets::kHeaderTextOffset);
  const int32_t second_at = Int32At(dat, offsets::kHeaderSize + offsets::kHeaderTextOffset);
  ASSERT_GE(first_at, 1);
  ASSERT_GE(second_at, 1);
  EXPECT_EQ(bin.compare(first_at - 1, 9, "The first"), 0);
  EXPECT_EQ(bin.compare(second_at - 1, 10, "The second"), 0);
  EXPECT_LT(Int32At(dat, offsets::kHeaderSequenceNumber),
            Int32At(dat, offsets::kHeaderSize + offsets::kHeaderSequenceNumber));
  EXPECT_EQ(Int32At(ReadFileBytes(board.DataFile("STATKORB.DAT")), offsets::kStatsPostCounterA),
            Int32At(stats_before, offsets::kStatsPostCounterA) + 2);
}

TEST_P(RunLockPairTest, TheSecondRunWaitsForTheFirst) {
  const auto [first_kind, second_kind] = GetParam();
  for (Kind kind : {first_kind, second_kind}) {
    if (const std::string why = Missing(kind); !why.empty()) GTEST_SKIP() << why;
  }
  const bool wine = UnderWine(first_kind) || UnderWine(second_kind);
  // A pair in which a run under wine never started is run again, on a new board.
  for (int attempt = 1;; ++attempt) {
    ScopedTempDir dir;
    const std::string root = dir.File("b");
    BoardSpec plan;
    if (wine) {
      // The Windows program needs a drive letter. A native run reads the board's Z:\... as a
      // path relative to the main folder, where a link named Z: leads it to the root.
      std::filesystem::create_directories(root);
      plan.root_text = WindowsPath(root);
      std::filesystem::create_directory_symlink("/", root + "/Z:");
    }
    const BuiltBoard board = Board(native_ ? *native_ : *wine_, root, plan);
    ASSERT_TRUE(board.ok()) << board.error;
    const std::string stats_before = ReadFileBytes(board.DataFile("STATKORB.DAT"));
    WriteFileBytes(board.MainFile("FIRST.TXT"), "The first run's post.\r\n");
    WriteFileBytes(board.MainFile("SECOND.TXT"), "The second run's post.\r\n");
    const std::string go = dir.File("go");
    std::optional<FilesOpenToAll> open_to_all;
    if (MachineReadOnlyWay() == ReadOnlyWay::kAnotherUser) open_to_all.emplace();
    const PairOutcome outcome =
        RunPair(Runner(first_kind, board, go), Runner(second_kind, board, ""), go, board, dir);
    const RunResult& silent =
        outcome.first.output.starts_with(kBanner) ? outcome.second : outcome.first;
    if (wine && attempt <= kWineStartAgain && !silent.output.starts_with(kBanner)) {
      PauseBeforeWineStartsAgain(attempt, silent.exit_code, "a run of the pair");
      continue;
    }
    SCOPED_TRACE(ReadFileBytes(dir.File("first.err")) + ReadFileBytes(dir.File("second.err")));
    ExpectBothPostedInTurn(outcome, board, stats_before);
    return;
  }
}

constexpr Kind kKinds[] = {Kind::kNativeWritable, Kind::kNativeReadOnly, Kind::kWine,
                           Kind::kWineSecondPrefix};

INSTANTIATE_TEST_SUITE_P(EveryPair, RunLockPairTest,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::ValuesIn(kKinds)),
                         [](const ::testing::TestParamInfo<std::tuple<Kind, Kind>>& pair) {
                           return std::string(KindName(std::get<0>(pair.param))) + "Holds" +
                                  KindName(std::get<1>(pair.param)) + "Waits";
                         });

}  // namespace
}  // namespace tovak
