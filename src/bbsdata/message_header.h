// The header record of a stored message, as the board keeps it in <db>.DAT (one per message, in
// posting order) and before every entry of the spool files SPOOL.NET and VALIDATE.0. The fields
// without a name mean something only to the board; this program writes them with the same
// constants every time.
#ifndef TOVAK_BBSDATA_MESSAGE_HEADER_H_
#define TOVAK_BBSDATA_MESSAGE_HEADER_H_

#include <array>
#include <cstdint>
#include <string>

#include "bbsdata/record.h"

namespace tovak {

struct MessageHeaderRecordTag;  // tags the fields below as this record's
using MessageHeaderRecord = Record<582, MessageHeaderRecordTag>;

namespace message_header {

// <db>.DAT, SPOOL.NET and VALIDATE.0. Note the widths at the end: int16, int16, then one int32.
inline constexpr auto kMessageHeaderLayout = std::to_array<Field>({
    {0, 4, FieldKind::kInt32, "UserNumber"},
    {4, 4, FieldKind::kInt32, ""},
    {8, 40, FieldKind::kText, "PosterName"},
    {48, 40, FieldKind::kText, ""},
    {88, 80, FieldKind::kText, "SystemId"},
    {168, 80, FieldKind::kText, ""},
    {248, 2, FieldKind::kInt16, ""},
    {250, 2, FieldKind::kInt16, ""},
    {252, 4, FieldKind::kInt32, "Timestamp"},
    {256, 4, FieldKind::kInt32, "SequenceNumber"},
    {260, 4, FieldKind::kInt32, ""},
    {264, 4, FieldKind::kInt32, ""},
    {268, 64, FieldKind::kText, "Subject"},
    {332, 2, FieldKind::kInt16, ""},
    {334, 40, FieldKind::kText, "DateText"},
    {374, 4, FieldKind::kInt32, ""},
    {378, 4, FieldKind::kInt32, ""},
    {382, 12, FieldKind::kText, ""},
    {394, 64, FieldKind::kText, ""},
    {458, 4, FieldKind::kInt32, ""},
    {462, 4, FieldKind::kInt32, ""},
    {466, 4, FieldKind::kInt32, ""},
    {470, 8, FieldKind::kText, "DatabaseName"},
    {478, 4, FieldKind::kInt32, "TextOffset"},
    {482, 4, FieldKind::kInt32, "TextLength"},
    {486, 2, FieldKind::kInt16, ""},
    {488, 2, FieldKind::kInt16, ""},
    {490, 4, FieldKind::kInt32, ""},
    {494, 24, FieldKind::kRaw, ""},  // never assigned: NUL bytes
    {518, 64, FieldKind::kRaw, ""},  // never assigned: NUL bytes
});
static_assert(IsPackedLayout(kMessageHeaderLayout, MessageHeaderRecord::kSize));
inline constexpr Int32Field<MessageHeaderRecord> kUserNumber =
    FieldNamed(kMessageHeaderLayout, "UserNumber");
inline constexpr TextField<MessageHeaderRecord> kPosterName =
    FieldNamed(kMessageHeaderLayout, "PosterName");
inline constexpr TextField<MessageHeaderRecord> kSystemId =
    FieldNamed(kMessageHeaderLayout, "SystemId");
// Always 1 in what this program writes.
inline constexpr Int16Field<MessageHeaderRecord> kMarker = FieldAt(kMessageHeaderLayout, 248);
// Seconds since 1970-01-01 00:00 UTC.
inline constexpr Int32Field<MessageHeaderRecord> kTimestamp =
    FieldNamed(kMessageHeaderLayout, "Timestamp");
inline constexpr Int32Field<MessageHeaderRecord> kSequenceNumber =
    FieldNamed(kMessageHeaderLayout, "SequenceNumber");
inline constexpr TextField<MessageHeaderRecord> kSubject =
    FieldNamed(kMessageHeaderLayout, "Subject");
inline constexpr TextField<MessageHeaderRecord> kDateText =
    FieldNamed(kMessageHeaderLayout, "DateText");
inline constexpr TextField<MessageHeaderRecord> kDatabaseName =
    FieldNamed(kMessageHeaderLayout, "DatabaseName");
// Where the message's text starts in <db>.BIN, counted from 1, and how many bytes it has.
inline constexpr Int32Field<MessageHeaderRecord> kTextOffset =
    FieldNamed(kMessageHeaderLayout, "TextOffset");
inline constexpr Int32Field<MessageHeaderRecord> kTextLength =
    FieldNamed(kMessageHeaderLayout, "TextLength");

}  // namespace message_header

// The longest text a message holds, in bytes: a post's body is cut to it.
inline constexpr size_t kMaxTextLength = 30000;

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

// The header's disk image: the named fields, the empty text fields as spaces, the constant 1 in
// the marker, and zeros everywhere else.
MessageHeaderRecord EncodeMessageHeader(const MessageHeader& header);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_MESSAGE_HEADER_H_
