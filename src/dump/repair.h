// tovak-dump --repair: mends a spool file or a message base from the other copy of each message and
// puts the mended file in place of the original in one step, keeping the original beside it. This
// is the one mode of the program that changes messages already stored; a sysop runs it, never a
// post.
#ifndef TOVAK_DUMP_REPAIR_H_
#define TOVAK_DUMP_REPAIR_H_

#include <functional>
#include <string>

#include "dump/repair_failure.h"

namespace tovak::dump {

// The exit status for another program writing the file: try again.
inline constexpr int kStatusBusy = 75;

struct DumpIdentity;

struct RepairOptions {
  bool dry_run = false;  // the same report, nothing written
  // How long to wait for a post that holds the run lock.
  int lock_wait_ms = 30000;
  // Started as root in a folder root owns, the run stays root: a file whose folder or link
  // target's folder belongs to another user is refused.
  const DumpIdentity* identity = nullptr;
};

using LineSink = std::function<void(const std::string& line)>;

// Repairs the file `path` (a spool file, or a base named by its .DAT), telling each action and a
// summary on `say`. The board's tables are read from the current folder when they are there, and
// only read. Exit status: 0 the file is whole afterwards (or was), 1 repaired but something no copy
// holds whole was dropped (named), 2 cannot repair (nothing changed), kStatusBusy another program
// is writing it; for 2 and kStatusBusy `*failure` says why (and for 1 where a base was mended
// only in part).
int RepairFile(const std::string& path, const RepairOptions& options, const LineSink& say,
               RepairFailure* failure);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_REPAIR_H_
