// The data accessors' failure path: one error log line, and the caller's flag set to -1.
#include "bbsdata/accessor.h"

#include "common/error_log.h"
#include "common/program_version.h"

namespace tovak {
namespace {

AccessorFailure& Last() {
  static AccessorFailure last;
  return last;
}

}  // namespace

void AccessorFailed(const char* procedure, const char* module, const std::string& description,
                    ErrorFlag* flag) {
  if (flag != nullptr) *flag = -1;
  Last() = {procedure, description};
  // The line's own failure is not reported: logging never fails outward.
  LogError(procedure, kProgramVersion, module, description, kErrorLogFile);
}

const AccessorFailure& LastAccessorFailure() { return Last(); }

}  // namespace tovak
