// Where a new text goes when the base was cut or its last header is damaged, and what the append
// writes there. Built from bytes on a temporary folder: a .BIN of a given length and a .DAT whose
// last header claims a given text.
#include "posting/message_base.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "posting/posting_failure.h"
#include "tests/board_offsets.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A header record that claims `length` bytes of text at the 1-based `offset`.
std::string HeaderClaiming(int32_t offset, int32_t length) {
  return WithInt32At(
      WithInt32At(std::string(offsets::kHeaderSize, '\0'), offsets::kHeaderTextOffset, offset),
      offsets::kHeaderTextLength, length);
}

class MessageBaseTest : public ::testing::Test {
 protected:
  MessageBaseTest()
      : files_{dir_.File("GENERAL.DAT"), dir_.File("GENERAL.BIN"), dir_.File("SPOOL.NET")} {}

  ScopedTempDir dir_;
  MessagePaths files_;
};

TEST_F(MessageBaseTest, TheNewTextNeverStartsInsideWhatTheLastHeaderClaims) {
  const struct {
    const char* name;
    std::string dat;  // "-" for no file
    int64_t bin;      // -1 for no file
    int32_t position;
    int64_t gap;
    const char* note;  // a piece of the note, or "" for none
  } cases[] = {
      {"new base", "-", -1, 1, 0, ""},
      {"empty .DAT", "", 1000, 1001, 0, ""},
      {"whole base", HeaderClaiming(1, 600) + HeaderClaiming(601, 400), 1000, 1001, 0, ""},
      {"unreferenced bytes after the last text", HeaderClaiming(1, 900), 1000, 1001, 0, ""},
      {".BIN cut by 40", HeaderClaiming(1, 960) + HeaderClaiming(961, 80), 1000, 1041, 40,
       "40 bytes shorter"},
      {"zero-length claim past the end", HeaderClaiming(1011, 0), 1000, 1011, 10, "10 NUL bytes"},
      {"zero-length claim at the end", HeaderClaiming(1001, 0), 1000, 1001, 0, ""},
      {"torn record: the last whole header counts",
       HeaderClaiming(961, 80) + HeaderClaiming(5000, 100).substr(0, 300), 1000, 1041, 40,
       "40 bytes shorter"},
      {"only a torn record", HeaderClaiming(5000, 100).substr(0, 300), 1000, 1001, 0, ""},
      {"offset below 1", HeaderClaiming(0, 80), 1000, 1001, 0, "cannot be"},
      {"negative length", HeaderClaiming(961, -80), 1000, 1001, 0, "cannot be"},
      {"a gap of the longest text", HeaderClaiming(1, 31000), 1000, 31001, 30000,
       "30000 NUL bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(files_.dat.c_str());
    std::remove(files_.bin.c_str());
    if (c.dat != "-") WriteFileBytes(files_.dat, c.dat);
    if (c.bin >= 0) WriteFileBytes(files_.bin, std::string(static_cast<size_t>(c.bin), 'x'));
    const TextPlacement placement = PlaceText(files_, 100);
    EXPECT_EQ(placement.position, c.position);
    EXPECT_EQ(placement.gap, c.gap);
    EXPECT_EQ(placement.bin_length, c.bin < 0 ? 0 : c.bin);
    if (*c.note == '\0') {
      EXPECT_EQ(placement.note, "");
    } else {
      EXPECT_NE(placement.note.find(c.note), std::string::npos) << placement.note;
      EXPECT_NE(placement.note.find(files_.dat), std::string::npos) << placement.note;
    }
  }
}

TEST_F(MessageBaseTest, ABaseCutByMoreThanTheLongestTextIsRefused) {
  for (const auto& [offset, length] : {std::pair{1, 31001}, {kMax, kMax}, {kMax - 10, 20}}) {
    SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(length));
    WriteFileBytes(files_.dat, HeaderClaiming(offset, length));
    WriteFileBytes(files_.bin, std::string(1000, 'x'));
    try {
      PlaceText(files_, 100);
      ADD_FAILURE() << "placed";
    } catch (const PostingFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find("check the base"), std::string::npos)
          << failure.what();
    }
  }
}

TEST_F(MessageBaseTest, TheGapIsFilledWithNulBytesSoTheTextLiesWhereItsHeaderSays) {
  ScopedCurrentDir in(dir_.path());  // the gap is logged to the error log here
  const std::string stored = std::string(960, 'a') + std::string(40, 'b');
  WriteFileBytes(files_.dat, HeaderClaiming(1, 960) + HeaderClaiming(961, 80));
  WriteFileBytes(files_.bin, stored);
  const std::string body = "New text.\r\n";
  const TextPlacement placement = PlaceText(files_, static_cast<int32_t>(body.size()));
  MessageHeaderRecord header;
  header.SetInt32(message_header::kTextOffset, placement.position);
  header.SetInt32(message_header::kTextLength, static_cast<int32_t>(body.size()));
  AppendMessage(files_, placement, header, body);

  const std::string bin = ReadFileBytes(files_.bin);
  EXPECT_EQ(bin, stored + std::string(40, '\0') + body);
  const std::string dat = ReadFileBytes(files_.dat);
  ASSERT_EQ(dat.size(), 3 * offsets::kHeaderSize);
  EXPECT_EQ(bin.substr(Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextOffset) - 1,
                       Int32At(dat, 2 * offsets::kHeaderSize + offsets::kHeaderTextLength)),
            body);
  EXPECT_EQ(ReadFileBytes(files_.spool), dat.substr(2 * offsets::kHeaderSize) + body);
}

TEST_F(MessageBaseTest, ABinThatChangedSinceItWasMeasuredIsNotWritten) {
  WriteFileBytes(files_.bin, std::string(100, 'x'));
  const TextPlacement placement = PlaceText(files_, 5);
  WriteFileBytes(files_.bin, std::string(120, 'x'));
  EXPECT_THROW(AppendMessage(files_, placement, MessageHeaderRecord{}, "hello"), PostingFailure);
  EXPECT_EQ(ReadFileBytes(files_.bin), std::string(120, 'x'));
  EXPECT_EQ(ReadFileBytes(files_.dat), "");
  EXPECT_EQ(ReadFileBytes(files_.spool), "");
}

}  // namespace
}  // namespace tovak
