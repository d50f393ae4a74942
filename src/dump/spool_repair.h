// The mended form of a spool: every whole entry of the original in its order, including the
// entries after a tear; each torn entry whose message is whole in its base written whole from
// there; nothing else. The bytes that are no whole entry leave the spool (the backup keeps them)
// and each run of them is named.
//
// An entry after damage is kept only on evidence that it is a board's entry and not bytes of a
// text that happen to read as a header: where the board's tables are at hand, its DatabaseName
// names one of the board's databases; without them, its DatabaseName is text and a chain of such
// entries from it ends exactly at the end of the file. Inside a torn header that is one stored in
// its base no entry is looked for: it is surely a header, and its own fields, read a few bytes on,
// make the header of a short text (inside any other, such a "header" holds binary bytes in its
// DatabaseName, which the evidence refuses).
#ifndef TOVAK_DUMP_SPOOL_REPAIR_H_
#define TOVAK_DUMP_SPOOL_REPAIR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/sys_paths.h"
#include "dump/repair_failure.h"
#include "dump/repair_spool_view.h"
#include "platform/status.h"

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

// Mends the spool of `size` bytes read through `read`. `board` is the board's directory table,
// or null where it could not be read (then no message is looked up in its base). `name` names
// the spool in the lines. Writes the mended bytes to `write` when it is given. False on a read
// error or a failed write (`*failure` says which).
bool RepairSpool(const std::string& name, int64_t size, const spool_view::ReadAt& read,
                 const SysPathsRecord* board, const SpoolSink& write, SpoolRepairReport* report,
                 RepairFailure* failure);

// "1 entry", "2 entries": `many` is the plural of `one`. For the repair's lines.
std::string Count(int64_t n, const char* one, const char* many);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_SPOOL_REPAIR_H_
