// Questions about the file system: does a file or directory exist, does a name hold wildcards,
// how long is a file; and copying a file over another. Every path is trimmed of spaces first;
// no call logs, prints or throws: each answers its negative value on failure.
#ifndef TOVAK_COMMON_PATH_CHECKS_H_
#define TOVAK_COMMON_PATH_CHECKS_H_

#include <cstdint>
#include <string>

namespace tovak {

// FileLength's answer for a file of 2 GiB or more, whose length a signed 32-bit number cannot
// hold. No real length is negative, so callers tell it from a missing or empty file (0).
inline constexpr int32_t kFileTooLarge = -1;

// True for an existing file that is not a directory; with "?" or "*" in the path, true when at
// least one file (hidden and system files too, directories not) matches.
bool FileExists(const std::string& path);
// True for an existing directory; false for an empty path or one with wildcards.
bool DirExists(const std::string& path);
// True when the text (not trimmed) holds "?" or "*".
bool HasWildcards(const std::string& text);
// The length in bytes of an existing file; 0 when FileExists is false or the query fails;
// kFileTooLarge when the length is 2147483648 or more.
int32_t FileLength(const std::string& path);
// Replaces `destination` (created when missing) by a copy of `source`; nothing is appended or
// merged. True exactly when the copy succeeded.
bool CopyFileOver(const std::string& source, const std::string& destination);

}  // namespace tovak

#endif  // TOVAK_COMMON_PATH_CHECKS_H_
