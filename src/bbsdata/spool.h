// The spool files SPOOL.NET and VALIDATE.0: entries of one message header (582 bytes) followed by
// exactly its TextLength bytes of text, nothing between them. Walking the entries finds where the
// last whole one ends and what lies after it, so a post can go on from a whole entry.
#ifndef TOVAK_BBSDATA_SPOOL_H_
#define TOVAK_BBSDATA_SPOOL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bbsdata/message_header.h"

namespace tovak::spool {

// A header that can start an entry: its text has a place (TextOffset 1 or more) and a length of 0
// or more. Entries the board wrote may hold texts longer than a post allows.
bool PlausibleHeader(const MessageHeaderRecord& header);

enum class Tail {
  kNone,        // the file ends with a whole entry (or is empty)
  kTorn,        // one cut entry, or only NUL bytes: what an interrupted append leaves
  kLostStep,    // an implausible header with data after it: the walk cannot tell entries apart
  kUnreadable,  // a read failed
};

struct Walk {
  int64_t entries = 0;    // whole entries
  int64_t whole_end = 0;  // where the last whole entry ends: 0-based, the start of the tail
  int64_t size = 0;       // the file's length as walked
  Tail tail = Tail::kNone;
  // For a torn tail whose header is whole: who can post it again.
  bool header_whole = false;
  int32_t sequence_number = 0;
  std::string subject;
};

// Reads up to `n` bytes at `offset`; `*got` is short only at the end. False on a read error.
using ReadAt = std::function<bool(int64_t offset, char* out, size_t n, size_t* got)>;

// Walks a spool of `size` bytes through `read`, a block of 64 KiB at a time, skipping texts.
Walk WalkSpool(int64_t size, const ReadAt& read);

// What lies after the last whole entry, for an operator: the file, how many bytes from which
// 1-based byte, and for a torn entry with a whole header its sequence number and subject.
std::string DescribeTail(const std::string& path, const Walk& walk);

}  // namespace tovak::spool

#endif  // TOVAK_BBSDATA_SPOOL_H_
