// An environment variable set (or unset) for the life of a scope, for the tests of what the
// programs read from their environment.
#ifndef TOVAK_TESTS_SCOPED_ENV_H_
#define TOVAK_TESTS_SCOPED_ENV_H_

#include <stdlib.h>

#include <optional>
#include <string>

namespace tovak {

class ScopedEnv {
 public:
  // `value` nullptr unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value == nullptr) {
      unsetenv(name_.c_str());
    } else {
      setenv(name_.c_str(), value, 1);
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_SCOPED_ENV_H_
