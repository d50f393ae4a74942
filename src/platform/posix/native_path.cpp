// Names matched without regard to letter case, as the board's platform matches them. The names as
// typed are tried first, so a board whose files are named as its records name them costs nothing
// more; a directory is read only for a name that is not there as typed.
#include "platform/posix/native_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/text_case.h"

namespace tovak::platform {
namespace {

// The smallest entry of `directory` whose name equals `name` without regard to case; empty when
// there is none.
std::string EntryMatching(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  const std::string wanted = UpperCase(name);
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (UpperCase(candidate) == wanted && (found.empty() || candidate < found)) found = candidate;
  }
  closedir(dir);
  return found;
}

}  // namespace

std::string MatchingCase(const std::string& native) {
  std::string matched;
  size_t i = 0;
  if (native.starts_with('/')) {
    matched = "/";
    i = 1;
  }
  while (i < native.size()) {
    size_t end = native.find('/', i);
    if (end == std::string::npos) end = native.size();
    std::string name = native.substr(i, end - i);
    struct stat st;
    if (!name.empty() && name != "." && name != ".." && lstat((matched + name).c_str(), &st) != 0) {
      if (errno != ENOENT) return matched + native.substr(i);
      name = EntryMatching(matched, name);
      if (name.empty()) return matched + native.substr(i);
    }
    matched += name;
    if (end < native.size()) matched += '/';
    i = end + 1;
  }
  return matched;
}

bool NameNotFound() { return errno == ENOENT || errno == ENOTDIR; }

int OpenPath(const std::string& path, int flags, bool* created) {
  if (created != nullptr) *created = false;
  const std::string native = NativePath(path);
  const int fd = open(native.c_str(), flags & ~O_CREAT, 0666);
  if (fd >= 0 || !NameNotFound()) return fd;
  const std::string matched = MatchingCase(native);
  if ((flags & O_CREAT) == 0) return matched == native ? -1 : open(matched.c_str(), flags);
  // Exclusive, to know whether this call made the file; one that appeared meanwhile is opened.
  const int made = open(matched.c_str(), flags | O_EXCL, 0666);
  if (made >= 0 || errno != EEXIST) {
    if (made >= 0 && created != nullptr) *created = true;
    return made;
  }
  return open(matched.c_str(), flags & ~O_CREAT);
}

}  // namespace tovak::platform
