// The header is built from values alone: no board, no clock, no files.
#include "posting/post_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/board_offsets.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

// Fills the whole field with spaces and then copies the text over its start, giving a space-padded
// stored field; the text is expected to fit within `width`.
template <typename R>
void PutText(R* record, size_t offset, size_t width, const std::string& text) {
  std::memset(&record->bytes[offset], ' ', width);
  std::memcpy(&record->bytes[offset], text.data(), text.size());
}

HeaderValues Values(int16_t poster_name_mode, const std::string& alt_handle) {
  HeaderValues v;
  v.user_number = 7;
  // The two leading spaces check that the handle is trimmed: modes 0, 3 and -1 all expect "Night
  // Owl".
  PutText(&v.poster, offsets::kUserHandle, 40, "  Night Owl");
  PutText(&v.poster, offsets::kUserRealName, 40, "Ada Quill");
  PutText(&v.database, offsets::kDatabaseName, 8, "GENERAL");
  // The mode is written low byte first; -1 becomes two 0xFF bytes and must still fall into the
  // handle branch.
  v.database.bytes[offsets::kDatabasePosterNameMode] = static_cast<uint8_t>(poster_name_mode);
  v.database.bytes[offsets::kDatabasePosterNameMode + 1] =
      static_cast<uint8_t>(static_cast<uint16_t>(poster_name_mode) >> 8);
  v.alt_handle = alt_handle;
  v.subject = "News";
  // Fixed time values stand in for StampTime, so the header is built without a clock.
  v.timestamp = 1372442709;
  v.date_text = "Fri Jun 28, 2013 14:05:09 -0400";
  v.sequence_number = 42;
  v.text_offset = 1001;
  v.text_length = 20;
  return v;
}

TEST(PostHeaderTest, PosterNameFollowsTheDatabaseUnlessAnAlternateIsGiven) {
  const struct {
    int16_t mode;
    std::string alt_handle;
    std::string expected;
  } cases[] =
      {
          {0, "", "Night Owl"},      {1, "", "Ada Quill"},  {2, "", "Anonymous"},
          {3, "", "Night Owl"},      {-1, "", "Night Owl"}, {1, "Guest", "Guest"},
          {2, " Guest ", " Guest "},  // the alternate handle is taken as given
      };
  // Each case compares the whole 40-byte name field, with the expected name padded with spaces to
  // 40.
  for (const auto& c : cases) {
    const std::string header = Bytes(BuildHeader(Values(c.mode, c.alt_handle)));
    EXPECT_EQ(header.substr(offsets::kHeaderPosterName, 40),
              c.expected + std::string(40 - c.expected.size(), ' '))
        << "mode " << c.mode << ", alternate \"" << c.alt_handle << "\"";
  }
}

TEST(PostHeaderTest, CarriesEveryGatheredValue) {
  HeaderValues v = Values(0, "");
  const std::string header = Bytes(BuildHeader(v));
  EXPECT_EQ(Int32At(header, offsets::kHeaderUserNumber), 7);
  // Values leaves system_id empty, so the field holds "0" followed by 79 spaces.
  EXPECT_EQ(header.substr(offsets::kHeaderSystemId, 80), "0" + std::string(79, ' '))
      << "no system id is stored as 0";
  EXPECT_EQ(Int32At(header, offsets::kHeaderTimestamp), 1372442709);
  EXPECT_EQ(Int32At(header, offsets::kHeaderSequenceNumber), 42);
  EXPECT_EQ(header.substr(offsets::kHeaderSubject, 4), "News");
  EXPECT_EQ(header.substr(offsets::kHeaderDateText, 31), v.date_text);
  // "GENERAL" was padded to 8 by PutText, and BuildHeader keeps that trailing space.
  EXPECT_EQ(header.substr(offsets::kHeaderDatabaseName, 8), "GENERAL ");
  EXPECT_EQ(Int32At(header, offsets::kHeaderTextOffset), 1001);
  EXPECT_EQ(Int32At(header, offsets::kHeaderTextLength), 20);

  // Once an id is set, the "0" substitution is skipped; the fifth byte checks that padding follows
  // it.
  v.system_id = "1234";
  EXPECT_EQ(Bytes(BuildHeader(v)).substr(offsets::kHeaderSystemId, 5), "1234 ");
}

}  // namespace
}  // namespace tovak
