// Message bases and spool files laid byte by byte for the tests of tovak-dump: headers as the
// posting program writes them, texts one after the other, and the damage a test then applies.
#ifndef TOVAK_TESTS_MESSAGE_FILES_H_
#define TOVAK_TESTS_MESSAGE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbsdata/message_header.h"

namespace tovak {

// The 582 header bytes of a message whose text lies at the 1-based `text_offset`.
inline std::string MessageHeaderBytes(int32_t text_offset, int32_t text_length, int32_t sequence,
                                      const std::string& subject = "Test") {
  MessageHeader h;
  h.user_number = 1;
  h.poster_name = "Sysop";
  h.system_id = "1234";
  h.timestamp = 1372442709;
  h.sequence_number = sequence;
  h.subject = subject;
  h.date_text = "Fri Jun 28, 2013 14:05:09 -0400";
  h.database_name = "GENERAL ";
  h.text_offset = text_offset;
  h.text_length = text_length;
  return Bytes(EncodeMessageHeader(h));
}

struct BaseBytes {
  std::string dat;
  std::string bin;
};

// A whole base: the texts one after the other in the .BIN, sequence numbers from 42 on.
inline BaseBytes BaseOf(const std::vector<std::string>& texts) {
  BaseBytes base;
  int32_t sequence = 42;
  for (const std::string& text : texts) {
    base.dat += MessageHeaderBytes(static_cast<int32_t>(base.bin.size()) + 1,
                                   static_cast<int32_t>(text.size()), sequence++);
    base.bin += text;
  }
  return base;
}

// A whole spool file of the same messages: each header followed by its text.
inline std::string SpoolOf(const std::vector<std::string>& texts) {
  const BaseBytes base = BaseOf(texts);
  std::string spool;
  int64_t at = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    spool += base.dat.substr(i * MessageHeaderRecord::kSize, MessageHeaderRecord::kSize);
    spool += base.bin.substr(static_cast<size_t>(at), texts[i].size());
    at += static_cast<int64_t>(texts[i].size());
  }
  return spool;
}

// A spool entry of a message no base holds: the board's, or one whose base was purged.
inline std::string ForeignEntry(int32_t sequence, const std::string& text) {
  return MessageHeaderBytes(1, static_cast<int32_t>(text.size()), sequence, "Old") + text;
}

// A foreign entry's header claiming `claimed` text bytes, with only `kept` of them written.
inline std::string TornForeignEntry(int32_t sequence, int32_t claimed, size_t kept) {
  return MessageHeaderBytes(1, claimed, sequence, "Torn") + std::string(kept, 't');
}

}  // namespace tovak

#endif  // TOVAK_TESTS_MESSAGE_FILES_H_
