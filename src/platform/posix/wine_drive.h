// How a Windows path finds its folder on Linux: a board run under wine writes paths such as
// C:\BBS\MSGS into its records, and wine maps the drive through the dosdevices folder of its
// prefix. The native programs follow the same map, so they work on such a board as it is.
#ifndef TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_
#define TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_

#include <optional>
#include <string>
#include <string_view>

namespace tovak::platform {

// The wine prefix as wine takes it: $WINEPREFIX, or $HOME/.wine when that is unset or empty.
// Empty when it is relative, is no folder, or is not owned by the effective user: wine refuses
// such a prefix, and a root cron job would otherwise make files the board under wine cannot write.
std::string WinePrefix();

// The POSIX path of a `path` that starts with a drive letter and a colon ("C:\BBS", "c:/bbs",
// "C:") or with "\\server\share", when the prefix has the dosdevices entry for it ("c:", with the
// letter in lower case; "unc"). The rest follows the entry with "\" as "/" and its bytes over 127
// turned from the board's code page into UTF-8, in which wine stores names. nullopt for any other
// path, and for a prefix or drive that is not there: such a path is taken as it stands.
std::optional<std::string> WineDrivePath(std::string_view path);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_POSIX_WINE_DRIVE_H_
