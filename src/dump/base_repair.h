// The mended form of a message base. The board finds a message by its record's place in <db>.DAT,
// so no record is removed or moved: a torn part-record at the very end of <db>.DAT is cut, and a
// header whose text lies past the end of <db>.BIN or holds NUL bytes (text lost) gets its text
// back from a whole spool entry with the very same header. That is done only where no other
// header claims a byte written, every byte already there that is not NUL equals the spool's, and
// a gap before the text is filled with NUL bytes. Anything no copy holds whole stays and is named.
#ifndef TOVAK_DUMP_BASE_REPAIR_H_
#define TOVAK_DUMP_BASE_REPAIR_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_header.h"
#include "bbsdata/sys_paths.h"
#include "dump/repair.h"
#include "dump/repair_failure.h"
#include "platform/status.h"
#include "spool/spool_format.h"
#include "spool/spool_survey.h"

namespace tovak::dump {

// A text to write into <db>.BIN at the 0-based `offset`.
struct TextMend {
  int64_t offset = 0;
  std::string text;
};

struct BaseRepairPlan {
  std::vector<std::string> lines;  // one per action, for an operator
  int64_t records = 0;             // whole records of <db>.DAT
  int64_t torn_tail = 0;           // bytes of a part-record at its end, to cut
  // A torn record completed instead: `completion` goes in after its `torn_at` + its bytes, so a
  // whole header after it starts on the next record boundary.
  int64_t torn_at = -1;
  std::string completion;
  std::vector<TextMend> mends;  // in the order of their offsets, none overlapping
  int64_t text_size = 0;        // <db>.BIN's length after the mends
  int64_t not_mended = 0;       // messages no copy holds whole (named in `lines`)
  bool Needed() const { return torn_tail > 0 || !completion.empty() || !mends.empty(); }
};

// Finds whole spool copies: `(*texts)[i]` the text of a whole spool entry whose header is
// byte for byte `headers[i]`, empty where there is none.
using SpoolCopies = std::function<void(const std::vector<MessageHeaderRecord>& headers,
                                       std::vector<std::string>* texts)>;

// Finds the whole spool entries whose header begins with `first_bytes` (a torn record's).
using SpoolHeaders = std::function<std::vector<spool::SpoolEntry>(std::string_view first_bytes)>;

// Judges the base of `dat_size` header bytes and `bin_size` text bytes. `copies` and `headers` are
// null where the spools cannot be looked at. A torn record at the end of <db>.DAT, or before a
// whole header at its end (an appending tool wrote on after a tear), is completed from a whole
// spool entry whose header begins with its bytes, whose text <db>.BIN holds at that header's
// place and which no whole header of <db>.DAT equals; else the one at the end is cut and the one
// before a whole header is completed with NUL bytes (named). False on a read error (`*failure`
// says which).
bool PlanBaseRepair(const std::string& name, int64_t dat_size, const spool::ReadAt& read_dat,
                    int64_t bin_size, const spool::ReadAt& read_bin, const SpoolCopies& copies,
                    BaseRepairPlan* plan, RepairFailure* failure,
                    const SpoolHeaders& headers = nullptr);

// PlanBaseRepair's judgement of a torn record of <db>.DAT alone (`dat_size` is no whole number of
// records): its lines and not_mended, and torn_tail or torn_at and completion. For --check, which
// says what the repair does with it.
bool PlanTornRecord(const std::string& name, int64_t dat_size, const spool::ReadAt& read_dat,
                    int64_t bin_size, const spool::ReadAt& read_bin, const SpoolHeaders& headers,
                    BaseRepairPlan* plan, RepairFailure* failure);

// Writes the mended <db>.DAT of `plan` from the original of `dat_size` bytes read through
// `read_dat` to `write` (offset, bytes), in blocks; as WriteMendedText.
bool WriteMendedHeaders(int64_t dat_size, const spool::ReadAt& read_dat, const BaseRepairPlan& plan,
                        const std::function<platform::Status(int64_t, const std::string&)>& write,
                        platform::Status* failed);

// Writes the mended <db>.BIN of `plan` from the original read through `read_bin` to `write`
// (offset, bytes), in blocks. False on a failure, with the read or write that failed in `*failed`
// (left a success for a read cut short, which is no failure of the system).
bool WriteMendedText(int64_t bin_size, const spool::ReadAt& read_bin, const BaseRepairPlan& plan,
                     const std::function<platform::Status(int64_t, const std::string&)>& write,
                     platform::Status* failed);

// Repairs the base named by its .DAT at `dat_path`, as RepairFile does; `board` is the board's
// directory table or null. `bin_path` is its .BIN where that is not the one beside `dat_path` (the
// target of a link the board opens by the name beside the .DAT).
int RepairBase(const std::string& dat_path, const SysPathsRecord* board,
               const RepairOptions& options, const LineSink& say, RepairFailure* failure,
               const std::string& bin_path = "");

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_BASE_REPAIR_H_
