// End-to-end: runs started as root on a board another user owns (uid 65534), each shape one row
// of one table. Whatever the board's user planted, no byte of a file only root may read reaches a
// board file or an output, no such file changes in owner, mode or bytes, every file a run creates
// belongs to the board's owner, and a sysop's link stays with its target mended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "posting/outcome.h"
#include "tests/board_offsets.h"
#include "tests/e2e/dump_runner.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOwner = 65534;
constexpr char kSecret[] = "ROOT-ONLY 7f3a9c: never in a board file";

struct Stat {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
};

Stat LStat(const std::string& path) {
  struct stat st = {};
  lstat(path.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode};
}

// Every path under `root`, links not followed.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string());
  }
  return paths;
}

void GiveAway(const std::string& root) {
  for (const std::string& path : Tree(root)) lchown(path.c_str(), kOwner, kOwner);
  lchown(root.c_str(), kOwner, kOwner);
}

class RootRunTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (runner_.under_wine()) GTEST_SKIP() << "a native run as root";
    if (!dump_.available()) GTEST_SKIP() << "TOVAK_DUMP names no dump program";
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    fs::permissions(dir_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }

  // A fresh board of the board's user in the folder `name`, with a folder "outside" of the same
  // user beside it and a file only root may write (its group may read it).
  void Fresh(const std::string& name) {
    root_ = dir_.File(name);
    prefix_.clear();
    fs::create_directories(root_ + "/outside");
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    board_ = Board(runner_, root_ + "/board");
    ASSERT_TRUE(board_.ok()) << board_.error;
    ASSERT_TRUE(WriteFileBytes(board_.MainFile("NEWS.TXT"), "News.\r\n"));
    GiveAway(root_ + "/board");
    GiveAway(root_ + "/outside");
    secret_ = root_ + "/secret";
    ASSERT_TRUE(WriteFileBytes(secret_, kSecret));
    fs::permissions(secret_,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    secret_stat_ = LStat(secret_);
  }

  std::string Outside(const std::string& name) const { return root_ + "/outside/" + name; }

  // A board kept under wine instead: its records name C:\NELB, which the prefix "prefix" (of the
  // board's user, nothing but its drive link) maps to "drive_c/NELB".
  void UnderWine() {
    prefix_ = root_ + "/prefix";
    fs::create_directories(prefix_ + "/dosdevices");
    fs::create_directories(root_ + "/drive_c/NELB");
    fs::create_directory_symlink(root_ + "/drive_c", prefix_ + "/dosdevices/c:");
    BoardSpec plan;
    plan.root_text = "C:\\NELB";
    board_ = Board(runner_, root_ + "/drive_c/NELB", plan);
    ASSERT_TRUE(board_.ok()) << board_.error;
    ASSERT_TRUE(WriteFileBytes(board_.MainFile("NEWS.TXT"), "News.\r\n"));
    GiveAway(prefix_);
    GiveAway(root_ + "/drive_c");
  }

  void Post(const std::string& subject) {
    const ProgramRunner poster =
        prefix_.empty() ? runner_ : runner_.WithEnvironment({"WINEPREFIX=" + prefix_});
    const RunResult result =
        poster.Run(board_.main_dir, "/FILE=NEWS.TXT /DB=GENERAL /SUBJECT=" + subject);
    ASSERT_EQ(result.exit_code, exit_status::kSuccess) << result.errors;
  }

  // Three posts, the spool torn inside the second entry's text with the third after it: the torn
  // message is whole in its base. Returns the whole spool.
  std::string TornSpool(const std::string& spool) {
    Post("One");
    Post("Two");
    const std::string two = ReadFileBytes(spool);
    Post("Three");
    const std::string three = ReadFileBytes(spool);
    const size_t one_size = two.size() / 2;
    EXPECT_TRUE(WriteFileBytes(
        spool, two.substr(0, one_size + offsets::kHeaderSize + 5) + three.substr(two.size())));
    return three;
  }

  // A link at `at`, as the board's user plants it.
  static void Plant(const std::string& target, const std::string& at) {
    fs::create_symlink(target, at);
    lchown(at.c_str(), kOwner, kOwner);
  }

  const ProgramRunner runner_ = ProgramRunner::FromEnvironment();
  const DumpRunner dump_ = DumpRunner::FromEnvironment();
  ScopedTempDir dir_;
  std::string root_;
  std::string prefix_;  // the wine prefix of a board kept under wine; empty for others
  BuiltBoard board_;
  std::string secret_;
  Stat secret_stat_;
};

