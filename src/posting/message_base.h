// Adding one message to the board: the header to <db>.DAT, the text to <db>.BIN, and header and
// text together to the spool file. Nothing already stored is read or changed, except that a
// trailing partial header record in <db>.DAT is overwritten by the new one.
#ifndef TOVAK_POSTING_MESSAGE_BASE_H_
#define TOVAK_POSTING_MESSAGE_BASE_H_

#include <cstdint>
#include <string>

#include "bbsdata/sys_paths.h"
#include "posting/message_header.h"

namespace tovak {

struct MessagePaths {
  std::string dat;    // <MessageBaseDir>\<db>.DAT
  std::string bin;    // <MessageBaseDir>\<db>.BIN
  std::string spool;  // <DataDir>\SPOOL.NET, or <DataDir>\VALIDATE.0 when the database validates
};

// `db` is the /DB value as typed (trimmed), not the stored database name.
MessagePaths MessageBasePaths(const SysPathsRecord& paths, const std::string& db,
                              int16_t validate_flag);

// The 1-based position the next text will take in <db>.BIN. Refuses, with a PostingFailure, a post
// of `text_length` bytes that would take a position or length in any of the three files past
// 2147483647, so nothing wraps and nothing has been written when it does.
int32_t TextPosition(const MessagePaths& files, int32_t text_length);

// Appends the message to the three files in order. A failure throws PostingFailure: when the text
// cannot be added to <db>.BIN, the header just added to <db>.DAT is taken back first, so no header
// points at text that is not there; a spool entry that could not be written whole is taken back,
// so the spool never holds a torn entry. The message base keeps the message in that case.
void AppendMessage(const MessagePaths& files, const MessageHeaderRecord& header,
                   const std::string& body);

}  // namespace tovak

#endif  // TOVAK_POSTING_MESSAGE_BASE_H_
