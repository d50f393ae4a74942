// tovak-dump on what the program stored: the operator's view of a message base and a spool file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.h"
#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

TEST(DumpTest, ShowsThePostedMessageFromTheBaseAndTheSpool) {
  const char* dump = std::getenv("TOVAK_DUMP");
  if (dump == nullptr || *dump == '\0') GTEST_SKIP() << "TOVAK_DUMP names no dump tool";
  const ProgramRunner runner = ProgramRunner::FromEnvironment();
  ScopedBoardDir dir;
  BoardSpec plan;
  plan.root_text = runner.PathAsSeen(dir.path());
  const BuiltBoard board = BuildBoard(dir.path(), plan);
  ASSERT_TRUE(board.ok()) << board.error;
  WriteFileBytes(board.MainFile("NEWS.TXT"), "First line\r\nSecond line\r\n");
  ASSERT_EQ(runner.Run(board.main_dir, "/FILE=NEWS.TXT /DB=GENERAL /SUBJECT=Dump check").output,
            kBanner + kPosted + "\r\n");

  for (const std::string& file :
       {board.MessageBaseFile("GENERAL.DAT"), board.DataFile("SPOOL.NET")}) {
    const RunResult result = RunCommand(board.main_dir, {dump, file});
    EXPECT_EQ(result.exit_code, 0) << file;
    const std::string& out = result.output;
    for (const char* expected :
         {"Message 1\n", "  UserNumber      1\n", "  PosterName      \"Sysop\"\n",
          "  SystemId        \"1234\"\n", "  SequenceNumber  42\n",
          "  Subject         \"Dump check\"\n", "  DatabaseName    \"GENERAL\"\n",
          "  TextOffset      1\n", "First line\nSecond line\n\n\nPosted by Tovak v"}) {
      EXPECT_NE(out.find(expected), std::string::npos) << file << " lacks [" << expected << "]\n"
                                                       << out;
    }
  }

  // A spool whose last entry lost its end says so instead of printing past it.
  std::string spool = ReadFileBytes(board.DataFile("SPOOL.NET"));
  spool.resize(spool.size() - 10);
  WriteFileBytes(board.DataFile("SPOOL.NET"), spool);
  const RunResult torn = RunCommand(board.main_dir, {dump, board.DataFile("SPOOL.NET")});
  EXPECT_NE(torn.output.find("runs past the end of the file"), std::string::npos) << torn.output;
}

}  // namespace
}  // namespace tovak
