// Drive letters and UNC names through the wine prefix. Everything is looked up afresh on each
// call (the environment, the prefix, the drive entry): a board's folders may change between two
// calls, and a run makes few enough of them.
#include "platform/posix/wine_drive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/windows_1252.h"

namespace tovak::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The dosdevices entry of `path` ("c:", "unc/server/share") and the rest after it; false for a
// path with neither a drive letter nor a server and share.
bool SplitDrive(std::string_view path, std::string* entry, std::string_view* rest) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    *entry = {static_cast<char>(path[0] | 0x20), ':'};  // the letter in lower case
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
  *entry = "unc/" + std::string(path.substr(2, end - 2));
  *rest = path.substr(end);
  return true;
}

}  // namespace

std::string WinePrefix() {
  std::string prefix;
  const char* wine_prefix = std::getenv("WINEPREFIX");
  if (wine_prefix != nullptr && *wine_prefix != '\0') {
    prefix = wine_prefix;
  } else if (const char* home = std::getenv("HOME"); home != nullptr) {
    prefix = std::string(home) + "/.wine";
  }
  struct stat st;
  if (!prefix.starts_with('/') || stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != geteuid()) {
    return "";
  }
  while (prefix.size() > 1 && prefix.ends_with('/')) prefix.pop_back();
  return prefix;
}

std::optional<std::string> WineDrivePath(std::string_view path) {
  std::string entry;
  std::string_view rest;
  if (!SplitDrive(path, &entry, &rest)) return std::nullopt;
  const std::string prefix = WinePrefix();
  if (prefix.empty()) return std::nullopt;
  // The server and share are names below the drive like the rest.
  std::string native = prefix + "/dosdevices/";
  const size_t drive_end = native.size() + (entry.starts_with("unc/") ? 3 : entry.size());
  native += Windows1252ToUtf8(entry);
  struct stat st;
  if (lstat(native.substr(0, drive_end).c_str(), &st) != 0) return std::nullopt;
  // "C:NEWS" names NEWS at the top of the drive, as "C:\NEWS" does.
  if (!rest.empty() && !IsSeparator(rest[0])) native += '/';
  AppendWindows1252AsUtf8(rest, &native);
  for (size_t i = drive_end; i < native.size(); ++i) {
    if (native[i] == '\\') native[i] = '/';
  }
  return native;
}

}  // namespace tovak::platform
