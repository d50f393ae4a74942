// The identity of a tovak-dump run, and the refusals that follow from it.
#include "dump/run_identity.h"

#include <cstdio>
#include <string>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "dump/message_reader.h"
#include "platform/console_io.h"
#include "platform/file_swap.h"
#include "platform/file_system.h"

namespace tovak::dump {
namespace {

// The folder of a board path: what is before its last "\" or "/", else the current one.
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The files a repair of `path` writes: the file, and a base's .BIN beside its .DAT.
std::vector<std::string> FilesOf(const std::string& path) {
  if (KindOfName(path) == FileKind::kBase) return {path, BaseTextFileOf(path)};
  return {path};
}

}  // namespace

bool TakeDumpIdentity(DumpIdentity* dump, std::string* error) {
  dump->folder = platform::CurrentFolder();
  platform::FolderId id;
  const std::string folder = dump->folder.empty() ? "." : dump->folder;
  const platform::Status look = platform::LookAtFolder(folder, &id);
  dump->identity = platform::TakeFolderOwnersIdentity(folder, look, id);
  switch (dump->identity.kind) {
    case platform::RunIdentity::Kind::kFailed:
      *error = dump->identity.reason;
      return false;
    case platform::RunIdentity::Kind::kTaken:
      // Standard output carries the report and the JSON.
      if (platform::ErrorIsTerminal()) {
        std::fprintf(stderr,
                     "tovak-dump: running as user %u, group %u, who owns this folder, rather "
                     "than as root\n",
                     dump->identity.owner, dump->identity.group);
      }
      return true;
    default:
      return true;
  }
}

std::string RefusedAsOwner(const std::string& path, const DumpIdentity& dump) {
  if (dump.identity.kind != platform::RunIdentity::Kind::kTaken) return "";
  for (const std::string& file : FilesOf(path)) {
    platform::File probe;
    const platform::Status s = probe.Open(file, platform::OpenMode::kRead);
    if (s.cause() == platform::Cause::kPermissionDenied) {
      return file + ": cannot be opened as user " + std::to_string(dump.identity.owner) +
             ", the owner of " + dump.folder + ": " + s.ToString();
    }
  }
  return "";
}

std::string RootRepairRefusal(const std::string& path, const DumpIdentity& dump) {
  if (dump.identity.kind != platform::RunIdentity::Kind::kRoot) return "";
  for (const std::string& file : FilesOf(path)) {
    bool link = false;
    const std::string target = platform::LinkTarget(file, &link);
    for (const std::string& folder : {FolderOfPath(file), FolderOfPath(target)}) {
      platform::FolderId id;
      if (!platform::LookAtFolder(folder, &id).ok() || id.owner == 0) continue;
      return file + ": cannot repair as root: its folder " + folder + " belongs to user " +
             std::to_string(id.owner) + " (run the repair as that user, or in a folder it owns)";
    }
  }
  return "";
}

}  // namespace tovak::dump
