// The keep, build and swap of one repaired file: every backup of a run shares one stamp and one
// "-N", and a name taken (in any letter case) moves the run on rather than being reused.
#include "dump/file_replace.h"

#include <gtest/gtest.h>

#include <string>

#include "dump/checks.h"
#include "platform/file_system.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

// Replaces `path` with "mended"; the backup's name.
std::string Replace(const std::string& path) {
  const auto judged = platform::StampOf(path);
  EXPECT_TRUE(judged);
  Replaced replaced;
  RepairFailure failure;
  EXPECT_EQ(
      ReplaceWithMended(
          path, *judged,
          [](platform::File* out, RepairFailure*) { return out->WriteAt(0, "mended", 6).ok(); },
          &replaced, &failure),
      kStatusWhole)
      << failure.Line();
  EXPECT_EQ(ReadFileBytes(path), "mended");
  return replaced.backup;
}

// "<stamp>[-N]" of the backup `backup` of `path`.
std::string StampOfBackup(const std::string& path, const std::string& backup) {
  EXPECT_TRUE(backup.starts_with(path + ".") && backup.ends_with(".bak")) << backup;
  return backup.substr(path.size() + 1, backup.size() - path.size() - 5);
}

TEST(FileReplaceTest, EveryBackupOfARunSharesOneStampAndOneN) {
  ScopedTempDir dir;
  const std::string spool = dir.File("SPOOL.NET");
  const std::string dat = dir.File("GENERAL.DAT");
  const std::string bin = dir.File("GENERAL.BIN");
  for (const std::string& path : {spool, dat, bin}) ASSERT_TRUE(WriteFileBytes(path, "original"));
  const std::string first = StampOfBackup(spool, Replace(spool));
  EXPECT_EQ(ReadFileBytes(spool + "." + first + ".bak"), "original");

  // The .BIN's name at the run's stamp is taken (in another letter case): the base's two backups
  // move on to the next "-N" together.
  ASSERT_TRUE(WriteFileBytes(dir.File("general.bin." + first + ".BAK"), "someone's"));
  ReserveBackupStamp({dat, bin});
  const std::string dat_stamp = StampOfBackup(dat, Replace(dat));
  const std::string bin_stamp = StampOfBackup(bin, Replace(bin));
  EXPECT_EQ(dat_stamp, bin_stamp);
  EXPECT_NE(dat_stamp, first);
  EXPECT_TRUE(dat_stamp.starts_with(first.substr(0, 15))) << dat_stamp;
  EXPECT_EQ(ReadFileBytes(dir.File("general.bin." + first + ".BAK")), "someone's");
  EXPECT_EQ(ReadFileBytes(bin + "." + bin_stamp + ".bak"), "original");
}

}  // namespace
}  // namespace tovak::dump
