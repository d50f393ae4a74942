// How a board path becomes a POSIX one. The board's records join directories with "\", and its
// platform finds a file whatever the letter case of the name it is given; here both separators
// work, a drive letter or UNC name leads through the wine prefix, and a name that no entry has in
// the case typed finds the entry that has it in another.
#ifndef TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
#define TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_

#include <cerrno>
#include <string>

namespace tovak::platform {

// `path` with "\" as "/"; a path with a drive letter or a UNC name is found as wine finds it
// (wine_drive.h) when the prefix has its drive.
std::string NativePath(const std::string& path);

// `native` with each name that does not exist as typed replaced by the directory's entry that
// equals it without regard to letter case (the smallest such name, so runs are repeatable). From
// the first name that has no such entry on, the rest is kept as typed: that is where a new file
// goes.
std::string MatchingCase(const std::string& native);

// Whether the last call failed because a name along the path does not exist (as typed).
bool NameNotFound();

// Runs `call`, one system call on a POSIX path that answers true on success, on the names as
// typed, and again on the names as the entries have them when one of the typed names does not
// exist. On failure errno is the failing call's.
template <typename Call>
bool OnPath(const std::string& path, Call call) {
  const std::string native = NativePath(path);
  if (call(native.c_str())) return true;
  if (!NameNotFound()) return false;
  const int not_found = errno;
  const std::string matched = MatchingCase(native);
  if (matched != native) return call(matched.c_str());
  errno = not_found;  // as the call left it, whatever the search of the folders set
  return false;
}

// open(2) on a board path, names matched as OnPath does; a file created by O_CREAT takes its last
// name as typed, in the directories found, and sets `*created` when it is given.
int OpenPath(const std::string& path, int flags, bool* created = nullptr);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
