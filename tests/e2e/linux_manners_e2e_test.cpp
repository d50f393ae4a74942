// End-to-end: the native program as a Linux tool. Its exit status tells the outcome, refusals and
// failures reach standard error with their reason, warnings say where text will come out wrong,
// a wait for the run lock is said on a terminal, and a pipe or FIFO can be posted. The Windows
// program keeps the board's console bytes and exit code 0: every other suite checks that through
// ProgramRunner::EndFits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/program_version.h"
#include "platform/run_lock.h"
#include "posting/outcome.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

const std::string kLfBanner = "\nTovak v" + std::string(kProgramVersion) +
                              "\nCommand-line message posting utility for NELB\n" +
                              std::string(45, '=') + "\n\n";
const std::string kSignature =
    std::string("\r\n\r\n\r\nPosted by Tovak v") + kProgramVersion + "\r\n";

std::string Lf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

class LinuxMannersTest : public ::testing::Test {
 protected:
  LinuxMannersTest() : runner_(ProgramRunner::FromEnvironment()) {}

  void SetUp() override {
    if (runner_.under_wine()) GTEST_SKIP() << "the Windows program keeps the board's manners";
  }

  BuiltBoard Board(const std::string& name, BoardSpec plan = {}) {
    const std::string root = dir_.File(name);
    fs::create_directories(root);
    BuiltBoard board = BuildBoard(root, plan);
    EXPECT_TRUE(board.ok()) << board.error;
    WriteFileBytes(board.MainFile("NEWS.TXT"), "News.\r\n");
    return board;
  }

  ScopedTempDir dir_;
  ProgramRunner runner_;
};

