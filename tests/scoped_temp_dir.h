// A fresh, empty folder for a test on the real file system, removed with all its content when the
// test ends. Its path is short enough for a board's 40-character directory fields: it lies in the
// temporary directory when that is short, otherwise at the root of the temporary directory's drive
// (C:\tvk-... where the temporary directory is deep, as on Windows).
#ifndef TOVAK_TESTS_SCOPED_TEMP_DIR_H_
#define TOVAK_TESTS_SCOPED_TEMP_DIR_H_

#include <string>
#include <string_view>

class ScopedTempDir {
 public:
  // Creates a uniquely named folder; aborts the test program when it cannot.
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The folder's absolute path in native notation ("\" on Windows), without a trailing separator.
  const std::string& path() const { return path_; }
  // path() joined with `name` by the native separator. `name` may hold further components.
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

#endif  // TOVAK_TESTS_SCOPED_TEMP_DIR_H_
