// The swap's new files on POSIX against links: a link that leads nowhere still takes its name, a
// chain of links is resolved once to the file it ends at, and hard links are counted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/file_swap.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

namespace fs = std::filesystem;

TEST(FileSwapPosixTest, LinksTakeTheirNamesAndAChainIsResolvedToItsEnd) {
  ScopedTempDir dir;
  const std::string target = dir.File("kept/SPOOL.NET");
  fs::create_directories(dir.File("kept"));
  ASSERT_TRUE(WriteFileBytes(target, "spool"));
  fs::create_symlink(target, dir.File("middle"));
  fs::create_symlink(dir.File("middle"), dir.File("SPOOL.NET"));
  fs::create_symlink(dir.File("nowhere"), dir.File("spool.net.bak"));

  bool link = false;
  EXPECT_EQ(LinkTarget(dir.File("SPOOL.NET"), &link), fs::canonical(target).string());
  EXPECT_TRUE(link);
  EXPECT_EQ(LinkTarget(target, &link), target);
  EXPECT_FALSE(link);

  // A link that leads nowhere is a taken name, in any letter case: never followed to make a file.
  EXPECT_TRUE(NameTaken(dir.File("SPOOL.NET.BAK")));
  bool linked = false;
  FileStamp kept;
  EXPECT_FALSE(KeepBackup(target, dir.File("SPOOL.NET.BAK"), &linked, &kept));
  File out;
  bool named = false;
  FileStamp id;
  EXPECT_FALSE(CreateNewFile(dir.File("nowhere"), &out, &named, &id).ok() && named);
  if (out.IsOpen() && !named) {
    EXPECT_FALSE(NameNewFile(out, dir.File("spool.net.bak")));
  }
  out.Close();
  EXPECT_FALSE(fs::exists(dir.File("nowhere")));

  EXPECT_EQ(HardLinkCount(target), 1u);
  fs::create_hard_link(target, dir.File("kept/OTHER"));
  EXPECT_EQ(HardLinkCount(dir.File("SPOOL.NET")), 2u);
}

}  // namespace
}  // namespace tovak::platform