// Each outcome: its status, what reaches standard output and what reaches standard error.
TEST_F(LinuxMannersTest, EachOutcomeHasItsStatusAndItsStream) {
  const struct {
    const char* name;
    std::string arguments;
    int status;
    std::string standard_output;  // after the banner
    std::string errors;
  } cases[] = {
      {"posted", "/FILE=NEWS.TXT /DB=SYSOP", exit_status::kSuccess,
       "Message successfully posted.\n", ""},
      {"help asked", "/?", exit_status::kSuccess, Lf(kHelp) + "\n", ""},
      {"version asked", "--version", exit_status::kSuccess, std::string(kProgramVersion) + "\n",
       ""},
      {"no /DB", "/FILE=NEWS.TXT", exit_status::kUsage, "",
       "tovak: /DB is missing\n" + Lf(kHelp) + "\n"},
      {"no file", "/FILE=NOPE.TXT /DB=SYSOP", exit_status::kUsage, "",
       "File was not found. (NOPE.TXT: no such file in %)\n"},
      {"folder", "/FILE=MSGS /DB=SYSOP", exit_status::kUsage, "",
       "File was not found. (MSGS is a directory)\n"},
      {"wildcard", "/FILE=NEWS.* /DB=SYSOP", exit_status::kUsage, "",
       "Wildcards are not permitted. (NEWS.*)\n"},
      {"no handle", "/FILE=NEWS.TXT /DB=SYSOP /FROM=Nobody", exit_status::kUsage, "",
       "User was not found. (no handle \"Nobody\" in @DATA\\USERFILE.IDX)\n"},
      {"no user", "/FILE=NEWS.TXT /DB=SYSOP /FROM=9", exit_status::kUsage, "",
       "User number is not valid. (user 9; @DATA\\USERFILE.DAT holds 4 users)\n"},
      {"no database", "/FILE=NEWS.TXT /DB=NOPE", exit_status::kUsage, "",
       "Database was not found. (no database \"NOPE\" in @DATABASE.CFG)\n"},
      {"user number overflows", "/FILE=NEWS.TXT /DB=SYSOP /FROM=99999999999", exit_status::kUsage,
       "", "An error has occurred. (Overflow in the /FROM user number)\n"},
  };
  const BuiltBoard board = Board("b");
  for (const auto& c : cases) {
    const RunResult result = runner_.Run(board.main_dir, c.arguments);
    // "@" stands for the board's main folder as its records name it.
    std::string errors = c.errors;
    const size_t at = errors.find('@');
    if (at != std::string::npos) errors.replace(at, 1, runner_.PathAsSeen(board.main_dir) + "\\");
    // "%" for the main folder itself.
    const size_t folder = errors.find('%');
    if (folder != std::string::npos) errors.replace(folder, 1, runner_.PathAsSeen(board.main_dir));
    EXPECT_EQ(result.exit_code, c.status) << c.name;
    EXPECT_EQ(result.standard_output, kLfBanner + c.standard_output) << c.name;
    EXPECT_EQ(result.errors, errors) << c.name;
  }

  // The board's setup: started outside any board.
  const std::string empty = dir_.File("empty");
  fs::create_directories(empty);
  const RunResult outside = runner_.Run(empty, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(outside.exit_code, exit_status::kBoardSetup);
  EXPECT_EQ(outside.standard_output, kLfBanner);
  EXPECT_EQ(outside.errors,
            "Cannot find SYSPATHS.CFG! Make sure Tovak is in your NELB main directory. (there is "
            "no SYSPATHS.CFG)\n");
}

// A failed write: nothing posted, status EX_IOERR, and the log's description on standard error.
TEST_F(LinuxMannersTest, AFailedStepSaysWhyAndThatNothingWasPosted) {
  const BuiltBoard board = Board("b");
  // A folder where the text file should be: the text cannot be written, and is taken back.
  fs::create_directories(board.MessageBaseFile("SYSOP.BIN"));
  const RunResult result = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(result.exit_code, exit_status::kIoError) << result.errors;
  EXPECT_EQ(result.standard_output, kLfBanner);
  EXPECT_TRUE(result.errors.starts_with("An error has occurred. (Cannot ")) << result.errors;
  EXPECT_FALSE(fs::exists(board.MessageBaseFile("SYSOP.DAT")));
}

// A board shared by two users, the run one who may write the base but not the spool or the
// validation queue (another user's file, read-only to it). It knows that before the first byte:
// refused with EX_IOERR and the reason, nothing written, and no file of a new base left behind.
TEST_F(LinuxMannersTest, ASpoolTheRunMayNotWriteRefusesThePostBeforeTheFirstByte) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const BuiltBoard board = Board("b");
  using fs::perms;
  fs::permissions(dir_.path(), perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    fs::permissions(entry.path(), entry.is_directory()
                                      ? perms::all
                                      : perms::all & ~(perms::owner_exec | perms::group_exec |
                                                       perms::others_exec));
  }
  for (const std::string& queue : {board.DataFile("SPOOL.NET"), board.DataFile("VALIDATE.0")}) {
    if (!fs::exists(queue)) WriteFileBytes(queue, "");
    fs::permissions(queue, perms::owner_read | perms::group_read | perms::others_read);
  }
  const std::string dat = ReadFileBytes(board.MessageBaseFile("GENERAL.DAT"));
  const std::string bin = ReadFileBytes(board.MessageBaseFile("GENERAL.BIN"));
  const ProgramRunner as_another =
      runner_.Wrapped({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  for (const char* db : {"GENERAL", "SYSOP"}) {
    SCOPED_TRACE(db);
    const RunResult result =
        as_another.Run(board.main_dir, "/FILE=NEWS.TXT /DB=" + std::string(db));
    EXPECT_EQ(result.exit_code, exit_status::kIoError) << result.errors;
    EXPECT_NE(result.errors.find("Permission denied"), std::string::npos) << result.errors;
  }
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("GENERAL.DAT")), dat);
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("GENERAL.BIN")), bin);
  EXPECT_FALSE(fs::exists(board.MessageBaseFile("SYSOP.DAT")));
  EXPECT_FALSE(fs::exists(board.MessageBaseFile("SYSOP.BIN")));
  EXPECT_EQ(ReadFileBytes(board.DataFile("SPOOL.NET")), "");
}

