// The process's identity and its end: the argument text, the executable's name, exit.
#ifndef TOVAK_PLATFORM_PROCESS_H_
#define TOVAK_PLATFORM_PROCESS_H_

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace tovak::platform {

// Records argv for ArgumentText and ProgramName; called once from main().
void SetProcessArguments(int argc, char** argv);

// The command line as typed after the program's own name, quotes kept. On POSIX the shell has
// already split it: argv[1..] joined with single spaces; there a lone "--help" or "-h" reads as
// "/?" and a lone "--version" as "/VER", the habits of a Linux tool.
std::string ArgumentText();

// Whether the argument text may come in UTF-8, as a Linux terminal or crontab types it, rather
// than in the board's code page, in which Windows hands a program its command line.
bool ArgumentTextMayBeUtf8();

// The executable's file name without directory and extension ("Tovak", "tovak").
std::string ProgramName();

// What ProgramName makes of the executable's path: the last name after any "\\", "/" or ":",
// without the extension from its last dot (a leading dot starts the name, not an extension).
inline std::string BareFileName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

// A run started as root takes the identity of the user who owns the folder it starts in before
// it touches the board: the files it creates then belong to the board's user, and a link that
// user planted leads nowhere the user could not go. The groups are the owner's own, from the
// local /etc/passwd and /etc/group (its primary group and those that name it; a static program
// cannot use the system's name-service lookups); an owner with no entry there runs with the
// folder's group, or with the overflow group 65534 where that is root's. Then the user changes,
// and a change back to root must fail. The wine prefix's fall-back becomes the owner's home.
struct RunIdentity {
  enum class Kind {
    kNotRoot,  // the run is not root (always on Windows): nothing changes
    kRoot,     // root, in a folder root owns: the run stays root
    kTaken,    // root, and now the folder's owner and group
    kFailed,   // root, and the change could not be made or checked: the run must not go on
  };
  Kind kind = Kind::kNotRoot;
  uint32_t owner = 0;  // kRoot, kTaken: the user who owns the folder
  uint32_t group = 0;  // kTaken: the group the run now has (the owner's primary group)
  std::string reason;  // kFailed: why
};
// `folder` is the start folder; `look` and `id` are the caller's one look at it (LookAtFolder).
RunIdentity TakeFolderOwnersIdentity(const std::string& folder, const Status& look,
                                     const FolderId& id);

// Ends the process at once with exit code `status`; nothing of the program's own end runs after it.
[[noreturn]] void ExitProcessWith(int status);

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_PROCESS_H_
