// Why tovak-dump --repair left a file as it was, or mended it only in part.
#ifndef TOVAK_DUMP_REPAIR_FAILURE_H_
#define TOVAK_DUMP_REPAIR_FAILURE_H_

#include <string>

#include "platform/status.h"

namespace tovak::dump {

// The reason in an operator's words and, where a file call failed, its Status, which names the
// step and the file (Status::Of) and gives the cause the line ends with. A refusal that is no
// failure of the system (another program writing the file, a post holding the run lock, a read
// cut short because the file was cut meanwhile) has the words alone.
struct RepairFailure {
  std::string why;
  platform::Status failed;

  // "<why>: <cause>", or the words alone.
  std::string Line() const { return failed.ok() ? why : why + ": " + failed.ToString(); }
};

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_REPAIR_FAILURE_H_
