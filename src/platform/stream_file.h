// Files without a length: a pipe, a FIFO, a terminal, standard input named as /dev/stdin. They
// cannot be measured and read at positions as the board's files are, so they are read once, to
// their end.
#ifndef TOVAK_PLATFORM_STREAM_FILE_H_
#define TOVAK_PLATFORM_STREAM_FILE_H_

#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace tovak::platform {

enum class StreamKind {
  kNone,      // a directory, nothing at all, or not asked (Windows)
  kFile,      // a file with a length: told where the same query answers, so it is not asked again
  kStream,    // a pipe, a FIFO or another device read to its end
  kTerminal,  // a terminal: someone would have to type the text
  kClosed,    // standard input, named ("-", /dev/stdin), but the run was started with it closed
};

// What `path` names. Always kNone on Windows, where the board's program measures every file and
// nothing is asked here.
StreamKind StreamKindOf(const std::string& path);

// Reads the stream `path` to its end, handing each piece read to `piece`; the failed open or
// read otherwise.
Status ReadStream(const std::string& path, const std::function<void(std::string_view)>& piece);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_STREAM_FILE_H_
