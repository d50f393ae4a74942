// Arbitrary bytes as every record type the program reads or writes, decoded field by field
// through its layout table; and the message header encoder with arbitrary field values.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bbsdata/databases.h"
#include "bbsdata/main_config.h"
#include "bbsdata/message_header.h"
#include "bbsdata/sequence.h"
#include "bbsdata/statistics.h"
#include "bbsdata/sys_paths.h"
#include "bbsdata/user_index.h"
#include "bbsdata/users.h"
#include "bbsdata/version_table.h"
#include "fuzz/fuzz_check.h"

namespace {

using tovak::Field;
using tovak::FieldKind;
using tovak::Record;

// Fills a record from the front of the input, as a short file reads: missing bytes are zero.
template <size_t N>
Record<N> FromBytes(const uint8_t* data, size_t size) {
  // The bytes the input does not cover stay as the record's own construction leaves them, and only
  // the first N input bytes are used. A 10-byte input into a 582-byte record copies 10 bytes.
  Record<N> record;
  std::memcpy(record.bytes.data(), data, size < N ? size : N);
  return record;
}

// Every field decodes to its bytes, and writing each decoded value back changes no byte.
template <size_t N, size_t F>
void CheckLayout(const std::array<Field, F>& layout, const uint8_t* data, size_t size) {
  // The original is kept untouched, so the final comparison can catch a setter that writes outside
  // its own field.
  const Record<N> original = FromBytes<N>(data, size);
  Record<N> rewritten = original;
  for (const Field& f : layout) {
    // A layout entry that runs past the end of the record fails here, before any of its bytes are
    // read.
    FUZZ_CHECK(static_cast<size_t>(f.offset) + f.width <= N);
    switch (f.kind) {
      case FieldKind::kText: {
        // A text field decodes to exactly its width of raw bytes, NULs and trailing spaces
        // included, so writing it back cannot shift or pad anything.
        const std::string text = original.Text(f);
        FUZZ_CHECK(text.size() == f.width);
        FUZZ_CHECK(std::memcmp(text.data(), &original.bytes[f.offset], f.width) == 0);
        rewritten.SetText(f, text);
        break;
      }
      case FieldKind::kInt16: {
        FUZZ_CHECK(f.width == 2);
        const int16_t v = original.Int16(f);
        // The expected value is read low byte first. Bytes 0x34 0x12 give 0x1234. The cast to
        // uint16_t lets a negative value such as 0xFFFF compare by its bits.
        FUZZ_CHECK(static_cast<uint16_t>(v) ==
                   (original.bytes[f.offset] | (original.bytes[f.offset + 1] << 8)));
        rewritten.SetInt16(f, v);
        break;
      }
      case FieldKind::kInt32: {
        FUZZ_CHECK(f.width == 4);
        const int32_t v = original.Int32(f);
        uint32_t expected = 0;
        // The loop starts from the last byte, so bytes[offset+3] ends up highest. Bytes 01 00 00
        // 80 give 0x80000001, which is a negative int32_t.
        for (int i = 3; i >= 0; --i) expected = (expected << 8) | original.bytes[f.offset + i];
        FUZZ_CHECK(static_cast<uint32_t>(v) == expected);
        rewritten.SetInt32(f, v);
        break;
      }
      // Raw fields are neither decoded nor set, so their bytes reach the final comparison as they
      // were copied.
      case FieldKind::kRaw:
        break;
    }
  }
  // The whole record is compared, not just the fields, so any setter that writes past its field
  // fails here.
  FUZZ_CHECK(rewritten == original);
}

// Takes `width` bytes of the input as a text (fewer when it runs out).
std::string TakeText(const uint8_t** data, size_t* size, size_t width) {
  // The input shrinks by what is taken, so the next field reads the bytes that follow.
  const size_t n = *size < width ? *size : width;
  std::string text(reinterpret_cast<const char*>(*data), n);
  *data += n;
  *size -= n;
  return text;
}

int32_t TakeInt32(const uint8_t** data, size_t* size) {
  // A value missing some or all of its four bytes gets zeros in its high bytes. Two bytes 0x01
  // 0x02 give 0x0201.
  uint32_t v = 0;
  for (int i = 0; i < 4 && *size > 0; ++i, ++*data, --*size)
    v |= static_cast<uint32_t>(**data) << (8 * i);
  return static_cast<int32_t>(v);
}

std::string Fitted(const std::string& text, size_t width) {
  // This is what the encoder must produce for a text: cut to the width, then padded with spaces.
  // "AB" at width 4 gives "AB  ".
  std::string fitted = text.substr(0, width);
  fitted.resize(width, ' ');
  return fitted;
}

void CheckHeader(const uint8_t* data, size_t size) {
  namespace mh = tovak::message_header;
  // Text lengths run a little beyond the field widths, so that cutting is exercised.
  tovak::MessageHeader header;
  header.user_number = TakeInt32(&data, &size);
  header.timestamp = TakeInt32(&data, &size);
  header.sequence_number = TakeInt32(&data, &size);
  header.text_offset = TakeInt32(&data, &size);
  header.text_length = TakeInt32(&data, &size);
  const auto take = [&](size_t width) {
    // One input byte picks the length, modulo width + 8, so for the 8-byte database name lengths
    // run from 0 to 15. When no input is left, the length is 0 and nothing is consumed.
    const size_t length = size > 0 ? (*data % (width + 8)) : 0;
    if (size > 0) {
      ++data;
      --size;
    }
    return TakeText(&data, &size, length);
  };
  header.poster_name = take(40);
  header.system_id = take(80);
  header.subject = take(64);
  header.date_text = take(40);
  header.database_name = take(8);

  const tovak::MessageHeaderRecord record = tovak::EncodeMessageHeader(header);
  FUZZ_CHECK(record.Int32(mh::kUserNumber) == header.user_number);
  FUZZ_CHECK(record.Int32(mh::kTimestamp) == header.timestamp);
  FUZZ_CHECK(record.Int32(mh::kSequenceNumber) == header.sequence_number);
  FUZZ_CHECK(record.Int32(mh::kTextOffset) == header.text_offset);
  FUZZ_CHECK(record.Int32(mh::kTextLength) == header.text_length);
  FUZZ_CHECK(record.Text(mh::kPosterName) == Fitted(header.poster_name, 40));
  FUZZ_CHECK(record.Text(mh::kSystemId) == Fitted(header.system_id, 80));
  FUZZ_CHECK(record.Text(mh::kSubject) == Fitted(header.subject, 64));
  FUZZ_CHECK(record.Text(mh::kDateText) == Fitted(header.date_text, 40));
  FUZZ_CHECK(record.Text(mh::kDatabaseName) == Fitted(header.database_name, 8));
  // The marker is not a field of MessageHeader, yet the encoder must always write it as 1.
  FUZZ_CHECK(record.Int16(mh::kMarker) == 1);
  // The fields without a name: spaces in the text fields, zeros elsewhere but the marker.
  for (const Field& f : mh::kMessageHeaderLayout) {
    // Only fields without a name are checked here, and the marker is skipped because it is set to
    // 1 above.
    if (f.name[0] != '\0' || f.offset == mh::kMarker.offset) continue;
    for (size_t i = f.offset; i < static_cast<size_t>(f.offset) + f.width; ++i) {
      FUZZ_CHECK(record.bytes[i] == (f.kind == FieldKind::kText ? ' ' : 0));
    }
  }
  // Decoding the named fields and encoding them again gives the same record.
  tovak::MessageHeader decoded;
  decoded.user_number = record.Int32(mh::kUserNumber);
  decoded.poster_name = record.Text(mh::kPosterName);
  decoded.system_id = record.Text(mh::kSystemId);
  decoded.timestamp = record.Int32(mh::kTimestamp);
  decoded.sequence_number = record.Int32(mh::kSequenceNumber);
  decoded.subject = record.Text(mh::kSubject);
  decoded.date_text = record.Text(mh::kDateText);
  decoded.database_name = record.Text(mh::kDatabaseName);
  decoded.text_offset = record.Int32(mh::kTextOffset);
  decoded.text_length = record.Int32(mh::kTextLength);
  // The decoded texts already carry their space padding, so encoding them again must not pad or
  // cut a second time.
  FUZZ_CHECK(tovak::EncodeMessageHeader(decoded) == record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same input is read as each record type in turn. A shorter record uses only the front of
  // the input, and a longer one gets the rest from its own construction.
  CheckLayout<tovak::SysPathsRecord::kSize>(tovak::sys_paths::kSysPathsLayout, data, size);
  CheckLayout<tovak::MainConfigRecord::kSize>(tovak::main_config::kMainConfigLayout, data, size);
  CheckLayout<tovak::VersionTableRecord::kSize>(tovak::version_table::kVersionTableLayout, data,
                                                size);
  CheckLayout<tovak::UserRecord::kSize>(tovak::users::kUserLayout, data, size);
  CheckLayout<tovak::HandleIndexRecord::kSize>(tovak::user_index::kHandleIndexLayout, data, size);
  CheckLayout<tovak::DatabaseRecord::kSize>(tovak::databases::kDatabaseLayout, data, size);
  CheckLayout<tovak::StatisticsRecord::kSize>(tovak::statistics::kStatisticsLayout, data, size);
  CheckLayout<tovak::SequenceRecord::kSize>(tovak::sequence::kSequenceLayout, data, size);
  CheckLayout<tovak::MessageHeaderRecord::kSize>(tovak::message_header::kMessageHeaderLayout, data,
                                                 size);
  // data and size are passed by value, so the consumption inside CheckHeader leaves the layout
  // checks above unaffected.
  CheckHeader(data, size);
  return 0;
}
