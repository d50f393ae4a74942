// Encoding of the message header record.
#include "bbsdata/message_header.h"

namespace tovak {

MessageHeaderRecord EncodeMessageHeader(const MessageHeader& header) {
  namespace mh = message_header;
  MessageHeaderRecord record;
  // Every text field of the table is assigned, the unnamed ones the empty text, which the board
  // stores as spaces; the raw fields at the end are never assigned and stay NUL.
  for (const Field& f : mh::kMessageHeaderLayout) {
    if (f.kind == FieldKind::kText) record.SetText(f, "");
  }
  record.SetInt32(mh::kUserNumber, header.user_number);
  record.SetText(mh::kPosterName, header.poster_name);
  record.SetText(mh::kSystemId, header.system_id);
  record.SetInt16(mh::kMarker, 1);
  record.SetInt32(mh::kTimestamp, header.timestamp);
  record.SetInt32(mh::kSequenceNumber, header.sequence_number);
  record.SetText(mh::kSubject, header.subject);
  record.SetText(mh::kDateText, header.date_text);
  record.SetText(mh::kDatabaseName, header.database_name);
  record.SetInt32(mh::kTextOffset, header.text_offset);
  record.SetInt32(mh::kTextLength, header.text_length);
  return record;
}

}  // namespace tovak
