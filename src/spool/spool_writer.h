// The writing of a post's entry to the spool files SPOOL.NET and VALIDATE.0, by the judgement made
// before the post wrote anything (spool_judge.h). It writes through the PendingAppend it is handed
// and calls nothing above it; the caller logs what it answers.
//
// Rules for the write (rules 1 to 3 are spool_judge.h's):
// 4. The spool is held (a write lease, or a handle that denies writers) from the judgement to the
//    entry's flush wherever a hold can be had (the posting run takes it, message_base.h), so no
//    entry lands between another writer's two pieces. A cut or a restore is made only under that
//    hold, still standing when asked just before, from a last look under it, which must find the
//    file judged, unchanged, through the flush. Otherwise, and for every other entry, the entry
//    is appended where the file ends, in one write of the system's append mode, so it covers no
//    byte of another writer's. A spool that has grown since it was judged is judged on what it
//    gained: whole entries after it are appended to; a torn end there is a writer at work, given
//    the one wait (5 seconds at most) before the append.
// 5. A take-back of the post's entry is made under the same hold, only while the file still ends
//    where the post's bytes end, and keeps a restored entry; where no hold can be had the entry
//    stays (pending_append.h does the writing).
#ifndef TOVAK_SPOOL_SPOOL_WRITER_H_
#define TOVAK_SPOOL_SPOOL_WRITER_H_

#include <string>

#include "bbsdata/pending_append.h"
#include "platform/status.h"
#include "spool/spool_judge.h"

namespace tovak::spool {

// The entry written, and what was done with the spool, for the error log (Describe).
struct EntryWrite {
  platform::Status
      status;         // failed: the PendingAppend says what failed, and took back what it could
  Decision decision;  // kWholeSpool: nothing to log
};

// Writes the post's `entry` (header and text) to the spool by rules 4 and 5, through `out`, open
// at the plan's path (created when missing) and held where a hold could be had. A cut or restore
// is made only under a hold on `out` that still stands, and only while the file under it is still
// the one judged; otherwise the entry is appended where the file ends. Nothing is logged here.
EntryWrite WriteEntry(const Plan& plan, PendingAppend* out, const std::string& entry,
                      const Timing& timing = {});

}  // namespace tovak::spool

#endif  // TOVAK_SPOOL_SPOOL_WRITER_H_
