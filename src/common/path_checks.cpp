// File and directory existence, wildcard detection, file lengths and the copy over a file.
#include "common/path_checks.h"

#include <exception>

#include "common/strings.h"
#include "platform/file_system.h"

namespace tovak {
namespace {

// The attribute search mask of FileExists: read-only, hidden, system and archive. Hidden and
// system files count as files; directories, left out of the mask, do not.
constexpr uint32_t kAnyFileMask = platform::kAttrReadOnly | platform::kAttrHidden |
                                  platform::kAttrSystem | platform::kAttrArchive;

constexpr int64_t kFirstTooLargeLength = int64_t{1} << 31;

}  // namespace

bool HasWildcards(const std::string& text) { return text.find_first_of("?*") != std::string::npos; }

bool FileExists(const std::string& path) {
  try {
    const std::string trimmed = Trim(path);
    if (trimmed.empty()) return false;
    if (HasWildcards(trimmed)) {
      const std::string found = platform::FirstMatchingEntry(trimmed, kAnyFileMask);
      return found.find_first_not_of(' ') != std::string::npos;
    }
    const std::optional<uint32_t> attributes = platform::FileAttributes(trimmed);
    return attributes && (*attributes & platform::kAttrDirectory) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool DirExists(const std::string& path) {
  try {
    const std::string trimmed = Trim(path);
    if (trimmed.empty() || HasWildcards(trimmed)) return false;
    const std::optional<uint32_t> attributes = platform::FileAttributes(trimmed);
    return attributes && (*attributes & platform::kAttrDirectory) != 0;
  } catch (const std::exception&) {
    return false;
  }
}

int32_t FileLength(const std::string& path) {
  try {
    // The query by name answers only for an existing file that is not a directory (a pattern
    // names none), so it is the existence test as well.
    const std::string trimmed = Trim(path);
    if (trimmed.empty() || HasWildcards(trimmed)) return 0;
    const std::optional<int64_t> size = platform::FileSizeByName(trimmed);
    if (!size || *size < 0) return 0;
    if (*size >= kFirstTooLargeLength) return kFileTooLarge;
    return static_cast<int32_t>(*size);
  } catch (const std::exception&) {
    return 0;
  }
}

bool CopyFileOver(const std::string& source, const std::string& destination) {
  try {
    return platform::CopyFileReplacing(Trim(source), Trim(destination)).ok();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tovak
