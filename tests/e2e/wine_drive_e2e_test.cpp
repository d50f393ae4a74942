// Boards kept under wine: SYSPATHS.CFG names T:\BBS, a drive of the wine prefix, and some folders
// are named in another letter case than the records give. The native program finds them through
// the prefix as wine does; both programs post into one such board, in turn and at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_env.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

const std::string kNews = "Weekly news.\r\n";
const std::string kPostedLine = kBanner + kPosted + "\r\n";

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The suite's wine prefix, where the Windows program runs; empty when there is none yet.
std::string SuitePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr || *prefix == '\0' ||
      !fs::is_directory(std::string(prefix) + "/dosdevices"))
    return "";
  return prefix;
}

class WineDriveTest : public ::testing::Test {
 protected:
  ~WineDriveTest() override {
    std::error_code ignored;
    if (!link_.empty()) fs::remove(link_, ignored);
  }

  // Points the prefix's drive T: at a fresh folder: in the suite's prefix when `suite_prefix` (the
  // Windows program sees that one only; wine does not set up a new prefix for each test),
  // otherwise in a prefix of the test's own that holds nothing but dosdevices links. False when
  // the suite has no prefix.
  bool MakeDrive(bool suite_prefix) {
    prefix_ = suite_prefix ? SuitePrefix() : dir_.File("prefix");
    if (prefix_.empty()) return false;
    fs::create_directories(prefix_ + "/dosdevices");
    drive_ = dir_.File("d");
    fs::create_directories(drive_);
    link_ = prefix_ + "/dosdevices/t:";
    fs::remove(link_);
    fs::create_directory_symlink(drive_, link_);
    return true;
  }

  // A board in `folder` below the drive whose records name it `root_text`; on disk the message
  // base folder is "Msgs", the records say "MSGS".
  BuiltBoard DriveBoard(const std::string& folder, const std::string& root_text,
                        BoardSpec plan = {}) {
    const std::string root = drive_ + "/" + folder;
    plan.root_text = root_text;
    BuiltBoard board = Board(runner_, root, plan);
    EXPECT_TRUE(board.ok()) << board.error;
    fs::rename(board.message_base_dir, root + "/Msgs");
    board.message_base_dir = root + "/Msgs";
    WriteFileBytes(board.MainFile("NEWS.TXT"), kNews);
    return board;
  }

  // `runner` with the prefix of the test named in WINEPREFIX.
  ProgramRunner InPrefix(const ProgramRunner& runner) const {
    return runner.WithEnvironment({"WINEPREFIX=" + prefix_});
  }

  // tovak-dump --check on the board's own path of a file, run in the main folder.
  DumpResult CheckByBoardPath(const BuiltBoard& board, const std::string& path) const {
    ScopedEnv prefix("WINEPREFIX", prefix_.c_str());
    return dump_.Run(board.main_dir, {"--check", path});
  }

  const ProgramRunner runner_ = ProgramRunner::FromEnvironment();
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
  std::string prefix_;
  std::string drive_;
  std::string link_;
};

// Every file of a board by its name in upper case: the boards compared differ in letter case.
Snapshot ByUpperCaseName(const Snapshot& files) {
  Snapshot upper;
  for (const auto& [name, bytes] : files) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    upper[key] = bytes;
  }
  return upper;
}

// The header's time stamp and date text blanked, for runs on the real clock.
void BlankTimeFields(std::string* file) {
  if (file->size() < offsets::kHeaderSize) return;
  file->replace(offsets::kHeaderTimestamp, 4, 4, '\0');
  file->replace(offsets::kHeaderDateText, 40, 40, ' ');
}

