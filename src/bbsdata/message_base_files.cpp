// The message base's and the spool's paths, and telling a base's files by their names.
#include "bbsdata/message_base_files.h"

#include <cstring>

#include "bbsdata/board_files.h"

namespace tovak {
namespace {

// The static_assert ties ".DAT" and ".BIN" to four characters, so the code below can cut or
// compare a fixed tail.
constexpr size_t kExtensionLength = 4;
static_assert(sizeof kBaseHeaderExtension - 1 == kExtensionLength &&
              sizeof kBaseTextExtension - 1 == kExtensionLength);

// ASCII-only mappings are enough because both extensions are plain ASCII letters.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when `path` ends in `extension` (upper case), the path's letters compared in upper case.
bool EndsWithExtension(const std::string& path, const char* extension) {
  // A shorter path cannot hold the extension, and this check keeps the pointer below inside the
  // string.
  if (path.size() < kExtensionLength) return false;
  const char* end = path.c_str() + path.size() - kExtensionLength;
  for (size_t i = 0; i < kExtensionLength; ++i) {
    if (Upper(end[i]) != extension[i]) return false;
  }
  return true;
}

}  // namespace

MessagePaths MessageBasePaths(const SysPathsRecord& paths, const std::string& db,
                              int16_t validate_flag) {
  // Only a ValidateFlag of exactly 1 picks VALIDATE.0; every other value spools to SPOOL.NET.
  return MessagePaths{
      DirPath(paths, sys_paths::kMessageBaseDir, db + kBaseHeaderExtension),
      DirPath(paths, sys_paths::kMessageBaseDir, db + kBaseTextExtension),
      DirPath(paths, sys_paths::kDataDir,
              validate_flag == 1 ? board_files::kValidateSpool : board_files::kSpool),
  };
}

bool IsBaseHeaderFile(const std::string& path) {
  return EndsWithExtension(path, kBaseHeaderExtension);
}

bool IsBaseTextFile(const std::string& path) { return EndsWithExtension(path, kBaseTextExtension); }

std::string BaseTextFileOf(const std::string& dat_path) {
  // The last four characters are dropped without being checked, so the path is expected to be one
  // that IsBaseHeaderFile accepts.
  std::string text_path = dat_path.substr(0, dat_path.size() - kExtensionLength);
  std::string lower_header(kBaseHeaderExtension);
  for (char& c : lower_header) c = Lower(c);
  // Only an all-lower ".dat" gives a lower ".bin": "gen.dat" becomes "gen.bin", while "GEN.Dat"
  // becomes "GEN.BIN".
  const bool lower = dat_path.ends_with(lower_header);
  for (const char c : std::string(kBaseTextExtension)) text_path += lower ? Lower(c) : c;
  return text_path;
}

}  // namespace tovak