// Each warning, on a post that goes on unchanged.
TEST_F(LinuxMannersTest, WarningsSayWhereTextWillComeOutWrong) {
  const struct {
    const char* name;
    std::string text;
    std::string options;  // after /FILE=T.TXT
    std::string warning;  // a part of the one warning line
    std::string stored;   // the text as stored before the signature
  } cases[] = {
      {"unknown option", "News.", "/DB=SYSOP /FORM=2", "unknown option /FORM=2 is ignored",
       "News."},
      {"swallowed option", "News.", "/DB=SYSOP /SUBJECT=Hi --from=2",
       "the value of /SUBJECT is \"Hi --from=2\", with \"--from=\" in it: options begin with a "
       "slash, as in /FROM=",
       "News."},
      {"no equals", "News.", "/DB=SYSOP /SUBJECT",
       "/SUBJECT is given without \"=\": the subject is \"1\"; did you mean /SUBJECT=...?",
       "News."},
      {"slash left out", "News.", "/DB=SYSOP /SUBJECT=Hi FROM=2",
       "the value of /SUBJECT is \"Hi FROM=2\", with \"FROM=\" in it: options begin with a "
       "slash, as in /FROM=",
       "News."},
      {"given twice", "News.", "/DB=SYSOP /FROM=2 /FROM=3",
       "/FROM is given more than once: the first, /FROM=2, counts, and /FROM=3 is ignored",
       "News."},
      {"LF-only", "One\nTwo\n", "/DB=SYSOP", "T.TXT has LF-only line ends", "One\nTwo\n"},
      {"UTF-8", "Caf\xC3\xA9\r\n", "/DB=SYSOP", "T.TXT is in UTF-8", "Caf\xC3\xA9"},
      {"empty", "", "/DB=SYSOP", "T.TXT is empty", ""},
      {"cut", std::string(30000, 'x'), "/DB=SYSOP",
       "the message is longer than 30000 characters and is cut there", std::string(30000, 'x')},
      {"subject cut", "News.", "/DB=SYSOP /SUBJECT=" + std::string(70, 's'),
       "the subject has 70 characters; only its first 64 are stored", "News."},
  };
  for (const auto& c : cases) {
    const BuiltBoard board = Board(c.name);
    WriteFileBytes(board.MainFile("T.TXT"), c.text);
    const RunResult result = runner_.Run(board.main_dir, "/FILE=T.TXT " + c.options);
    EXPECT_EQ(result.exit_code, 0) << c.name;
    EXPECT_EQ(result.standard_output, kLfBanner + "Message successfully posted.\n") << c.name;
    EXPECT_TRUE(result.errors.starts_with("tovak: warning: ")) << c.name << ": " << result.errors;
    EXPECT_NE(result.errors.find(c.warning), std::string::npos) << c.name << ": " << result.errors;
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1)
        << c.name << ": " << result.errors;
    const std::string bin = ReadFileBytes(board.MessageBaseFile("SYSOP.BIN"));
    const std::string expected = (c.stored + kSignature).substr(0, 30000);
    EXPECT_EQ(bin, expected) << c.name;
  }
  // An option at the very start without its slash is taken, and said.
  const BuiltBoard slashless = Board("slashless");
  const RunResult first = runner_.Run(slashless.main_dir, "FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.errors,
            "tovak: warning: FILE=NEWS.TXT has no slash before it; it is taken as /FILE=NEWS.TXT, "
            "but options begin with a slash, as in /FILE=\n");

  // A clean post warns of nothing.
  const BuiltBoard board = Board("clean");
  const RunResult clean = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP /FROM=2");
  EXPECT_EQ(clean.errors, "");
}

