// The message header's disk image, checked at the board's own offsets.
#include "bbsdata/message_header.h"

#include <gtest/gtest.h>

#include "tests/board_offsets.h"
#include "tests/fixture_board.h"

namespace tovak {
namespace {

TEST(MessageHeaderTest, LaysEveryFieldAtItsOffset) {
  MessageHeader h;
  h.user_number = 0x01020304;
  h.poster_name = std::string(45, 'P');  // cut to 40
  h.system_id = "1234";
  h.timestamp = 1372442709;
  h.sequence_number = -4;
  h.subject = std::string(70, 'S');  // cut to 64
  h.date_text = "Fri Jun 28, 2013 14:05:09 -0500";
  h.database_name = std::string("GEN\0\xE9  X", 8);
  h.text_offset = 1001;
  h.text_length = 30000;
  const auto r = EncodeMessageHeader(h);
  const auto& b = r.bytes;
  // Read at the offsets of the file format, not through the program's own layout table.
  const std::string image = Bytes(r);
  const auto text = [&](size_t offset, size_t width) { return image.substr(offset, width); };

  EXPECT_EQ(b[offsets::kHeaderUserNumber], 0x04);
  EXPECT_EQ(b[offsets::kHeaderUserNumber + 3], 0x01);
  EXPECT_EQ(text(offsets::kHeaderPosterName, 40), std::string(40, 'P'));
  EXPECT_EQ(text(offsets::kHeaderSystemId, 80), "1234" + std::string(76, ' '));
  EXPECT_EQ(Int32At(image, offsets::kHeaderTimestamp), 1372442709);
  EXPECT_EQ(b[offsets::kHeaderSequenceNumber], 0xFC);
  EXPECT_EQ(b[offsets::kHeaderSequenceNumber + 3], 0xFF);
  EXPECT_EQ(text(offsets::kHeaderSubject, 64), std::string(64, 'S'));
  EXPECT_EQ(text(offsets::kHeaderDateText, 40),
            "Fri Jun 28, 2013 14:05:09 -0500" + std::string(9, ' '));
  EXPECT_EQ(text(offsets::kHeaderDatabaseName, 8), h.database_name);
  EXPECT_EQ(Int32At(image, offsets::kHeaderTextOffset), 1001);
  EXPECT_EQ(Int32At(image, offsets::kHeaderTextLength), 30000);

  // The constants: 1 at 248, spaces in the empty text fields, zeros elsewhere, NULs at the end.
  EXPECT_EQ(b[offsets::kHeaderMarker], 1);
  EXPECT_EQ(b[offsets::kHeaderMarker + 1], 0);
  for (auto [from, to] : {std::pair{48, 88}, {168, 248}, {382, 458}}) {
    for (int i = from; i < to; ++i) ASSERT_EQ(b[i], ' ') << "offset " << i;
  }
  for (auto [from, to] :
       {std::pair{4, 8}, {250, 252}, {260, 268}, {332, 334}, {374, 382}, {458, 470}, {486, 582}}) {
    for (int i = from; i < to; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
  }
}

}  // namespace
}  // namespace tovak
