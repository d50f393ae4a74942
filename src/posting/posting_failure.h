// The one exception of the program: a failure of the posting run's own steps (an overflow, a
// failed write of the message base or spool, a missing time-zone offset). Only Main catches it.
#ifndef TOVAK_POSTING_POSTING_FAILURE_H_
#define TOVAK_POSTING_POSTING_FAILURE_H_

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tovak {

class PostingFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// a + b, or a PostingFailure when the sum leaves the signed 32-bit range.
inline int32_t CheckedAdd(int32_t a, int32_t b, const char* what) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) throw PostingFailure(std::string("Overflow in ") + what);
  return sum;
}

}  // namespace tovak

#endif  // TOVAK_POSTING_POSTING_FAILURE_H_