// A pipe and a FIFO are read to their end, stripped and cut as a file is; a terminal is refused.
TEST_F(LinuxMannersTest, PipesAndFifosPostAndATerminalIsRefused) {
  const BuiltBoard board = Board("b");
  // Through the shell, as an operator types it: the pipe is standard input.
  const ProgramRunner piped = runner_.Wrapped(
      {"sh", "-c", "printf 'Fortune one\\r\\nand two  \\r\\n\\r\\n' | \"$0\" \"$@\""});
  const RunResult from_pipe = piped.Run(board.main_dir, "/FILE=/dev/stdin /DB=SYSOP");
  EXPECT_EQ(from_pipe.exit_code, 0) << from_pipe.errors;
  EXPECT_EQ(from_pipe.errors, "");
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("SYSOP.BIN")),
            "Fortune one\r\nand two" + kSignature);

  // A long stream whose end lies past the limit: cut, and the cut warned of.
  const BuiltBoard long_board = Board("long");
  const ProgramRunner long_pipe =
      runner_.Wrapped({"sh", "-c", "yes 'line of text' | head -n 5000 | \"$0\" \"$@\""});
  const RunResult from_long = long_pipe.Run(long_board.main_dir, "/FILE=/dev/stdin /DB=SYSOP");
  EXPECT_EQ(from_long.exit_code, 0) << from_long.errors;
  const std::string long_bin = ReadFileBytes(long_board.MessageBaseFile("SYSOP.BIN"));
  EXPECT_EQ(long_bin.size(), 30000u);
  EXPECT_TRUE(long_bin.starts_with("line of text\nline of text\n"));
  EXPECT_NE(from_long.errors.find("cut there"), std::string::npos) << from_long.errors;

  // A FIFO in the main folder, written by another process.
  const BuiltBoard fifo_board = Board("fifo");
  ASSERT_EQ(mkfifo(fifo_board.MainFile("PIPE").c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo_board.MainFile("PIPE").c_str(), O_WRONLY);
    const std::string text = "From a FIFO\r\n";
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  });
  const RunResult from_fifo = runner_.Run(fifo_board.main_dir, "/FILE=PIPE /DB=SYSOP");
  writer.join();
  EXPECT_EQ(from_fifo.exit_code, 0) << from_fifo.errors;
  EXPECT_EQ(ReadFileBytes(fifo_board.MessageBaseFile("SYSOP.BIN")), "From a FIFO" + kSignature);

  // A terminal on standard input: script(1) gives the run one; its output is the terminal's.
  const ProgramRunner on_terminal = runner_.Wrapped(
      {"bash", "-c", "exec script -qec \"$(printf '%q ' \"$@\")\" /dev/null", "sh"});
  const BuiltBoard tty_board = Board("tty");
  const RunResult refused = on_terminal.Run(tty_board.main_dir, "/FILE=/dev/stdin /DB=SYSOP");
  EXPECT_EQ(refused.exit_code, exit_status::kUsage) << refused.standard_output;
  EXPECT_NE(refused.standard_output.find("The file to post is a terminal."), std::string::npos)
      << refused.standard_output;
  EXPECT_FALSE(fs::exists(tty_board.MessageBaseFile("SYSOP.DAT")));
}

