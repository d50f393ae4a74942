// What the end-to-end suites share: the console texts every run starts or may end with, and
// snapshots of a board's files to tell which files a run changed.
#ifndef TOVAK_TESTS_E2E_E2E_SUPPORT_H_
#define TOVAK_TESTS_E2E_E2E_SUPPORT_H_

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "common/program_version.h"
#include "tests/e2e/program_runner.h"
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

// Lays the fixture board `plan` in the folder `root` (made when missing), with its folders named in
// the records as `runner`'s program sees them, unless `plan` names them already (a drive letter).
// The result's `error` says what could not be laid.
inline BuiltBoard Board(const ProgramRunner& runner, const std::string& root, BoardSpec plan = {}) {
  std::error_code ignored;
  std::filesystem::create_directories(root, ignored);
  if (plan.root_text.empty()) plan.root_text = runner.PathAsSeen(root);
  return BuildBoard(root, plan);
}

// A modification time the post takes as long settled: older than the real clock and than the
// frozen clock (2013) the faketime runs see, so a file stamped with it never looks still changing.
inline std::filesystem::file_time_type SettledStamp() {
  return std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 25);
}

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

// Marks a file immutable for as long as it lives: then not even root may write it, which is how a
// test run as root gets a file the program cannot open for writing.
class ImmutableFile {
 public:
  explicit ImmutableFile(std::string path) : path_(std::move(path)) { set_ = Flag(true); }
  ~ImmutableFile() {
    if (set_) Flag(false);
  }
  bool set() const { return set_; }

 private:
  bool Flag(bool on) const {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }

  std::string path_;
  bool set_ = false;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_E2E_E2E_SUPPORT_H_
