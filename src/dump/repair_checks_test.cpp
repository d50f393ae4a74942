// The repair's checks before it writes: backup names, the room a repair needs and its words.
#include "dump/repair_checks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "dump/backup_name.h"

namespace tovak::dump {
namespace {

TEST(BackupNameTest, TheOriginalIsReadFromTheEnd) {
  const struct {
    const char* path;
    const char* original;  // the path itself for no backup
  } cases[] = {
      {"GENERAL.DAT.20261214-021900.bak", "GENERAL.DAT"},
      {"MSGS/GENERAL.BIN.20261214-021900-2.bak", "MSGS/GENERAL.BIN"},
      {"C:\\BBS\\DATA\\SPOOL.NET.20261214-021900-12.BAK", "C:\\BBS\\DATA\\SPOOL.NET"},
      {"GENERAL.DAT", "GENERAL.DAT"},
      {"GENERAL.DAT.bak", "GENERAL.DAT.bak"},
      {"GENERAL.DAT.2026121-021900.bak", "GENERAL.DAT.2026121-021900.bak"},
      {"GENERAL.DAT.20261214_021900.bak", "GENERAL.DAT.20261214_021900.bak"},
      {".20261214-021900.bak", ".20261214-021900.bak"},
      {"X.20261214-021900-.bak", "X.20261214-021900-.bak"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OriginalName(c.path), c.original) << c.path;
    EXPECT_EQ(IsBackupName(c.path), std::string(c.path) != c.original) << c.path;
  }
  EXPECT_EQ(BackupSuffix("A.DAT.20261214-021900-2.bak"), ".20261214-021900-2.bak");
}

TEST(RepairChecksTest, TheRoomCountsMendedCopiesAndBackupCopiesWithoutLinks) {
  const std::vector<Rewrite> base = {{"M/G.BIN", 600 << 20, 610 << 20}, {"M/G.DAT", 582, 1000}};
  EXPECT_EQ(RoomNeeded(base, true), (600 << 20) + 582);
  EXPECT_EQ(RoomNeeded(base, false), (600 << 20) + 582 + (610 << 20) + 1000);

  const struct {
    int64_t needed;
    int64_t free;
    bool torn_tail_only;
    std::string refusal;
  } cases[] = {
      {100, 100, false, ""},
      {0, 0, false, ""},
      // The need is rounded up and the room down.
      {(582 << 20) + 1, (3 << 20) - 1, false,
       "needs 583 MB in MSGS, 2 MB free; nothing was changed"},
      {1000, 999, true,
       "needs 1 MB in MSGS, 0 MB free; nothing was changed (the only damage is a torn end, which "
       "the next post also mends)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoomRefusal(c.needed, c.free, "MSGS", c.torn_tail_only), c.refusal) << c.needed;
  }
  EXPECT_EQ(BytesHeld(1), "1 byte");
  EXPECT_EQ(BytesHeld(3 << 20), "3145728 bytes (3 MB)");
}

// A long repair's progress is told at most about once a second, with how far the read got; no
// progress asked for leaves the read as it was.
TEST(RepairChecksTest, ProgressIsToldAboutOnceASecond) {
  const spool::ReadAt read = [](int64_t, char*, size_t n, size_t* got) {
    *got = n;
    return platform::Status();
  };
  RepairOptions options;
  std::vector<std::pair<int64_t, int64_t>> told;
  options.progress = [&told](const std::string& path, int64_t done, int64_t total) {
    EXPECT_EQ(path, "SPOOL.NET");
    told.emplace_back(done, total);
  };
  const spool::ReadAt shown = WithProgress(read, "SPOOL.NET", 1000, options);
  char buffer[100];
  size_t got = 0;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(shown(i * 100, buffer, 100, &got).ok());
  EXPECT_TRUE(told.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  ASSERT_TRUE(shown(500, buffer, 100, &got).ok());
  ASSERT_TRUE(shown(600, buffer, 100, &got).ok());
  EXPECT_EQ(told, (std::vector<std::pair<int64_t, int64_t>>{{600, 1000}}));
}

}  // namespace
}  // namespace tovak::dump
