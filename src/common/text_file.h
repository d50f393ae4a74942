// Whole text files in and out, one byte per character, nothing translated: read a file, read it
// as CR LF lines, look a key up in key=value lines, append text at the end of a file.
#ifndef TOVAK_COMMON_TEXT_FILE_H_
#define TOVAK_COMMON_TEXT_FILE_H_

#include <string>
#include <vector>

#include "platform/status.h"

namespace tovak {

// Reads every byte of an existing file into `*content`. A missing file is false; an empty file is
// true with an empty text; a read error or a file of 2 GiB or more is false.
bool ReadWholeFile(const std::string& path, std::string* content);
// The file's text with its trailing spaces and CR LF pairs dropped (as StripTrailingLineEnds
// drops them), cut to its first `limit` bytes. Reads only those bytes and the trailing run, so a
// file far longer than any message costs no more memory than the message. Fails as ReadWholeFile;
// with `status`, a failure of the system is kept there (a refusal of a pattern or of a file of
// 2 GiB or more leaves it success).
bool ReadStrippedText(const std::string& path, size_t limit, std::string* text,
                      platform::Status* status = nullptr);
// ReadStrippedText for a file without a length (a pipe, a FIFO): the stream is read to its end,
// stripped as a whole and cut to its first `limit` bytes, keeping no more than `limit` bytes in
// memory. The failed read otherwise.
platform::Status ReadStrippedStream(const std::string& path, size_t limit, std::string* text);
// The whole content of the file; empty for a missing or empty file and on any failure.
std::string ReadTextFile(const std::string& path);
// Replaces `*lines` by the file split at every CR LF (element 0 empty, items from 1). False, with
// `*lines` holding only the empty element 0, when the file does not exist.
bool ReadTextLines(const std::string& path, std::vector<std::string>* lines);
// The value, exactly as stored, of the first line whose text before its first "=" equals `key`
// without regard to case and surrounding spaces. Empty when the key or path is empty, the file is
// missing or no line matches.
std::string GetKeyValue(const std::string& key, const std::string& path);
// Appends, never replaces: adds `text` (plus CR LF unless `no_line_end`) after what the file
// already holds, creating the file when missing. False for an empty path or on any failure.
bool WriteTextFile(const std::string& path, const std::string& text, bool no_line_end);

}  // namespace tovak

#endif  // TOVAK_COMMON_TEXT_FILE_H_
