// Names matched as the board's platform matches them, on disks where the names may be stored in
// UTF-8. The names as typed are tried first, so a board whose files are named as its records name
// them costs nothing more; a directory is read only for a name that is not there as typed, and
// every lookup reads the file system afresh: nothing is remembered from one call to the next.
#include "platform/posix/native_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/posix/case_table.h"
#include "platform/posix/wine_drive.h"
#include "platform/windows_1252.h"

namespace tovak::platform {
namespace {

bool HasHighByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<uint8_t>(c) > 127; });
}

bool Exists(const std::string& native) {
  struct stat st;
  return lstat(native.c_str(), &st) == 0;
}

std::vector<std::string>& Notes() {
  static std::vector<std::string> notes;
  return notes;
}

// Notes two files for one board name in `directory`: `name` in the code page, used, and `utf8`.
void NoteIfTwoForms(const std::string& directory, std::string_view name, std::string_view utf8) {
  const std::string note = "Two files for one name in " + (directory.empty() ? "./" : directory) +
                           ": " + std::string(name) + " (used) and its UTF-8 form " +
                           std::string(utf8);
  std::vector<std::string>& notes = Notes();
  if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

// Notes two files for one name when `directory` holds `name`, found as its bytes stand, in UTF-8
// too.
void NoteIfTwoForms(const std::string& directory, std::string_view name) {
  if (!HasHighByte(name)) return;
  const std::string utf8 = Windows1252ToUtf8(name);
  if (utf8 != name && Exists(directory + utf8)) NoteIfTwoForms(directory, name, utf8);
}

// Whether the entry `entry` names the board's `name` without regard to letter case: the entry's
// characters, decoded, against the name's, so that only letters the code page pairs match.
bool SameNameIgnoringCase(std::string_view entry, std::string_view name) {
  if (!HasHighByte(entry)) return EqualIgnoringCase(entry, name);
  const std::optional<std::string> text = BoardTextOfName(entry);
  return text && EqualIgnoringCase(*text, name);
}

// The entry of the folder `directory` ("" for the current one, else ending in "/") that names
// `name`, when `name` itself is not there: its UTF-8 form, else the smallest entry equal to it
// without regard to letter case, one named in the code page before one named in UTF-8 (as the
// exact name is tried before its UTF-8 form); empty when there is none.
std::string EntryNaming(const std::string& directory, std::string_view name) {
  if (HasHighByte(name)) {
    std::string utf8 = Windows1252ToUtf8(name);
    if (Exists(directory + utf8)) return utf8;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return "";
  std::string as_bytes;  // the smallest match named in the code page (or plain ASCII)
  std::string in_utf8;   // the smallest match named in UTF-8
  while (const dirent* entry = readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (!SameNameIgnoringCase(candidate, name)) continue;
    std::string& found =
        HasHighByte(candidate) && BoardTextOfName(candidate) != candidate ? in_utf8 : as_bytes;
    if (found.empty() || candidate < found) found = candidate;
  }
  closedir(dir);
  if (as_bytes.empty()) return in_utf8;
  if (!in_utf8.empty()) NoteIfTwoForms(directory, as_bytes, in_utf8);
  return as_bytes;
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
    if (!name.empty() && name != "." && name != "..") {
      if (Exists(matched + name)) {
        NoteIfTwoForms(matched, name);
      } else {
        if (errno != ENOENT) return matched + native.substr(i);
        name = EntryNaming(matched, name);
        if (name.empty()) return matched + Windows1252ToUtf8(native.substr(i));
      }
    }
    matched += name;
    if (end < native.size()) matched += '/';
    i = end + 1;
  }
  return matched;
}

}  // namespace

std::optional<std::string> BoardTextOfName(std::string_view name) {
  std::string text;
  if (Windows1252FromUtf8Exactly(name, &text)) return text;
  // UTF-8 with a character the code page lacks is turned with a "?" for it; other bytes stay.
  if (Windows1252FromUtf8(name) != name) return std::nullopt;
  return std::string(name);
}

std::string NativePath(const std::string& path) {
  if (const std::optional<std::string> full = FullWindowsPath(path)) {
    if (std::optional<std::string> below_wine_drive = WineDrivePath(*full)) {
      return *below_wine_drive;
    }
  }
  std::string native = path;
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string MatchingCase(const std::string& native) {
  // Mostly it is only the last name that is not there as typed (a file about to be created, or
  // one the records name in another case or that the disk keeps in UTF-8), in a folder that is:
  // then that folder alone is read, with no test of each directory on the way.
  const size_t slash = native.rfind('/');
  const size_t last = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view name = std::string_view(native).substr(last);
  if (!name.empty() && name != "." && name != "..") {
    const std::string directory = native.substr(0, last);
    struct stat st;
    if (stat(directory.empty() ? "." : directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      const std::string found = EntryNaming(directory, name);
      return directory + (found.empty() ? Windows1252ToUtf8(name) : found);
    }
  }
  return MatchingCaseByName(native);
}

bool NameNotFound() { return errno == ENOENT || errno == ENOTDIR; }

void NoteTwoForms(const std::string& native) {
  if (!HasHighByte(native)) return;
  for (size_t start = 0; start < native.size();) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    NoteIfTwoForms(native.substr(0, start), std::string_view(native).substr(start, end - start));
    start = end + 1;
  }
}

int OpenPath(const std::string& path, int flags, bool* created) {
  if (created != nullptr) *created = false;
  const std::string native = NativePath(path);
  const int fd = open(native.c_str(), flags & ~O_CREAT, 0666);
  if (fd >= 0) NoteTwoForms(native);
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

std::vector<std::string> TakeNameNotes() { return std::exchange(Notes(), {}); }

}  // namespace tovak::platform
