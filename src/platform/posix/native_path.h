// How a board path becomes a POSIX one. The board's records join directories with "\", and its
// platform finds a file whatever the letter case of the name it is given; here both separators
// work, a drive letter or UNC name leads through the wine prefix, and a name that no entry has as
// typed finds the entry that has it in another form: its UTF-8 form, in which wine and most Linux
// tools store names, or another letter case.
#ifndef TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
#define TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovak::platform {

// `path` with "\" as "/"; a drive-letter or UNC path (also one read against the current folder,
// wine_drive.h) is found as wine finds it when the prefix has its drive. Names keep their bytes.
std::string NativePath(const std::string& path);

// `native` with each name that does not exist as typed replaced by the directory's entry that
// names it: the name's UTF-8 form (its bytes read in the board's code page), else the entry whose
// characters equal the name's without regard to letter case (the smallest such name, so runs are
// repeatable). From the first name that has no such entry on, the rest is kept in its UTF-8 form:
// that is where a new file goes, named as wine would name it.
std::string MatchingCase(const std::string& native);

// The board's text of a name on the disk: a name in UTF-8 decoded into the board's code page, any
// other name (ASCII, or bytes that are not UTF-8) as its bytes stand; nullopt for UTF-8 that holds
// a character the code page lacks, which no board text names.
std::optional<std::string> BoardTextOfName(std::string_view name);

// Whether the last call failed because a name along the path does not exist (as typed).
bool NameNotFound();

// Notes that a name on the path exists both as its bytes stand and in its UTF-8 form, two files
// for one board name (the first is used). Only names with a byte over 127 can have two forms.
void NoteTwoForms(const std::string& native);

// Runs `call`, one system call on a POSIX path that answers true on success, on the names as
// typed, and again on the names as the entries have them when one of the typed names does not
// exist. On failure errno is the failing call's.
template <typename Call>
bool OnPath(const std::string& path, Call call) {
  const std::string native = NativePath(path);
  if (call(native.c_str())) {
    NoteTwoForms(native);
    return true;
  }
  if (!NameNotFound()) return false;
  const int not_found = errno;
  const std::string matched = MatchingCase(native);
  if (matched != native) return call(matched.c_str());
  errno = not_found;  // as the call left it, whatever the search of the folders set
  return false;
}

// open(2) on a board path, names matched as OnPath does; a file created by O_CREAT takes its last
// name in its UTF-8 form, in the directories found, and sets `*created` when it is given.
int OpenPath(const std::string& path, int flags, bool* created = nullptr);

// What the name lookups noticed since the last call (two files for one name), one line each, and
// forgets it.
std::vector<std::string> TakeNameNotes();

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_NATIVE_PATH_H_
