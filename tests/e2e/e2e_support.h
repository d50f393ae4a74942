// What the end-to-end suites share: the console texts every run starts or may end with, and
// snapshots of a board's files to tell which files a run changed.
#ifndef TOVAK_TESTS_E2E_E2E_SUPPORT_H_
#define TOVAK_TESTS_E2E_E2E_SUPPORT_H_

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "common/program_version.h"
#include "tests/fixture_board.h"

namespace tovak {

// CR LF, the three banner lines, CR LF: the start of every run's output.
inline const std::string kBanner = std::string("\r\nTovak v") + kProgramVersion +
                                   "\r\nCommand-line message posting utility for NELB\r\n" +
                                   std::string(45, '=') + "\r\n\r\n";
inline const std::string kHelp =
    "/ALTHANDLE=x - Alternate handle to use for the post\r\n"
    "/DB=x - Database name to write to (no extension)\r\n"
    "/FILE=x - The file you want to post\r\n"
    "/FROM=x - The user number or handle for the post to be from\r\n"
    "/SUBJECT=x - Optional subject to use for the post\r\n"
    "/VERSION or /VER - Version information\r\n"
    "/? - Help";
inline const std::string kPosted = "Message successfully posted.";

// Every regular file under a folder by its path relative to it, with its bytes.
using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const std::string& root) {
  namespace fs = std::filesystem;
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.file_size() < (1u << 26)) {
      files[fs::relative(entry.path(), root).generic_string()] =
          ReadFileBytes(entry.path().string());
    }
  }
  return files;
}

// The names of files that differ between two snapshots (added, removed or changed).
inline std::set<std::string> Changed(const Snapshot& before, const Snapshot& after) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it == after.end() || it->second != bytes) names.insert(name);
  }
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) names.insert(name);
  }
  return names;
}

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_E2E_SUPPORT_H_
