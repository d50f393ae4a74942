// What the spool targets build their files from: an entry of the database GENERAL with a given
// text, and a reader over a file held in memory.
#ifndef TOVAK_FUZZ_FUZZ_SPOOL_H_
#define TOVAK_FUZZ_FUZZ_SPOOL_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bbsdata/message_header.h"
#include "platform/status.h"

namespace fuzz_spool {

inline std::string EntryOf(std::string_view text, int32_t sequence) {
  namespace mh = tovak::message_header;
  tovak::MessageHeaderRecord header;
  header.SetInt16(mh::kMarker, 1);  // as in every header the board or a post writes
  header.SetInt32(mh::kSequenceNumber, sequence);
  header.SetText(mh::kDatabaseName, "GENERAL");
  header.SetText(mh::kSubject, "Fuzz");
  header.SetInt32(mh::kTextOffset, 1 + sequence);
  header.SetInt32(mh::kTextLength, static_cast<int32_t>(text.size()));
  return tovak::Bytes(header) + std::string(text);
}

// A read of `file` at an offset, short at its end, as the spool's walk asks for one: bytes in
// memory never fail.
inline auto ReaderOf(const std::string& file) {
  return [&file](int64_t offset, char* out, size_t n, size_t* got) {
    const size_t from = static_cast<size_t>(std::min<int64_t>(offset, std::ssize(file)));
    *got = std::min(n, file.size() - from);
    std::memcpy(out, file.data() + from, *got);
    return tovak::platform::Status();
  };
}

// The same read, by the name the repair's targets use.
inline auto StatusReaderOf(const std::string& file) { return ReaderOf(file); }

}  // namespace fuzz_spool

#endif  // TOVAK_FUZZ_FUZZ_SPOOL_H_
