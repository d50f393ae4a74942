// The post's entry written to the spool. The rules are stated in spool_writer.h.
#include "spool/spool_writer.h"

#include <cstdint>
#include <optional>

namespace tovak::spool {
namespace {

// What was done with a spool that has grown since it was judged: the judgement, or why it no
// longer stands. kGrewTorn: a writer is in the middle of an entry there (the file walked on from
// what it gained ends torn).
Decision JudgeGrowth(const Plan& plan, const platform::File& file, int64_t size) {
  const Decision& judged = plan.decision;
  Decision now = judged;
  now.action = Action::kAppend;
  const bool replace = judged.action != Action::kAppend;
  if (judged.walk.tail != Tail::kNone &&
      WalkSpool(size, ReaderOf(file), judged.walk.whole_end).tail == Tail::kNone) {
    // The torn entry was another writer's at work, finished since.
    now.reason = replace ? Reason::kAppendedSince : Reason::kFinishedSince;
    return now;
  }
  // Whole entries appended after the end as judged (after an old tear, too) are no writer at
  // work: the tail as judged stands, and is logged as it was judged.
  if (WalkSpool(size, ReaderOf(file), judged.walk.size).tail == Tail::kNone) {
    if (replace) now.reason = Reason::kAppendedSince;
    return now;
  }
  now.reason = Reason::kGrewTorn;
  return now;
}

}  // namespace

EntryWrite WriteEntry(const Plan& plan, PendingAppend* out, const std::string& entry,
                      const Timing& timing) {
  EntryWrite write;
  const Decision& judged = plan.decision;
  const platform::File& file = out->file();
  std::optional<platform::FileStamp> stamp;
  write.status = out->Measure(&stamp);
  if (!write.status.ok()) return write;
  const bool same_file = plan.stamp && stamp->SameFile(*plan.stamp);
  Reason why_not = Reason::kWholeSpool;  // why a proposed cut or restore is not made after all
  if (judged.action != Action::kAppend && same_file) {
    bool written = false;
    write.status = out->WriteOver(judged.walk.whole_end, plan.restored + entry,
                                  static_cast<int64_t>(plan.restored.size()),
                                  judged.action == Action::kCut, *plan.stamp, true, &written);
    if (!write.status.ok() || written) {
      if (written) write.decision = judged;
      return write;
    }
    write.status = out->Measure(&stamp);
    if (!write.status.ok()) return write;
    why_not = *stamp == *plan.stamp ? Reason::kNoHold : Reason::kChangedSinceJudged;
  }
  if (!same_file) {
    // Removed (and made anew by the open) or replaced: the file there now gets the entry.
    if (plan.stamp) {
      write.decision.path = judged.path;
      write.decision.reason = Reason::kRemovedOrReplaced;
    }
  } else if (stamp->size > judged.walk.size) {
    write.decision = JudgeGrowth(plan, file, stamp->size);
    if (write.decision.reason == Reason::kGrewTorn) {
      // Its entry may have begun in the tail as judged or after it: either walk may end whole.
      WaitForWholeEnd(file, {judged.walk.whole_end, judged.walk.size}, timing.settle_ms);
    }
  } else {
    write.decision = judged;
    if (why_not != Reason::kWholeSpool) {
      write.decision.action = Action::kAppend;
      write.decision.reason = why_not;
    }
  }
  int64_t at = 0;
  write.status = out->Append(entry, &at);
  return write;
}

}  // namespace tovak::spool
