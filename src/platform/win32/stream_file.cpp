// Streams on Windows: the board's program measures every file it reads, and so does this one.
#include "platform/stream_file.h"

namespace tovak::platform {

StreamKind StreamKindOf(const std::string& /*path*/) { return StreamKind::kNone; }

bool ReadStream(const std::string& /*path*/, const std::function<void(std::string_view)>& /*piece*/,
                std::string* reason) {
  *reason = "not supported";
  return false;
}

}  // namespace tovak::platform
