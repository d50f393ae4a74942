// The mended form of a spool, as the spool unit's survey tells it (spool/spool_survey.h): every
// whole entry of the original in its order, including the entries after damage; each torn entry
// whose message is whole in its base written whole from there; nothing else. The bytes that are
// no whole entry leave the spool (the backup keeps them) and each run of them is named. The words
// for what the survey finds are here too, so that --check says what --repair does.
#ifndef TOVAK_DUMP_SPOOL_REPAIR_H_
#define TOVAK_DUMP_SPOOL_REPAIR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/sys_paths.h"
#include "dump/repair_failure.h"
#include "platform/status.h"
#include "spool/spool_format.h"
#include "spool/spool_survey.h"

namespace tovak::dump {

struct SpoolRepairReport {
  std::vector<std::string> lines;  // one per action, for an operator
  int64_t kept = 0;                // whole entries before any damage
  int64_t salvaged = 0;            // whole entries after damage
  int64_t restored = 0;            // torn entries written whole from their base
  int64_t dropped_runs = 0;
  int64_t dropped_bytes = 0;
  int64_t size = 0;   // the mended spool's length
  bool lost = false;  // a dropped run may hold a message no copy has whole (named in `lines`)
  bool Needed() const { return dropped_runs > 0 || restored > 0; }
};

// Receives the mended spool's bytes in order; a failed write stops the repair.
using SpoolSink = std::function<platform::Status(std::string_view bytes)>;

// Mends the spool of `size` bytes read through `read`. `bases` are the board's message bases, or
// null where the board's tables could not be read (then no message is looked up in its base).
// `name` names the spool in the lines. Writes the mended bytes to `write` when it is given. False
// on a read error or a failed write (`*failure` says which).
bool RepairSpool(const std::string& name, int64_t size, const spool::ReadAt& read,
                 spool::Bases* bases, const SpoolSink& write, SpoolRepairReport* report,
                 RepairFailure* failure);

// What the repair does with a piece of damage, as --check says it beforehand and the repair says
// it `done`: where it is, what it holds, and for damage that reaches the end of the file (`size`)
// the byte to cut the file at by hand where the repair cannot run (a full disk), said by --check
// and by a `dry_run`, not by a repair that ran.
std::string DamageWords(const spool::Piece& piece, bool bases, int64_t size, bool done,
                        bool dry_run = false);

// Whether the repair drops bytes that may hold a message no copy has whole.
bool DamageLoses(const spool::Piece& piece);

// "1 entry", "2 entries": `many` is the plural of `one`. For the repair's lines.
std::string Count(int64_t n, const char* one, const char* many);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_SPOOL_REPAIR_H_