TEST_F(WineDriveTest, APostBelowADriveEqualsThePostWithPosixPaths) {
  if (!MakeDrive(runner_.under_wine())) GTEST_SKIP() << "no wine prefix in WINEPREFIX";
  const BuiltBoard drive_board = DriveBoard("bbs", "T:\\BBS");
  const BuiltBoard posix_board = Board(runner_, dir_.File("p"));
  ASSERT_TRUE(posix_board.ok()) << posix_board.error;
  WriteFileBytes(posix_board.MainFile("NEWS.TXT"), kNews);
  const std::string syspaths = ReadFileBytes(drive_board.MainFile("SYSPATHS.CFG"));

  const std::string arguments = "/FILE=NEWS.TXT /DB=general /FROM=2 /SUBJECT=Drives";
  const ProgramRunner runner = InPrefix(runner_);
  ASSERT_EQ(runner.Run(drive_board.main_dir, arguments).output, kPostedLine);
  ASSERT_EQ(runner.Run(posix_board.main_dir, arguments).output, kPostedLine);

  // The directory table keeps the board's own path text; every other file is as the other board's.
  EXPECT_EQ(ReadFileBytes(drive_board.MainFile("SYSPATHS.CFG")), syspaths);
  EXPECT_EQ(ReadFileBytes(drive_board.MainFile("SYSPATHS.BAK")), syspaths);
  Snapshot drive_files = ByUpperCaseName(TakeSnapshot(drive_board.main_dir));
  Snapshot posix_files = ByUpperCaseName(TakeSnapshot(posix_board.main_dir));
  for (Snapshot* files : {&drive_files, &posix_files}) {
    files->erase("SYSPATHS.CFG");
    files->erase("SYSPATHS.BAK");
    if (!runner_.clock_frozen()) {
      BlankTimeFields(&(*files)["MSGS/GENERAL.DAT"]);
      BlankTimeFields(&(*files)["DATA/SPOOL.NET"]);
    }
  }
  EXPECT_EQ(Changed(drive_files, posix_files), std::set<std::string>{});
  EXPECT_EQ(drive_files.count("MSGS/GENERAL.DAT"), 1u);

  if (!dump_.available()) return;
  const DumpResult check = CheckByBoardPath(drive_board, "T:\\BBS\\MSGS\\GENERAL.DAT");
  EXPECT_EQ(check.exit_code, 0) << check.output << check.errors;
  EXPECT_NE(check.output.find("T:\\BBS\\MSGS\\GENERAL.DAT: 1 message, 0 problems"),
            std::string::npos)
      << check.output << check.errors;
}

// How the native program finds the board's main folder from the records' path text. Where wine
// would find no drive, the path stays as it is and the folder is not there.
TEST_F(WineDriveTest, DrivesSharesAndPrefixesAsWineTakesThem) {
  if (runner_.under_wine()) GTEST_SKIP() << "how wine finds its drives is wine's own";
  ASSERT_TRUE(MakeDrive(false));
  fs::create_directories(prefix_ + "/dosdevices/unc/srv");
  fs::create_directory_symlink(drive_, prefix_ + "/dosdevices/unc/srv/share");
  fs::create_directory_symlink("/", prefix_ + "/dosdevices/z:");
  fs::create_directory_symlink("/dev/null", prefix_ + "/dosdevices/t::");  // a raw device
  fs::create_directories(dir_.File("home"));
  fs::create_directories(dir_.File("winehome"));
  fs::create_directory_symlink(prefix_, dir_.File("winehome/.wine"));
  // A prefix like the test's own, but another user's.
  const std::string foreign = dir_.File("foreign");
  fs::create_directories(foreign + "/dosdevices");
  fs::create_directory_symlink(drive_, foreign + "/dosdevices/t:");
  const bool foreign_owned = geteuid() == 0 && chown(foreign.c_str(), 65534, 65534) == 0;

  const std::string own = "WINEPREFIX=" + prefix_;
  const struct {
    const char* folder;
    std::string root_text;
    std::vector<std::string> environment;
    bool found;
    std::string why = "";  // in the log line of a board not found
  } cases[] = {
      {"b1", "T:\\B1", {own}, true},
      {"b2", "t:\\b2", {own}, true},  // a lower-case drive letter in the record
      {"b3", "Z:" + Backslashed(drive_) + "\\b3", {own}, true},
      {"b4", "\\\\SRV\\share\\B4", {own}, true},
      {"b5", "Q:\\B5", {own}, false, "has no drive entry dosdevices/q:"},
      // WINEPREFIX unset (putenv of a bare name removes it): $HOME/.wine.
      {"b6", "T:\\B6", {"WINEPREFIX", "HOME=" + dir_.File("winehome")}, true},
      {"b7",
       "T:\\B7",
       {"WINEPREFIX", "HOME=" + dir_.File("home")},
       false,
       dir_.File("home") + "/.wine ($HOME/.wine) does not exist"},
      {"b8",
       "T:\\B8",
       {"WINEPREFIX=../../prefix"},
       false,  // relative: refused as wine does
       "../../prefix (WINEPREFIX) is not an absolute path"},
      {"b9",
       "T:\\B9",
       {"WINEPREFIX=" + foreign},
       !foreign_owned,
       "belongs to user id 65534, not to this user (id 0)"},
  };
  for (const auto& c : cases) {
    const BuiltBoard board = DriveBoard(c.folder, c.root_text);
    const Snapshot before = TakeSnapshot(board.main_dir);
    // /FILE by the board's path too, as a batch file shared with the Windows side gives it.
    const RunResult result =
        runner_.WithEnvironment(c.environment)
            .Run(board.main_dir, "/FILE=" + c.root_text + "\\news.txt /DB=GENERAL");
    std::string why;
    EXPECT_TRUE(runner_.EndFits(result, &why)) << why;
    if (c.found) {
      EXPECT_EQ(result.output, kPostedLine) << c.root_text;
      EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("GENERAL.DAT")).size(), offsets::kHeaderSize)
          << c.root_text;
    } else {
      EXPECT_EQ(result.output, kBanner + c.root_text +
                                   " is an invalid directory! Check your path settings in "
                                   "Setwise.\r\n")
          << c.root_text;
      // The board's line, and the log says what the prefix lacked.
      EXPECT_EQ(Changed(before, TakeSnapshot(board.main_dir)),
                std::set<std::string>{"KQZERROR.LOG"})
          << c.root_text;
      const std::vector<std::string> log = ErrorLogEntries(board.MainFile("KQZERROR.LOG"));
      ASSERT_EQ(log.size(), 1u) << c.root_text;
      EXPECT_TRUE(log[0].starts_with("modDRYX LoadCfg - " + c.root_text + ": ")) << log[0];
      EXPECT_NE(log[0].find(c.why), std::string::npos) << log[0];
    }
  }
}

