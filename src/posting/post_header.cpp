// Building a post's header from values.
#include "posting/post_header.h"

#include "common/strings.h"

namespace tovak {

std::string PosterName(const HeaderValues& values) {
  // A non-empty alternate handle is returned as given, untrimmed, so its leading and trailing
  // spaces reach the header; the database mode is never read then.
  if (!values.alt_handle.empty()) return values.alt_handle;
  switch (values.database.Int16(databases::kPosterNameMode)) {
    case 1:
      return Trim(values.poster.Text(users::kRealName));
    case 2:
      return "Anonymous";
    default:
      return Trim(values.poster.Text(users::kHandle));
  }
}

MessageHeaderRecord BuildHeader(const HeaderValues& values) {
  MessageHeader header;
  header.user_number = values.user_number;
  header.poster_name = PosterName(values);
  // Only an empty id is replaced with "0"; an id of spaces is not empty and is kept as it stands.
  header.system_id = values.system_id.empty() ? "0" : values.system_id;
  header.timestamp = values.timestamp;
  header.sequence_number = values.sequence_number;
  header.subject = values.subject;
  header.date_text = values.date_text;
  header.database_name = values.database.Text(databases::kDatabaseName);
  header.text_offset = values.text_offset;
  header.text_length = values.text_length;
  // EncodeMessageHeader blanks every text field before setting these values, so short names end up
  // space-padded.
  return EncodeMessageHeader(header);
}

}  // namespace tovak
