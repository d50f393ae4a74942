// Encoding of the message header record.
#include "posting/message_header.h"

namespace tovak {

MessageHeaderRecord EncodeMessageHeader(const MessageHeader& header) {
  namespace mh = message_header;
  MessageHeaderRecord record;
  // Text fields assigned the empty text hold spaces; only the two trailing fields stay NUL.
  for (const Field& f : mh::kLayout) {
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
