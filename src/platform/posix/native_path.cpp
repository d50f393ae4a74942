// Names matched without regard to letter case, as the board's platform matches them. The names as
// typed are tried first, so a board whose files are named as its records name them costs nothing
// more; a directory is read only for a name that is not there as typed, and every lookup reads the
// file system afresh: nothing is remembered from one call to the next.
#include "platform/posix/native_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/posix/case_table.h"
#include "platform/posix/wine_drive.h"
#include "platform/windows_1252.h"

namespace tovak::platform {
namespace {

bool HasHighByte(std::string_view name) {
  for (const char c : name) {
    if (static_cast<uint8_t>(c) > 127) return true;
  }
  return false;
}

// Whether two names are one without regard to letter case. Names wine stores in UTF-8 compare as
// the board's characters they stand for (its case pairs keep their UTF-8 length), so an accented
// letter matches its other case there too.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (EqualIgnoringCase(a, b)) return true;
  return a.size() == b.size() && HasHighByte(a) && HasHighByte(b) &&
         EqualIgnoringCase(Windows1252FromUtf8(a), Windows1252FromUtf8(b));
}

// The entry of the open directory `dir` that names `name`: `name` itself when an entry has it
// exactly, otherwise the smallest entry equal to it without regard to case; empty when there is
// none. Each entry is compared in place: no copy of it is made unless it is the best so far.
std::string EntryMatching(DIR* dir, std::string_view name) {
  std::string found;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (!SameNameIgnoringCase(candidate, name)) continue;
    if (candidate == name) return std::string(name);
    if (found.empty() || candidate < found) found = candidate;
  }
  return found;
}

std::string EntryMatching(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string found = EntryMatching(dir, name);
  closedir(dir);
  return found;
}

// Every name along the path from the root: the way for a path whose directories are not all
// there as typed.
std::string MatchingCaseByName(const std::string& native) {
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

}  // namespace

std::string NativePath(const std::string& path) {
  if (std::optional<std::string> below_wine_drive = WineDrivePath(path)) return *below_wine_drive;
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string MatchingCase(const std::string& native) {
  // Mostly it is only the last name that is not there as typed (a file about to be created, or
  // one the records name in another case), in a folder that is: then that folder alone is read,
  // with no test of each directory on the way.
  const size_t slash = native.rfind('/');
  const size_t last = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(native).substr(last);
  if (!name.empty() && name != "." && name != "..") {
    const std::string directory = native.substr(0, last);
    if (DIR* dir = opendir(directory.empty() ? "." : directory.c_str())) {
      const std::string found = EntryMatching(dir, name);
      closedir(dir);
      return found.empty() ? native : directory + found;
    }
  }
  return MatchingCaseByName(native);
}

bool NameNotFound() { return errno == ENOENT || errno == ENOTDIR; }

int OpenPath(const std::string& path, int flags, bool* created) {
  if (created != nullptr) *created = false;
  const std::string native = NativePath(path);
  const int fd = open(native.c_str(), flags & ~O_CREAT, 0666);
  if (fd >= 0 || !NameNotFound()) return fd;
  const int not_found = errno;
  const std::string matched = MatchingCase(native);
  if ((flags & O_CREAT) == 0) {
    if (matched != native) return open(matched.c_str(), flags);
    errno = not_found;  // as the open left it, whatever the search of the folders set
    return -1;
  }
  // Exclusive, to know whether this call made the file; one that appeared meanwhile is opened.
  const int made = open(matched.c_str(), flags | O_EXCL, 0666);
  if (made >= 0 || errno != EEXIST) {
    if (made >= 0 && created != nullptr) *created = true;
    return made;
  }
  return open(matched.c_str(), flags & ~O_CREAT);
}

}  // namespace tovak::platform
