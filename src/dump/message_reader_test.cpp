// Reading messages of a base and a spool: names in another letter case, the files that cannot be
// read, and texts longer than a block.
#include "dump/message_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "bbsdata/message_base_files.h"
#include "platform/fault_injection.h"
#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

std::string TextOf(MessageReader* reader, const Message& m) {
  std::string text;
  int pieces = 0;
  EXPECT_TRUE(reader->ReadText(m, [&](std::string_view piece) {
    text += piece;
    ++pieces;
  }));
  EXPECT_LE(pieces, 1 + static_cast<int>(text.size() / BlockReader::kDefaultBlockSize));
  return text;
}

TEST(MessageReaderTest, FindsTheBaseInAnyLetterCaseAndReadsItsTexts) {
  ScopedTempDir dir;
  // Longer than a block, so it comes in pieces.
  const std::string long_text(BlockReader::kDefaultBlockSize * 2 + 17, 'L');
  const BaseBytes base = BaseOf({"short\r\n", long_text});
  // As the base is created from /DB=general on a case-sensitive file system.
  ASSERT_TRUE(WriteFileBytes(dir.File("general.DAT"), base.dat));
  ASSERT_TRUE(WriteFileBytes(dir.File("general.BIN"), base.bin));

  MessageReader reader;
  ASSERT_TRUE(reader.Open(dir.File("GENERAL.DAT")).ok()) << reader.FailureLine();
  EXPECT_EQ(reader.kind(), FileKind::kBase);
  EXPECT_EQ(reader.text_path(), dir.File("GENERAL.BIN"));
  EXPECT_TRUE(reader.text_file_exists());
  Message m;
  ASSERT_TRUE(reader.Next(&m));
  EXPECT_EQ(m.number, 1);
  EXPECT_EQ(TextOf(&reader, m), "short\r\n");
  ASSERT_TRUE(reader.Next(&m));
  EXPECT_EQ(m.number, 2);
  EXPECT_EQ(m.text_at, 7);
  EXPECT_EQ(TextOf(&reader, m), long_text);
  EXPECT_FALSE(reader.Next(&m));
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.torn_header().bytes, 0);
}

TEST(MessageReaderTest, SpoolEntriesFollowEachOther) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("VALIDATE.0"), SpoolOf({"one", "", "three"})));
  MessageReader reader;
  ASSERT_TRUE(reader.Open(dir.File("validate.0")).ok());
  EXPECT_EQ(reader.kind(), FileKind::kSpool);
  Message m;
  for (const auto& [at, text] :
       {std::pair<int64_t, std::string>{582, "one"}, {1167, ""}, {1749, "three"}}) {
    ASSERT_TRUE(reader.Next(&m));
    EXPECT_EQ(m.text_at, at);
    EXPECT_EQ(TextOf(&reader, m), text);
  }
  EXPECT_FALSE(reader.Next(&m));
}

TEST(MessageReaderTest, SaysWhyAFileCannotBeRead) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), ""));
  std::filesystem::create_directory(dir.File("BROKEN.BIN"));
  ASSERT_TRUE(WriteFileBytes(dir.File("BROKEN.DAT"), ""));
  const struct {
    std::string path;
    std::string error;  // "" for one that opens
  } cases[] = {
      {dir.File("MISSING.DAT"), dir.File("MISSING.DAT") + ": no such file"},
      {dir.File("SPOOL.NET"), dir.File("SPOOL.NET") + ": no such file"},
      {dir.path(), dir.path() + ": is a directory, not a message base or spool file"},
      {dir.File("BROKEN.DAT"),
       dir.File("BROKEN.BIN") + ": is a directory, not a message base or spool file"},
      {dir.File("GENERAL.DAT"), ""},  // a missing .BIN reads as empty
  };
  for (const auto& c : cases) {
    MessageReader reader;
    EXPECT_EQ(reader.Open(c.path).ok(), c.error.empty()) << c.path;
    EXPECT_EQ(reader.FailureLine(), c.error);
  }
}

// A failed file call is told with the file it failed on, where, and the system's cause.
TEST(MessageReaderTest, AFailedReadNamesTheFileTheByteAndTheCause) {
  ScopedTempDir dir;
  // The second text is a block long: it is read by a call of its own, from byte 8 of the .BIN.
  const BaseBytes base = BaseOf({"short\r\n", std::string(BlockReader::kDefaultBlockSize, 'L')});
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), base.dat));
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.BIN"), base.bin));
  ASSERT_TRUE(WriteFileBytes(dir.File("SPOOL.NET"), SpoolOf({"one", "two"})));
  const std::string dat = dir.File("GENERAL.DAT");
  const std::string bin = dir.File("GENERAL.BIN");
  const std::string spool = dir.File("SPOOL.NET");
  const struct {
    std::string path;     // the file read
    platform::FileOp op;  // the call that fails
    std::string failing;  // on this file
    int from_call;        // from its n-th call on (1-based)
    platform::Cause cause;
    std::string step;
    std::string line;
  } cases[] = {
      {dat, platform::FileOp::kRead, dat, 1, platform::Cause::kLocked, "read",
       dat + ": read error at byte 1: Locked by another program"},
      {dat, platform::FileOp::kRead, bin, 1, platform::Cause::kPermissionDenied, "read",
       bin + ": read error at byte 1: Permission denied"},
      {dat, platform::FileOp::kRead, bin, 2, platform::Cause::kLocked, "read",
       bin + ": read error at byte 8: Locked by another program"},
      {spool, platform::FileOp::kRead, spool, 1, platform::Cause::kPermissionDenied, "read",
       spool + ": read error at byte 1: Permission denied"},
      {dat, platform::FileOp::kOpen, bin, 1, platform::Cause::kLocked, "open",
       bin + ": cannot be opened for reading: Locked by another program"},
  };
  for (const auto& c : cases) {
    int calls = 0;
    const platform::ScopedFaultHook faults(
        [&](platform::FileOp op, const std::string& path) {
          return op == c.op && path == c.failing && ++calls >= c.from_call;
        },
        c.cause);
    MessageReader reader;
    if (reader.Open(c.path).ok()) {
      Message m;
      while (reader.Next(&m) && (!m.text_inside || reader.ReadText(m, [](std::string_view) {}))) {
      }
    }
    EXPECT_TRUE(reader.failed()) << c.line;
    EXPECT_EQ(reader.FailureLine(), c.line);
    EXPECT_EQ(reader.status().cause(), c.cause) << c.line;
    EXPECT_EQ(reader.status().step(), c.step) << c.line;
    EXPECT_EQ(reader.status().path(), c.failing) << c.line;
  }
}

TEST(MessageReaderTest, TheKindComesFromTheName) {
  EXPECT_EQ(KindOfName("MSGS\\GENERAL.DAT"), FileKind::kBase);
  EXPECT_EQ(KindOfName("msgs/general.dat"), FileKind::kBase);
  EXPECT_EQ(KindOfName("DATA\\SPOOL.NET"), FileKind::kSpool);
  EXPECT_EQ(BaseTextFileOf("msgs/general.dat"), "msgs/general.bin");
  EXPECT_EQ(BaseTextFileOf("MSGS\\General.Dat"), "MSGS\\General.BIN");
}

}  // namespace
}  // namespace tovak::dump
