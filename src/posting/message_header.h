// The 582-byte header record of a stored message, as the board keeps it in <db>.DAT and in the
// spool files. The fields without a name mean something only to the board; we write them with
// the same constants every time.
#ifndef TOVAK_POSTING_MESSAGE_HEADER_H_
#define TOVAK_POSTING_MESSAGE_HEADER_H_

#include <array>
#include <cstdint>
#include <string>

#include "bbsdata/record.h"

namespace tovak {

using MessageHeaderRecord = Record<582>;

namespace message_header {
inline constexpr Field kUserNumber{0, 4, FieldKind::kInt32, "UserNumber"};
inline constexpr Field kPosterName{8, 40, FieldKind::kText, "PosterName"};
inline constexpr Field kSystemId{88, 80, FieldKind::kText, "SystemId"};
inline constexpr Field kTimestamp{252, 4, FieldKind::kInt32, "Timestamp"};
inline constexpr Field kSequenceNumber{256, 4, FieldKind::kInt32, "SequenceNumber"};
inline constexpr Field kSubject{268, 64, FieldKind::kText, "Subject"};
inline constexpr Field kDateText{334, 40, FieldKind::kText, "DateText"};
inline constexpr Field kDatabaseName{470, 8, FieldKind::kText, "DatabaseName"};
inline constexpr Field kTextOffset{478, 4, FieldKind::kInt32, "TextOffset"};
inline constexpr Field kTextLength{482, 4, FieldKind::kInt32, "TextLength"};

// Always 1 in what this program writes.
inline constexpr Field kMarker{248, 2, FieldKind::kInt16, ""};

// Every field in disk order. Note the widths at the end: int16, int16, then one int32 at 490.
inline constexpr auto kLayout = std::to_array<Field>({
    kUserNumber,
    {4, 4, FieldKind::kInt32, ""},
    kPosterName,
    {48, 40, FieldKind::kText, ""},
    kSystemId,
    {168, 80, FieldKind::kText, ""},
    kMarker,
    {250, 2, FieldKind::kInt16, ""},
    kTimestamp,
    kSequenceNumber,
    {260, 4, FieldKind::kInt32, ""},
    {264, 4, FieldKind::kInt32, ""},
    kSubject,
    {332, 2, FieldKind::kInt16, ""},
    kDateText,
    {374, 4, FieldKind::kInt32, ""},
    {378, 4, FieldKind::kInt32, ""},
    {382, 12, FieldKind::kText, ""},
    {394, 64, FieldKind::kText, ""},
    {458, 4, FieldKind::kInt32, ""},
    {462, 4, FieldKind::kInt32, ""},
    {466, 4, FieldKind::kInt32, ""},
    kDatabaseName,
    kTextOffset,
    kTextLength,
    {486, 2, FieldKind::kInt16, ""},
    {488, 2, FieldKind::kInt16, ""},
    {490, 4, FieldKind::kInt32, ""},
    {494, 24, FieldKind::kRaw, ""},  // never assigned: NUL bytes
    {518, 64, FieldKind::kRaw, ""},  // never assigned: NUL bytes
});
static_assert(IsPackedLayout(kLayout, MessageHeaderRecord::kSize));
}  // namespace message_header

// What the posting run puts into a header; everything else is constant.
struct MessageHeader {
  int32_t user_number = 0;
  std::string poster_name;
  std::string system_id;
  int32_t timestamp = 0;
  int32_t sequence_number = 0;
  std::string subject;
  std::string date_text;
  std::string database_name;  // the 8 characters as stored, padding included
  int32_t text_offset = 0;
  int32_t text_length = 0;
};

// The header's disk image: the named fields, the empty text fields as spaces, the constant 1 at
// offset 248, and zeros everywhere else.
MessageHeaderRecord EncodeMessageHeader(const MessageHeader& header);

}  // namespace tovak

#endif  // TOVAK_POSTING_MESSAGE_HEADER_H_
