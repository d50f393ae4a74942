// The data accessors' failure path: one error log line, and the caller's flag set to -1.
#include "bbsdata/accessor.h"

#include "common/error_log.h"
#include "common/program_version.h"

namespace tovak {

void AccessorFailed(const char* procedure, const char* module, const std::string& description,
                    ErrorFlag* flag) {
  if (flag != nullptr) {
    flag->value = -1;
    flag->description = description;
  }
  // The line's own failure is not reported: logging never fails outward.
  LogError(procedure, kProgramVersion, module, description, kErrorLogFile);
}

}  // namespace tovak
