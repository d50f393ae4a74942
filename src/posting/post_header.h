// The header of a post, built from the values the posting run's steps gathered: no file is read
// or written here, so every choice it makes can be tested without a board.
#ifndef TOVAK_POSTING_POST_HEADER_H_
#define TOVAK_POSTING_POST_HEADER_H_

#include <cstdint>
#include <string>

#include "bbsdata/databases.h"
#include "bbsdata/message_header.h"
#include "bbsdata/users.h"

namespace tovak {

struct HeaderValues {
  int32_t user_number = 0;
  UserRecord poster;
  std::string alt_handle;  // /ALTHANDLE as given, or empty
  DatabaseRecord database;
  std::string subject;
  std::string system_id;  // network 1's system id as stored, or empty when it has none
  int32_t timestamp = 0;
  std::string date_text;  // the header's date with the zone offset
  int32_t sequence_number = 0;
  int32_t text_offset = 0;  // 1-based, in <db>.BIN
  int32_t text_length = 0;
};

// The name a post shows: the alternate handle when given; else, by the database's
// PosterNameMode, the poster's RealName (1), "Anonymous" (2) or Handle (any other value).
std::string PosterName(const HeaderValues& values);

// The header's disk image. A missing system id is stored as "0"; the database name is the
// stored one, padding included.
MessageHeaderRecord BuildHeader(const HeaderValues& values);

}  // namespace tovak

#endif  // TOVAK_POSTING_POST_HEADER_H_
