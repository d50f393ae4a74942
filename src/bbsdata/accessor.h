// The shared failure path of the data accessors: close what is open, flag the failure, and write
// one error log line under the accessor's own procedure and module names.
#ifndef TOVAK_BBSDATA_ACCESSOR_H_
#define TOVAK_BBSDATA_ACCESSOR_H_

#include <cstdint>
#include <string>

namespace tovak {

// The 16-bit out-parameter of the data accessors: 0 on entry, -1 after a failure.
using ErrorFlag = int16_t;

inline constexpr char kModuleNelb[] = "modNELB";

// Writes the accessor's log line and sets `*flag` (when given) to -1.
void AccessorFailed(const char* procedure, const char* module, const std::string& description,
                    ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_ACCESSOR_H_
