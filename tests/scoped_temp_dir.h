// A fresh, empty directory for a test on the real file system, removed with all its content when
// the test ends.
#ifndef TOVAK_TESTS_SCOPED_TEMP_DIR_H_
#define TOVAK_TESTS_SCOPED_TEMP_DIR_H_

#include <string>

class ScopedTempDir {
 public:
  // Creates a uniquely named directory under the system's temporary directory; aborts the test
  // program when it cannot.
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  // The directory's absolute path in native notation ("\" on Windows), without a trailing
  // separator.
  const std::string& path() const { return path_; }
  // path() joined with `name` by the native separator. `name` may hold further components.
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

#endif  // TOVAK_TESTS_SCOPED_TEMP_DIR_H_
