// End-to-end: the shell examples of the operator guide's "On Linux: scripts and cron", run as they
// are written there, with /srv/nelb standing for a sample board's main directory and `tovak` the
// program under test. Each posts, silently; the crontab line mails nothing when it posts and the
// refusal with its reason when it does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_runner.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

namespace fs = std::filesystem;

struct Block {
  std::string language;
  std::string text;
};

// The fenced blocks of the section that begins with `heading`, up to the next section.
std::vector<Block> BlocksOfSection(const std::string& guide, const std::string& heading) {
  std::vector<Block> blocks;
  std::istringstream in(guide);
  std::string line;
  bool in_section = false;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    if (open == nullptr && line.starts_with("## ")) in_section = line == heading;
    if (!in_section) continue;
    if (line.starts_with("```")) {
      if (open == nullptr) {
        blocks.push_back({line.substr(3), ""});
        open = &blocks.back();
      } else {
        open = nullptr;
      }
    } else if (open != nullptr) {
      open->text += line + "\n";
    }
  }
  return blocks;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TEST(UsageExamplesTest, TheGuidesShellExamplesWorkAsWritten) {
  const ProgramRunner runner = ProgramRunner::FromEnvironment();
  if (runner.under_wine()) GTEST_SKIP() << "the examples are for the Linux program";
  std::ifstream file(std::string(TOVAK_SOURCE_DIR) + "/docs/usage.md", std::ios::binary);
  if (!file) GTEST_SKIP() << "no docs/usage.md beside this build";
  std::stringstream guide;
  guide << file.rdbuf();
  const std::vector<Block> blocks = BlocksOfSection(guide.str(), "## On Linux: scripts and cron");
  ASSERT_FALSE(blocks.empty());

  ScopedTempDir dir;
  fs::create_directories(dir.File("bin"));
  fs::create_symlink(runner.program(), dir.File("bin/tovak"));
  const std::string path = "PATH=" + dir.File("bin") + ":/usr/bin:/bin";
  // What a shell line prints on both streams, as cron mails it, and its status.
  auto run = [&](const std::string& folder, const std::string& script) {
    const std::string errors = dir.File("errors");
    RunResult r = FinishProcess(StartProcess(folder, {"sh", "-c", script}, {path}, errors));
    r.output = r.standard_output + r.errors;
    return r;
  };

  int crontab_lines = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string root = dir.File("b" + std::to_string(i));
    fs::create_directories(root);
    const BuiltBoard board = BuildBoard(root);
    ASSERT_TRUE(board.ok()) << board.error;
    WriteFileBytes(board.MainFile("NEWS.TXT"), "News.\r\n");
    const std::string text = Replaced(blocks[i].text, "/srv/nelb", board.main_dir);
    const std::string dat = board.MessageBaseFile("GENERAL.DAT");
    SCOPED_TRACE(blocks[i].text);
    if (blocks[i].language == "sh") {
      const RunResult r = run(board.main_dir, text);
      EXPECT_EQ(r.exit_code, 0) << r.output;
      EXPECT_EQ(r.errors, "");
      EXPECT_EQ(ReadFileBytes(dat).size(), 582u);
      continue;
    }
    ASSERT_EQ(blocks[i].language, "crontab");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.empty() || line.find('=') < line.find(' ')) continue;  // NAME=value
      // Five time fields, then the command.
      std::istringstream fields(line);
      std::string field;
      for (int f = 0; f < 5; ++f) fields >> field;
      std::string command;
      std::getline(fields, command);
      ++crontab_lines;
      const RunResult posted = run(dir.path(), command);
      EXPECT_EQ(posted.output, "") << "cron would mail this";
      EXPECT_EQ(ReadFileBytes(dat).size(), 582u);
      fs::remove(board.MainFile("NEWS.TXT"));
      const RunResult refused = run(dir.path(), command);
      const std::string main_dir = runner.PathAsSeen(board.main_dir);
      EXPECT_EQ(refused.output,
                "File was not found. (NEWS.TXT: no such file in " + main_dir + ")\n");
      // The guide's board is /srv/nelb.
      const std::string mail = Replaced(refused.output, main_dir, "/srv/nelb");
      EXPECT_NE(guide.str().find("mails `" + mail.substr(0, mail.size() - 1) + "`"),
                std::string::npos)
          << "the guide quotes the mail";
    }
  }
  EXPECT_GT(crontab_lines, 0);
}

}  // namespace
}  // namespace tovak
