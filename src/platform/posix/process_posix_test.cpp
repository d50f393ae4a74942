// The argument text rebuilt from argv, and the program name cut from a path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace tovak::platform {
namespace {

struct ArgvCase {
  std::vector<std::string> argv;
  std::string text;
  std::string name;
};

TEST(PosixProcessTest, ArgumentTextJoinsArgvWithSingleSpaces) {
  const ArgvCase cases[] = {
      {{"/usr/local/bin/tovak"}, "", "tovak"},
      {{"./tovak", "/FILE=news.txt"}, "/FILE=news.txt", "tovak"},
      {{"tovak", "/FILE=a b.txt", "/DB=GENERAL"}, "/FILE=a b.txt /DB=GENERAL", "tovak"},
      {{"bin/Tovak.exe", "/SUBJECT=\"Hi\"", "", "x"}, "/SUBJECT=\"Hi\"  x", "Tovak"},
      {{"/opt/board/post.v2.bin", "  lead"}, "  lead", "post.v2"},
      {{".tovak"}, "", ".tovak"},
      // A Linux tool's help and version, only as the one argument.
      {{"tovak", "--help"}, "/?", "tovak"},
      {{"tovak", "-h"}, "/?", "tovak"},
      {{"tovak", "--version"}, "/VER", "tovak"},
      {{"tovak", "/SUBJECT=see", "-h"}, "/SUBJECT=see -h", "tovak"},
      {{"tovak", "--version", "/FILE=a"}, "--version /FILE=a", "tovak"},
      {{"tovak", "--HELP"}, "--HELP", "tovak"},
  };
  for (const ArgvCase& c : cases) {
    std::vector<char*> argv;
    std::vector<std::string> storage = c.argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    SetProcessArguments(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(ArgumentText(), c.text) << c.argv[0];
    EXPECT_EQ(BareFileName(c.argv[0]), c.name) << c.argv[0];
    EXPECT_EQ(ProgramName(), "tovak_tests") << c.argv[0];  // the executable, whatever argv[0] says
  }
  SetProcessArguments(0, nullptr);
  EXPECT_EQ(ArgumentText(), "");
}

}  // namespace
}  // namespace tovak::platform
