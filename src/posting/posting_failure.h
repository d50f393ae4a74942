// The one exception of the program: a failure of the posting run's own steps (an overflow, a
// failed write of the message base or spool, a missing time-zone offset). Only Main catches it.
#ifndef TOVAK_POSTING_POSTING_FAILURE_H_
#define TOVAK_POSTING_POSTING_FAILURE_H_

#include <cstdint>
#include <stdexcept>
#include <string>

#include "posting/outcome.h"

namespace tovak {

class PostingFailure : public std::runtime_error {
 public:
  // `kind` tells the end path what the failure left: by default nothing posted.
  explicit PostingFailure(const std::string& what, OutcomeKind kind = OutcomeKind::kFailed)
      : std::runtime_error(what), kind_(kind) {}
  OutcomeKind kind() const { return kind_; }

 private:
  OutcomeKind kind_;
};

// a + b, or a PostingFailure when the sum leaves the signed 32-bit range.
inline int32_t CheckedAdd(int32_t a, int32_t b, const char* what) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw PostingFailure(std::string("Overflow in ") + what);
  return sum;
}

}  // namespace tovak

#endif  // TOVAK_POSTING_POSTING_FAILURE_H_
