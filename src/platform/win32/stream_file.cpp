// Streams on Windows: the board's program measures every file it reads, and so does this one.
#include "platform/stream_file.h"

#include <windows.h>

namespace tovak::platform {

StreamKind StreamKindOf(const std::string& /*path*/) { return StreamKind::kNone; }

Status ReadStream(const std::string& /*path*/,
                  const std::function<void(std::string_view)>& /*piece*/) {
  return Status(Cause::kOther, ERROR_NOT_SUPPORTED);
}

}  // namespace tovak::platform
