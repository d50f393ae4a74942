// The process on Windows: the command line as the launching program passed it, the executable's
// module name, and ExitProcess.
#include "platform/process.h"

#include <windows.h>

#include "platform/win32/command_line.h"

namespace tovak::platform {

// Windows keeps the raw command line itself; argv is not needed.
void SetProcessArguments(int /*argc*/, char** /*argv*/) {}

std::string TextAfterProgramName(const char* command_line) {
  const char* p = command_line;
  if (p == nullptr) return "";
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::string ArgumentText() { return TextAfterProgramName(GetCommandLineA()); }

bool ArgumentTextMayBeUtf8() { return false; }

std::string ProgramName() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return BareFileName(std::string(buffer, n > MAX_PATH ? MAX_PATH : n));
}

RunIdentity TakeFolderOwnersIdentity(const std::string& /*folder*/, const Status& /*look*/,
                                     const FolderId& /*id*/) {
  return {};
}

void ExitProcessWith(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace tovak::platform
