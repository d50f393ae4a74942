// What the crash tools share: which file operations are changes, and the journal of the changes a
// run passed, from which the crash tests build the disk states a power cut may leave.
//   journal.txt  a line "k op NAME" per change passed (NAME the file's name, op one of write, cut,
//                flush, folder, copy, remove, link, rename)
//   k            before each flush, the file's content then: what a power cut keeps
#ifndef TOVAK_TESTS_TOOLS_CRASH_JOURNAL_H_
#define TOVAK_TESTS_TOOLS_CRASH_JOURNAL_H_

#include <cstdlib>
#include <string>

#include "platform/fault_injection.h"
#include "platform/file_system.h"

namespace tovak::crash_tool {

// The word of the journal for a change; null for an operation that changes nothing.
inline const char* ChangeName(platform::FileOp op) {
  using platform::FileOp;
  switch (op) {
    case FileOp::kWrite:
      return "write";
    case FileOp::kTruncate:
      return "cut";
    case FileOp::kFlush:
      return "flush";
    case FileOp::kFolderFlush:
      return "folder";
    case FileOp::kCopy:
      return "copy";
    case FileOp::kRemove:
      return "remove";
    case FileOp::kLink:
      return "link";
    case FileOp::kRename:
      return "rename";
    default:
      return nullptr;
  }
}

inline std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Through the platform layer, so the paths mean what they mean to the program. The caller keeps
// its fault hook from acting on these operations.
inline bool Append(const std::string& path, const std::string& bytes) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kAppend)) return false;
  int64_t end = 0;
  return file.Size(&end) && file.WriteAt(end, bytes.data(), bytes.size()) && file.Close();
}

// A file the run holds is read through the run's own handle: an open of its path would wait for
// the hold's release, which comes only after this flush.
inline void CopyContent(const std::string& from, const std::string& to) {
  platform::File in;
  const platform::File* held = platform::HeldFile(from);
  const bool own = held != nullptr;
  std::string bytes;
  if (own || in.Open(from, platform::OpenMode::kRead)) {
    const platform::File& file = own ? *held : in;
    int64_t size = 0;
    if (!file.Size(&size)) size = 0;
    bytes.resize(static_cast<size_t>(size));
    size_t got = 0;
    file.ReadAt(0, bytes.data(), bytes.size(), &got);
    bytes.resize(got);
  }
  Append(to, bytes);
}

// Notes the k-th change, `change` (ChangeName of `op`) of the file at `path`, in `journal_dir`.
inline void JournalChange(const std::string& journal_dir, long k, platform::FileOp op,
                          const char* change, const std::string& path) {
  const std::string n = std::to_string(k);
  if (op == platform::FileOp::kFlush) CopyContent(path, journal_dir + "\\" + n);
  Append(journal_dir + "\\journal.txt", n + " " + change + " " + NameOf(path) + "\n");
}

}  // namespace tovak::crash_tool

#endif  // TOVAK_TESTS_TOOLS_CRASH_JOURNAL_H_
