// tovak-dump run as root: it takes the board owner's identity through the same call as tovak,
// before it opens any named file or table, so that what it reads, writes and creates is what the
// board's user may, and a link that user planted leads nowhere the user could not go.
#ifndef TOVAK_DUMP_RUN_IDENTITY_H_
#define TOVAK_DUMP_RUN_IDENTITY_H_

#include <string>

#include "platform/process.h"

namespace tovak::dump {

struct DumpIdentity {
  platform::RunIdentity identity;
  std::string folder;  // the start folder, whose owner the run became (or which root owns)
};

// Takes the identity of the owner of the current folder where the run is root (the same call as
// tovak's) and says so on standard error when that is a terminal. False with `*error` when the
// change could not be made: the run must not go on.
bool TakeDumpIdentity(DumpIdentity* dump, std::string* error);

// Where the run took another identity and that identity may not open `path` (a base's .BIN
// included): the line that refuses it, naming the identity ("as user 65534, the owner of
// /srv/nelb: Permission denied"). Empty otherwise.
std::string RefusedAsOwner(const std::string& path, const DumpIdentity& dump);

// Where a root run stays root (its start folder is root's): the refusal of a repair of `path`
// whose folder, or whose link target's folder, belongs to another user, naming the folder and its
// owner. Empty otherwise.
std::string RootRepairRefusal(const std::string& path, const DumpIdentity& dump);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_RUN_IDENTITY_H_