// A wait for the run lock is said once on a terminal, and not where no one watches.
TEST_F(LinuxMannersTest, AWaitForTheLockIsSaidOnATerminal) {
  const ProgramRunner on_terminal = runner_.Wrapped(
      {"bash", "-c", "exec script -qec \"$(printf '%q ' \"$@\")\" /dev/null", "sh"});
  for (const bool terminal : {true, false}) {
    const BuiltBoard board = Board(terminal ? "tty" : "file");
    platform::RunLock held;
    ASSERT_TRUE(held.Acquire(board.DataFile("USERFILE.DAT"), 0));
    const ProgramRunner& runner = terminal ? on_terminal : runner_;
    Child child = runner.Start(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP", 0);
    // Longer than the second after which the wait is said.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    held.Release();
    const RunResult result = FinishProcess(child);
    EXPECT_EQ(result.exit_code, 0) << result.standard_output << result.errors;
    const std::string said = terminal ? result.standard_output : result.errors;
    const std::string waiting = "tovak: waiting for another run to finish";
    EXPECT_EQ(said.find(waiting) != std::string::npos, terminal) << said;
    EXPECT_EQ(said.find(waiting), said.rfind(waiting)) << said;
  }
}

// A run as root takes the identity of the board's owner before it touches the board: what it
// creates belongs to that user, and links that user planted lead only where that user may go.
TEST_F(LinuxMannersTest, ARootRunPostsAsTheBoardsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  constexpr uid_t kOwner = 65534;
  fs::permissions(dir_.path(),
                  fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const BuiltBoard board = Board("owned");
  for (const auto& entry : fs::recursive_directory_iterator(board.main_dir)) {
    ASSERT_EQ(lchown(entry.path().c_str(), kOwner, kOwner), 0) << entry.path();
  }
  ASSERT_EQ(chown(board.main_dir.c_str(), kOwner, kOwner), 0);
  // A file only root may read or write, and the board user's links to it.
  const std::string secret = dir_.File("secret");
  WriteFileBytes(secret, "root's own 18 bytes");
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  const std::string secret_bytes = ReadFileBytes(secret);

  // A post to a new base: its files belong to the board's owner.
  RunResult result = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(result.exit_code, exit_status::kSuccess) << result.errors;
  for (const std::string& file :
       {board.MessageBaseFile("SYSOP.DAT"), board.MessageBaseFile("SYSOP.BIN"),
        board.DataFile("SPOOL.NET")}) {
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_uid, kOwner) << file;
  }

  // A /FILE that leads to root's file cannot be read.
  fs::create_symlink(secret, board.MainFile("LINK.TXT"));
  lchown(board.MainFile("LINK.TXT").c_str(), kOwner, kOwner);
  const std::string bin = ReadFileBytes(board.MessageBaseFile("SYSOP.BIN"));
  result = runner_.Run(board.main_dir, "/FILE=LINK.TXT /DB=SYSOP");
  EXPECT_EQ(result.exit_code, exit_status::kIoError) << result.errors;
  EXPECT_NE(result.errors.find("Permission denied"), std::string::npos) << result.errors;
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("SYSOP.BIN")), bin);

  // A spool that leads to root's file is neither cut nor written.
  fs::remove(board.DataFile("SPOOL.NET"));
  fs::create_symlink(secret, board.DataFile("SPOOL.NET"));
  lchown(board.DataFile("SPOOL.NET").c_str(), kOwner, kOwner);
  result = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_NE(result.exit_code, exit_status::kSuccess) << result.errors;
  EXPECT_EQ(ReadFileBytes(secret), secret_bytes);

  // A folder of the board's owner whose directory table names another user's board is refused.
  const std::string copy = dir_.File("copy");
  fs::create_directories(copy);
  fs::copy_file(board.MainFile("SYSPATHS.CFG"), copy + "/SYSPATHS.CFG");
  const BuiltBoard root_board = Board("rooted");
  fs::copy_file(root_board.MainFile("SYSPATHS.CFG"), copy + "/SYSPATHS.CFG",
                fs::copy_options::overwrite_existing);
  ASSERT_EQ(chown(copy.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chown((copy + "/SYSPATHS.CFG").c_str(), kOwner, kOwner), 0);
  const std::string root_bin = ReadFileBytes(root_board.MessageBaseFile("SYSOP.BIN"));
  result = runner_.Run(copy, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(result.exit_code, exit_status::kBoardSetup) << result.errors;
  EXPECT_NE(result.errors.find("does not belong to user 65534"), std::string::npos)
      << result.errors;
  EXPECT_EQ(ReadFileBytes(root_board.MessageBaseFile("SYSOP.BIN")), root_bin);
}

// Standard input named "-" is posted, and read from the descriptor the run was given even by a
// run as root that has become the board's owner.
TEST_F(LinuxMannersTest, StandardInputIsPostedAsADash) {
  const BuiltBoard board = Board("dash");
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(board.main_dir)) {
      lchown(entry.path().c_str(), 65534, 65534);
    }
    chown(board.main_dir.c_str(), 65534, 65534);
    fs::permissions(dir_.path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  const ProgramRunner piped =
      runner_.Wrapped({"sh", "-c", "printf 'Piped.\\r\\n' | \"$0\" \"$@\""});
  for (const char* name : {"-", "/dev/stdin"}) {
    const RunResult result = piped.Run(board.main_dir, "/FILE=" + std::string(name) + " /DB=SYSOP");
    EXPECT_EQ(result.exit_code, exit_status::kSuccess) << name << ": " << result.errors;
  }
  EXPECT_EQ(ReadFileBytes(board.MessageBaseFile("SYSOP.BIN")),
            "Piped." + kSignature + "Piped." + kSignature);
}

// On a board kept with POSIX paths a blank folder of the directory table is refused, naming the
// field, rather than read as the root of the file system.
TEST_F(LinuxMannersTest, ABlankFolderFieldIsRefusedNotReadAsTheRoot) {
  const struct {
    const char* field;
    size_t offset;
  } cases[] = {{"DataDir", 80}, {"TaglineDir", 160}, {"MessageBaseDir", 280}};
  for (const auto& c : cases) {
    const BuiltBoard board = Board(c.field);
    std::string table = ReadFileBytes(board.MainFile("SYSPATHS.CFG"));
    table.replace(c.offset, 40, std::string(40, ' '));
    WriteFileBytes(board.MainFile("SYSPATHS.CFG"), table);
    const RunResult result = runner_.Run(board.main_dir, "/FILE=NEWS.TXT /DB=SYSOP");
    EXPECT_EQ(result.exit_code, exit_status::kBoardSetup) << c.field;
    EXPECT_NE(result.errors.find(std::string("the ") + c.field + " field of SYSPATHS.CFG is blank"),
              std::string::npos)
        << result.errors;
    EXPECT_FALSE(fs::exists("/SYSOP.DAT"));
  }
}

// Board text on standard error (an option value in the board's code page) comes out in UTF-8
// where the locale says UTF-8, to a pipe too, and byte for byte where it does not; a closed
// standard input named as the file is said as such.
TEST_F(LinuxMannersTest, BoardTextOnStandardErrorFollowsTheLocale) {
  const BuiltBoard board = Board("b");
  const std::string table = runner_.PathAsSeen(board.main_dir) + "\\DATABASE.CFG";
  const struct {
    std::vector<std::string> locale;
    std::string name;  // as it comes back
  } cases[] = {
      {{"LC_ALL=C.UTF-8"}, "CAF\xC3\x89"},
      {{"LC_ALL=", "LC_CTYPE=", "LANG=en_US.utf8"}, "CAF\xC3\x89"},
      {{"LC_ALL=C"}, "CAF\xC9"},
      {{"LC_ALL=", "LC_CTYPE=", "LANG="}, "CAF\xC9"},
  };
  for (const auto& c : cases) {
    const RunResult result =
        runner_.WithEnvironment(c.locale).Run(board.main_dir, "/FILE=NEWS.TXT /DB=CAF\xC3\x89");
    EXPECT_EQ(result.exit_code, exit_status::kUsage);
    EXPECT_EQ(result.errors,
              "Database was not found. (no database \"" + c.name + "\" in " + table + ")\n")
        << c.locale.back();
  }

  // Under faketime the preloaded library opens a file of its own at start, which takes the free
  // descriptor 0: the program then sees a standard input, so only the real clock's runs tell.
  if (runner_.clock_frozen()) return;
  const RunResult closed = runner_.Wrapped({"sh", "-c", "exec \"$0\" \"$@\" <&-"})
                               .Run(board.main_dir, "/FILE=- /DB=SYSOP");
  EXPECT_EQ(closed.exit_code, exit_status::kUsage);
  EXPECT_EQ(closed.errors, "File was not found. (standard input is closed)\n");
}

// A board copied whole keeps a directory table naming the original: the post goes there, and the
// run says so. A file too long for the board says why it cannot be read.
TEST_F(LinuxMannersTest, ACopiedBoardAndAFileTooLongAreSaid) {
  const BuiltBoard board = Board("original");
  const std::string copy = dir_.File("copy");
  fs::copy(board.main_dir, copy, fs::copy_options::recursive);
  const RunResult copied = runner_.Run(copy, "/FILE=NEWS.TXT /DB=SYSOP");
  EXPECT_EQ(copied.exit_code, exit_status::kSuccess) << copied.errors;
  EXPECT_EQ(copied.errors, "tovak: warning: SYSPATHS.CFG in " + copy +
                               " names the main directory " + runner_.PathAsSeen(board.main_dir) +
                               ": the post goes to the board there\n");
  EXPECT_TRUE(fs::exists(board.MessageBaseFile("SYSOP.DAT")));
  EXPECT_FALSE(fs::exists(copy + "/MSGS/SYSOP.DAT"));

  // A sparse file of 3 GiB: readable, but longer than a text can be.
  const std::string big = board.MainFile("BIG.TXT");
  { std::ofstream(big).flush(); }
  fs::resize_file(big, 3LL << 30);
  const RunResult too_long = runner_.Run(board.main_dir, "/FILE=BIG.TXT /DB=SYSOP");
  EXPECT_EQ(too_long.exit_code, exit_status::kIoError);
  EXPECT_EQ(too_long.errors,
            "An error has occurred. (Cannot read BIG.TXT: it is 2 GiB or longer, "
            "more than a text file can be)\n");
}

}  // namespace
}  // namespace tovak