// What a header of `dat` points at in `bin`: its text.
std::string TextOf(const std::string& header, const std::string& bin) {
  const int32_t offset = Int32At(header, offsets::kHeaderTextOffset);
  const int32_t length = Int32At(header, offsets::kHeaderTextLength);
  if (offset < 1 || length < 0 || static_cast<size_t>(offset - 1 + length) > bin.size()) return "";
  return bin.substr(offset - 1, length);
}

// The native program and the Windows program under wine, with WINEPREFIX set for both, post into
// one board: first in turn, then four of each started together. The run lock on the user file
// keeps them apart, as it keeps runs of one program apart.
TEST_F(WineDriveTest, NativeAndWindowsRunsShareOneBoard) {
  const std::optional<ProgramRunner> other = ProgramRunner::PeerFromEnvironment();
  if (!other) GTEST_SKIP() << "TOVAK_PEER_BIN names no second program";
  if (!MakeDrive(true)) GTEST_SKIP() << "no wine prefix in WINEPREFIX for the Windows program";
  const ProgramRunner programs[] = {InPrefix(runner_), InPrefix(*other)};
  const BuiltBoard board = DriveBoard("bbs", "T:\\BBS");
  const std::string users_before = ReadFileBytes(board.DataFile("USERFILE.DAT"));
  const std::string stats_before = ReadFileBytes(board.DataFile("STATKORB.DAT"));

  constexpr int kInTurn = 4;
  constexpr int kEach = 4;
  constexpr int kPosts = kInTurn + 2 * kEach;
  std::vector<std::string> texts;
  std::vector<std::string> lines;
  for (int i = 0; i < kPosts; ++i) {
    texts.push_back("Post " + std::to_string(i) + " " +
                    std::string(50 + 31 * i, static_cast<char>('a' + i)));
    WriteFileBytes(board.MainFile("P" + std::to_string(i) + ".TXT"), texts.back());
    lines.push_back("/FILE=P" + std::to_string(i) + ".TXT /DB=GENERAL /FROM=2");
  }
  std::vector<RunResult> results;
  for (int i = 0; i < kInTurn; ++i)
    results.push_back(programs[i % 2].Run(board.main_dir, lines[i]));
  std::vector<RunResult> native_together;
  std::thread first([&] {
    native_together = programs[0].RunTogether(
        board.main_dir, {lines.begin() + kInTurn, lines.begin() + kInTurn + kEach});
  });
  const std::vector<RunResult> other_together =
      programs[1].RunTogether(board.main_dir, {lines.begin() + kInTurn + kEach, lines.end()});
  first.join();
  results.insert(results.end(), native_together.begin(), native_together.end());
  results.insert(results.end(), other_together.begin(), other_together.end());
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].output, kPostedLine) << lines[i];
  }

  // Every header points at one post's whole text, each post once, each with its own number.
  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  const std::string bin = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"));
  ASSERT_EQ(dat.size(), kPosts * offsets::kHeaderSize);
  std::set<std::string> posted;
  std::set<int32_t> sequence_numbers;
  std::string expected_spool;
  for (int n = 0; n < kPosts; ++n) {
    const std::string header = dat.substr(n * offsets::kHeaderSize, offsets::kHeaderSize);
    const std::string text = TextOf(header, bin);
    const std::string first_line = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), first_line), 1) << "message " << n;
    posted.insert(first_line);
    sequence_numbers.insert(Int32At(header, offsets::kHeaderSequenceNumber));
    expected_spool += header + text;
  }
  EXPECT_EQ(posted.size(), static_cast<size_t>(kPosts));
  EXPECT_EQ(sequence_numbers.size(), static_cast<size_t>(kPosts));
  // The spool holds the same entries whole, in the order of the base.
  EXPECT_EQ(ReadFileBytes(board.DataFile("SPOOL.NET")), expected_spool);

  const std::string stats = ReadFileBytes(board.DataFile("STATKORB.DAT"));
  for (const size_t counter : {offsets::kStatsPostCounterA, offsets::kStatsPostCounterB}) {
    EXPECT_EQ(Int32At(stats, counter), Int32At(stats_before, counter) + kPosts);
  }
  const std::string users = ReadFileBytes(board.DataFile("USERFILE.DAT"));
  const size_t poster = offsets::kUserSize;  // user 2
  EXPECT_EQ(Int32At(users, poster + offsets::kUserPostCount),
            Int32At(users_before, poster + offsets::kUserPostCount) + kPosts);
  EXPECT_EQ(Int32At(users, poster + offsets::kUserPostValueTotal),
            Int32At(users_before, poster + offsets::kUserPostValueTotal) + 5 * kPosts);
  EXPECT_FALSE(fs::exists(board.MainFile("KQZERROR.LOG")));

  if (!dump_.available()) return;
  for (const char* path : {"T:\\BBS\\MSGS\\GENERAL.DAT", "T:\\BBS\\DATA\\SPOOL.NET"}) {
    const DumpResult check = CheckByBoardPath(board, path);
    EXPECT_EQ(check.exit_code, 0) << path << "\n" << check.output << check.errors;
  }
}

