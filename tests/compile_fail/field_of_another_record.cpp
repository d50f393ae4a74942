// Must not compile: a field of the database table used on a message header. Both are 8-byte text
// fields at different offsets, so only the record type in the field's type can refuse it. CTest
// builds this file and expects the compiler to name the deleted accessor argument.
#include "bbsdata/databases.h"
#include "bbsdata/message_header.h"

std::string ReadsTheWrongBytes(const tovak::MessageHeaderRecord& header) {
  return header.Text(tovak::databases::kDatabaseName);
}
