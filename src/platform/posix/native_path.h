// How a board path becomes a POSIX one: the board's records join directories with "\", and both
// separators work here.
#ifndef TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
#define TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_

#include <string>

namespace tovak::platform {

inline std::string NativePath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
