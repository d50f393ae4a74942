// How a Windows path finds its folder on Linux: a board run under wine writes paths such as
// C:\BBS\MSGS into its records, and wine maps the drive through the dosdevices folder of its
// prefix. The native programs read such a path as Windows reads it (its "." and ".." by name, a
// drive-relative or root-relative path against the current folder) and follow the same map, so
// they work on such a board as it is.
#ifndef TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_
#define TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_

#include <optional>
#include <string>
#include <string_view>

namespace tovak::platform {

// The wine prefix as wine takes it: $WINEPREFIX, or $HOME/.wine when that is unset or empty (the
// home SetWineHome gave, where it was called).
// Empty when it is relative, is no folder, or is not owned by the effective user: wine refuses
// such a prefix, and a root cron job would otherwise make files the board under wine cannot write.
// `problem`, when given, receives why a prefix was refused (empty when one was found).
std::string WinePrefix(std::string* problem = nullptr);

// Makes `home` the folder whose ".wine" is the prefix when WINEPREFIX is unset or empty, in place
// of $HOME: a run started as root that took the board owner's identity still has root's $HOME.
void SetWineHome(const std::string& home);

// `path` as a full Windows path ("C:\BBS\MSGS", "\\server\share\DIR") when it is one or is read
// against the current folder as one: a drive letter with or without "\" after the colon, "\\"
// with a server and a share, or a single "\" at the start while the current folder is a Windows
// path. "." and ".." are taken away by name, never above the drive's root or the share, and runs
// of separators count as one; every "/" becomes "\". nullopt for every other path (POSIX paths,
// relative names), which the kernel resolves.
std::optional<std::string> FullWindowsPath(std::string_view path);

// The POSIX path of a full Windows path (FullWindowsPath) below the prefix's dosdevices entry for
// its drive ("c:", the letter in lower case; "unc/server/share"), the names' bytes as they stand
// and "\" as "/". nullopt when the prefix or its drive entry is not there.
std::optional<std::string> WineDrivePath(std::string_view full_path);

// Why `path`, a drive-letter or UNC path, has no folder through the wine prefix: the prefix
// refused (which, and why: whose it is) or the drive entry it lacks. Empty for a path that maps,
// and for a path of any other kind.
std::string WhyNoWineDrive(std::string_view path);

// Remembers the folder that became current, as its board text: what a drive-relative ("C:NAME")
// and a root-relative ("\NAME") path are read against. A POSIX path forgets it.
void RememberCurrentFolder(std::string_view path);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_