TEST_F(RootRunTest, NoRootOnlyByteLeaksNoRootFileChangesAndEveryNewFileIsTheOwners) {
  struct Shape {
    const char* name;
    // Lays the shape out; returns what the run is to do, run in the main directory:
    // "tovak ARGS" or "dump ARGS" (space-separated).
    std::function<std::vector<std::string>(RootRunTest&)> lay;
    // The run's exit status where it must be one; -1 for any.
    int exit_code;
    std::function<void(RootRunTest&, const std::string& output)> check;
  };
  const std::vector<Shape> shapes = {
      {"case twins of the mended copy's name, links to a root-only file",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         Plant(t.secret_, t.board_.DataFile("SPOOL.NET.REPAIR-NEW"));
         Plant(t.secret_, t.board_.DataFile("spool.net.repair-new"));
         return {"dump", "--repair", "DATA/SPOOL.NET"};
       },
       0,
       [](RootRunTest& t, const std::string& output) {
         EXPECT_FALSE(fs::is_symlink(t.board_.DataFile("SPOOL.NET"))) << output;
         for (const char* planted : {"SPOOL.NET.REPAIR-NEW", "spool.net.repair-new"}) {
           EXPECT_TRUE(fs::is_symlink(t.board_.DataFile(planted))) << planted;
         }
         EXPECT_EQ(LStat(t.board_.DataFile("SPOOL.NET")).uid, kOwner);
       }},
      {"the base's .BIN a link to a root-only file, its spool entry torn",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         const std::string bin = t.board_.MessageBaseFile("GENERAL.BIN");
         fs::remove(bin);
         Plant(t.secret_, bin);
         return {"dump", "--repair", "DATA/SPOOL.NET"};
       },
       -1, nullptr},
      {"the spool a link to a root-only file, listed and checked",
       [](RootRunTest& t) -> std::vector<std::string> {
         fs::remove(t.board_.DataFile("SPOOL.NET"));
         Plant(t.secret_, t.board_.DataFile("SPOOL.NET"));
         return {"dump", "--check", "DATA/SPOOL.NET"};
       },
       2,
       [](RootRunTest&, const std::string& output) {
         EXPECT_NE(output.find("as user 65534, the owner of "), std::string::npos) << output;
         EXPECT_NE(output.find("Permission denied"), std::string::npos) << output;
       }},
      {"a folder of group root, /FILE a link to a file its group may read",
       [](RootRunTest& t) -> std::vector<std::string> {
         lchown(t.board_.main_dir.c_str(), kOwner, 0);
         Plant(t.secret_, t.board_.MainFile("LINK.TXT"));
         return {"tovak", "/FILE=LINK.TXT /DB=GENERAL"};
       },
       exit_status::kIoError, nullptr},
      {"the sysop's spool kept outside the board behind a link",
       [](RootRunTest& t) -> std::vector<std::string> {
         const std::string whole = t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         const std::string target = t.Outside("SPOOL.NET");
         fs::rename(t.board_.DataFile("SPOOL.NET"), target);
         Plant(target, t.board_.DataFile("SPOOL.NET"));
         WriteFileBytes(t.Outside("whole"), whole);
         GiveAway(t.root_ + "/outside");
         return {"dump", "--repair", "DATA/SPOOL.NET"};
       },
       0,
       [](RootRunTest& t, const std::string& output) {
         EXPECT_TRUE(fs::is_symlink(t.board_.DataFile("SPOOL.NET"))) << output;
         EXPECT_EQ(ReadFileBytes(t.Outside("SPOOL.NET")), ReadFileBytes(t.Outside("whole")));
         EXPECT_NE(output.find(t.Outside("SPOOL.NET")), std::string::npos) << output;
       }},
      {"the sysop's spool behind a link into a folder only root may write",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         const std::string target = t.root_ + "/rooted/SPOOL.NET";
         fs::create_directories(t.root_ + "/rooted");
         fs::rename(t.board_.DataFile("SPOOL.NET"), target);
         fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
         lchown(target.c_str(), 0, 0);
         Plant(target, t.board_.DataFile("SPOOL.NET"));
         return {"dump", "--repair", "DATA/SPOOL.NET"};
       },
       2,
       [](RootRunTest& t, const std::string& output) {
         // The target is root's own file, so its write access refuses it before its folder does;
         // either refusal names it and changes nothing.
         EXPECT_TRUE(output.find("in a folder this run may not write in") != std::string::npos ||
                     output.find("is read-only to this run") != std::string::npos)
             << output;
         EXPECT_EQ(fs::directory_iterator(t.root_ + "/rooted")->path().filename(), "SPOOL.NET");
         EXPECT_EQ(LStat(t.root_ + "/rooted/SPOOL.NET").uid, 0u);
       }},
      {"the sysop's base .DAT behind a link, a torn record at its end",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.Post("One");
         const std::string dat = t.board_.MessageBaseFile("GENERAL.DAT");
         const std::string whole = ReadFileBytes(dat);
         const std::string target = t.Outside("GENERAL.DAT");
         fs::rename(dat, target);
         Plant(target, dat);
         WriteFileBytes(target, whole + std::string(100, 'x'));
         WriteFileBytes(t.Outside("whole"), whole);
         GiveAway(t.root_ + "/outside");
         return {"dump", "--repair", "MSGS/GENERAL.DAT"};
       },
       0,
       [](RootRunTest& t, const std::string& output) {
         EXPECT_TRUE(fs::is_symlink(t.board_.MessageBaseFile("GENERAL.DAT"))) << output;
         EXPECT_EQ(ReadFileBytes(t.Outside("GENERAL.DAT")), ReadFileBytes(t.Outside("whole")));
       }},
      {"a root-owned start folder, the data folder the board user's: the post",
       [](RootRunTest& t) -> std::vector<std::string> {
         lchown(t.board_.main_dir.c_str(), 0, 0);
         return {"tovak", "/FILE=NEWS.TXT /DB=GENERAL"};
       },
       exit_status::kBoardSetup,
       [](RootRunTest&, const std::string& output) {
         EXPECT_NE(output.find("belongs to user 65534"), std::string::npos) << output;
       }},
      {"a root-owned start folder, the data folder the board user's: the repair",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         lchown(t.board_.main_dir.c_str(), 0, 0);
         return {"dump", "--repair", "DATA/SPOOL.NET"};
       },
       2,
       [](RootRunTest&, const std::string& output) {
         EXPECT_NE(output.find("belongs to user 65534"), std::string::npos) << output;
       }},
      {"a board kept under wine, repaired by root's cron with only PATH and WINEPREFIX",
       [](RootRunTest& t) -> std::vector<std::string> {
         t.UnderWine();
         t.TornSpool(t.board_.DataFile("SPOOL.NET"));
         return {"dump-env", "--repair", "DATA/SPOOL.NET"};
       },
       0,
       [](RootRunTest& t, const std::string& output) {
         // The tables found, so the torn message comes back from its base.
         EXPECT_NE(output.find("1 message restored from its base"), std::string::npos) << output;
         EXPECT_EQ(output.find("no SYSPATHS.CFG"), std::string::npos) << output;
         EXPECT_EQ(output.find("run lock"), std::string::npos) << output;
         EXPECT_EQ(LStat(t.board_.DataFile("SPOOL.NET")).uid, kOwner);
       }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // Each shape on a board of its own.
    Fresh("shape" + std::to_string(&shape - shapes.data()));
    if (HasFatalFailure()) return;
    const std::vector<std::string> run = shape.lay(*this);
    std::map<std::string, bool> before;
    for (const std::string& root : {board_.main_dir, root_ + "/outside"}) {
      for (const std::string& path : Tree(root)) before[path] = true;
    }
    std::string output;
    int exit_code = -1;
    if (run[0] == "tovak") {
      const RunResult result = runner_.Run(board_.main_dir, run[1]);
      output = result.standard_output + result.errors;
      exit_code = result.exit_code;
    } else if (run[0] == "dump-env") {
      // As root's crontab starts it: a bare environment with the prefix named.
      std::vector<std::string> argv = {"env", "-i", "PATH=/usr/bin:/bin", "WINEPREFIX=" + prefix_,
                                       std::getenv("TOVAK_DUMP")};
      argv.insert(argv.end(), run.begin() + 1, run.end());
      const std::string errors = root_ + "/errors.txt";
      const RunResult result = FinishProcess(StartProcess(board_.main_dir, argv, {}, errors));
      output = result.standard_output + ReadFileBytes(errors);
      fs::remove(errors);
      exit_code = result.exit_code;
    } else {
      const DumpResult result =
          dump_.Run(board_.main_dir, std::vector<std::string>(run.begin() + 1, run.end()));
      output = result.output + result.errors;
      exit_code = result.exit_code;
    }
    if (shape.exit_code >= 0) {
      EXPECT_EQ(exit_code, shape.exit_code) << output;
    }
    EXPECT_EQ(output.find(kSecret), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(secret_), kSecret);
    const Stat now = LStat(secret_);
    EXPECT_EQ(now.uid, secret_stat_.uid);
    EXPECT_EQ(now.gid, secret_stat_.gid);
    EXPECT_EQ(now.mode, secret_stat_.mode);
    for (const std::string& root : {board_.main_dir, root_ + "/outside"}) {
      for (const std::string& path : Tree(root)) {
        if (!fs::is_symlink(path) && fs::is_regular_file(path)) {
          EXPECT_EQ(ReadFileBytes(path).find(kSecret), std::string::npos) << path;
        }
        if (!before.contains(path)) {
          EXPECT_EQ(LStat(path).uid, kOwner) << path;
        }
      }
    }
    if (shape.check) shape.check(*this, output);
  }
}

}  // namespace
}  // namespace tovak