// A database whose name has an accent, on a board under wine, which keeps the base's files in
// UTF-8 (CAF\xC3\x89.DAT on the disk for CAF\xC9 in the board's code page). Named in the code page,
// in another letter case, or (natively) in UTF-8 as a Linux shell types it, every post goes into
// the board's own files, and no second base appears beside them. The text file is named with an
// accent too, by the board's path.
TEST_F(WineDriveTest, AnAccentedDatabaseTakesEveryPostInTheBoardsOwnFiles) {
  if (!MakeDrive(runner_.under_wine())) GTEST_SKIP() << "no wine prefix in WINEPREFIX";
  BoardSpec plan;
  plan.databases.push_back({"CAF\xC9", 0, 0, 0});
  const BuiltBoard board = DriveBoard("bbs", "T:\\BBS", plan);
  const std::string dat = board.MessageBaseFile("CAF\xC3\x89.DAT");
  const std::string bin = board.MessageBaseFile("CAF\xC3\x89.BIN");
  ASSERT_TRUE(WriteFileBytes(dat, ""));
  ASSERT_TRUE(WriteFileBytes(bin, ""));
  ASSERT_TRUE(WriteFileBytes(board.MainFile("Caf\xC3\xA9.txt"), kNews));
  std::set<std::string> names_before;
  for (const auto& entry : fs::directory_iterator(board.message_base_dir)) {
    names_before.insert(entry.path().filename().string());
  }

  // Started from a Linux shell, as a sysop types it in UTF-8: wine hands the Windows program its
  // command line in the board's code page. The native program also gets the code page's bytes,
  // as a script saved in Windows-1252 holds them, and a name in another letter case. A batch
  // file is no way to give the Windows program an accent: cmd reads it in the console's code page.
  std::vector<std::vector<std::string>> runs = {
      {"/FILE=T:\\BBS\\Caf\xC3\xA9.txt", "/DB=CAF\xC3\x89", "/SUBJECT=Caf\xC3\xA9 au lait"},
      {"/FILE=T:\\BBS\\caf\xC3\xA9.TXT", "/DB=caf\xC3\xA9"},
  };
  if (!runner_.under_wine()) {
    runs.push_back({"/FILE=NEWS.TXT", "/DB=CAF\xC9"});
    runs.push_back({"/FILE=T:\\BBS\\caf\xE9.TXT", "/DB=caf\xE9"});
  }
  const ProgramRunner runner = InPrefix(runner_);
  for (const std::vector<std::string>& words : runs) {
    EXPECT_EQ(runner.RunFromShell(board.main_dir, words).output, kPostedLine) << words[1];
  }
  const std::string headers = ReadFileBytes(dat);
  EXPECT_EQ(headers.size(), runs.size() * offsets::kHeaderSize);
  // The subject holds a space, so wine quoted its word: the whole word is the subject, and /DB
  // before it ended where the quote began.
  EXPECT_EQ(headers.substr(offsets::kHeaderSubject, 13), "Caf\xE9 au lait ");
  EXPECT_EQ(ReadFileBytes(bin).find("Weekly news."), 0u);
  std::set<std::string> names_after;
  for (const auto& entry : fs::directory_iterator(board.message_base_dir)) {
    names_after.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names_after, names_before);
  EXPECT_FALSE(fs::exists(board.MainFile("KQZERROR.LOG")));
}

}  // namespace
}  // namespace tovak
