// Drive letters and UNC names through the wine prefix. Everything is looked up afresh on each
// call (the environment, the prefix, the drive entry): a board's folders may change between two
// calls, and a run makes few enough of them.
#include "platform/posix/wine_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/windows_1252.h"

namespace tovak::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerAscii(char c) { return static_cast<char>(c | 0x20); }

bool IsDriveRoot(std::string_view root) { return root.size() == 2 && root[1] == ':'; }

// Windows keeps a current folder for each drive, and a drive-relative path ("C:NAME") is read
// against the one of its drive. A run changes the current folder once, to the main directory, so
// that folder stands in for the remembered folder of its drive; every other drive has its root.
// Kept as board text, a full Windows path; empty while the current folder is no such path.
std::string& CurrentFolder() {
  static std::string folder;
  return folder;
}

// The root of `path` ("C:", or "\\server\share") and the rest after it; false for a path with
// neither a drive letter nor a server and share.
bool SplitRoot(std::string_view path, std::string* root, std::string_view* rest) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    *root = path.substr(0, 2);
    *rest = path.substr(2);
    return true;
  }
  if (!path.starts_with("\\\\")) return false;
  // \\server\share: two names, each ended by a separator or the end of the path.
  size_t end = 2;
  for (int name = 0; name < 2; ++name) {
    const size_t start = end + (name == 0 ? 0 : 1);
    end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end == start) return false;
  }
  *root = "\\\\";
  for (const char c : path.substr(2, end - 2)) *root += c == '/' ? '\\' : c;
  *rest = path.substr(end);
  return true;
}

// `root` and the names of `rest`, "." and ".." taken away by name as Windows does before it
// looks at the disk: ".." at the root stays at the root, so no path leaves its drive or share.
std::string Collapsed(const std::string& root, std::string_view rest) {
  std::vector<std::string_view> names;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(i, end - i);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    i = end + 1;
  }
  std::string full = root + '\\';
  for (size_t n = 0; n < names.size(); ++n) {
    if (n > 0) full += '\\';
    full += names[n];
  }
  return full;
}

// The dosdevices entry of a root: "c:" for a drive, "unc/server/share" for a share.
std::string EntryOf(const std::string& root) {
  if (IsDriveRoot(root)) return {LowerAscii(root[0]), ':'};
  std::string entry = "unc/" + root.substr(2);
  for (char& c : entry) {
    if (c == '\\') c = '/';
  }
  return entry;
}

std::string& WineHome() {
  static std::string home;
  return home;
}

}  // namespace

void SetWineHome(const std::string& home) { WineHome() = home; }

std::string WinePrefix(std::string* problem) {
  std::string prefix;
  std::string source;
  const char* wine_prefix = std::getenv("WINEPREFIX");
  if (wine_prefix != nullptr && *wine_prefix != '\0') {
    prefix = wine_prefix;
    source = " (WINEPREFIX)";
  } else if (!WineHome().empty()) {
    prefix = WineHome() + "/.wine";
    source = " (the home of the folder's owner)";
  } else if (const char* home = std::getenv("HOME"); home != nullptr) {
    prefix = std::string(home) + "/.wine";
    source = " ($HOME/.wine)";
  } else {
    if (problem != nullptr) *problem = "no wine prefix: neither WINEPREFIX nor HOME is set";
    return "";
  }
  std::string why;
  struct stat st;
  if (!prefix.starts_with('/')) {
    why = "is not an absolute path";
  } else if (stat(prefix.c_str(), &st) != 0) {
    why = "does not exist";
  } else if (!S_ISDIR(st.st_mode)) {
    why = "is not a folder";
  } else if (st.st_uid != geteuid()) {
    why = "belongs to user id " + std::to_string(st.st_uid) + ", not to this user (id " +
          std::to_string(geteuid()) + ")";
  }
  if (problem != nullptr)
    *problem = why.empty() ? "" : "wine prefix " + prefix + source + " " + why;
  if (!why.empty()) return "";
  while (prefix.size() > 1 && prefix.ends_with('/')) prefix.pop_back();
  return prefix;
}

std::optional<std::string> FullWindowsPath(std::string_view path) {
  const std::string& current = CurrentFolder();
  std::string root;
  std::string_view rest;
  if (SplitRoot(path, &root, &rest)) {
    const bool drive_relative = IsDriveRoot(root) && (rest.empty() || !IsSeparator(rest[0]));
    if (drive_relative && IsDriveRoot(current.substr(0, 2)) &&
        LowerAscii(current[0]) == LowerAscii(root[0])) {
      return Collapsed(current.substr(0, 2), current.substr(2) + '\\' + std::string(rest));
    }
    return Collapsed(root, rest);
  }
  // "\NAME": the root of the current folder's drive or share, as on Windows.
  if (path.starts_with('\\') && !path.starts_with("\\\\") && !current.empty() &&
      SplitRoot(current, &root, &rest)) {
    return Collapsed(root, path);
  }
  return std::nullopt;
}

std::optional<std::string> WineDrivePath(std::string_view full_path) {
  std::string root;
  std::string_view rest;
  if (!SplitRoot(full_path, &root, &rest)) return std::nullopt;
  const std::string prefix = WinePrefix();
  if (prefix.empty()) return std::nullopt;
  std::string native = prefix + "/dosdevices/";
  const std::string entry = EntryOf(root);
  // Shares are names below the "unc" folder, found like the names after them.
  const size_t drive_end = native.size() + (IsDriveRoot(root) ? entry.size() : 3);
  native += entry;
  struct stat st;
  if (lstat(native.substr(0, drive_end).c_str(), &st) != 0) return std::nullopt;
  for (const char c : rest) native += c == '\\' ? '/' : c;
  return native;
}

std::string WhyNoWineDrive(std::string_view path) {
  const std::optional<std::string> full = FullWindowsPath(path);
  if (!full) return "";
  std::string problem;
  const std::string prefix = WinePrefix(&problem);
  if (prefix.empty()) return problem;
  std::string root;
  std::string_view rest;
  SplitRoot(*full, &root, &rest);
  const std::string entry = IsDriveRoot(root) ? EntryOf(root) : "unc";
  struct stat st;
  if (lstat((prefix + "/dosdevices/" + entry).c_str(), &st) == 0) return "";
  return "wine prefix " + prefix + " has no drive entry dosdevices/" + entry;
}

void RememberCurrentFolder(std::string_view path) {
  std::string& current = CurrentFolder();
  if (std::optional<std::string> full = FullWindowsPath(path)) {
    current = *full;
  } else if (path.starts_with('/') || path.starts_with('\\')) {
    current.clear();
  } else if (!current.empty()) {
    current = *FullWindowsPath(current + '\\' + std::string(path));
  }
}

}  // namespace tovak::platform
