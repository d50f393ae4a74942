// The judgement of the spool's tail, the restore from the base and the place of a new entry. The
// rules are stated in spool.h.
#include "bbsdata/spool.h"

#include <algorithm>

#include "bbsdata/databases.h"
#include "bbsdata/message_base_files.h"
#include "common/strings.h"
#include "platform/clock.h"

namespace tovak::spool {
namespace {

namespace mh = message_header;
constexpr int kPollMs = 100;

// Whether an entry that starts at `at`, before the tail, and ends inside it is surely one: a walk
// that lost step inside it (an old tear before it claimed more text than it has) took its last
// bytes for the tail. The evidence holds for every entry, the board's too, whatever its
// DatabaseName and whatever the fields this program leaves NUL hold: its TextOffset and
// TextLength lie in bytes the walk passed as the last whole entry's text. There a length of at
// most kMaxEntryText has a NUL high byte, which no text holds, so the last bytes of a text never
// make such an "entry" with the torn header's first bytes. Where those fields lie inside the
// tail they are the torn bytes' own, and a name of the board's databases is the only evidence
// (JudgeStructure); a torn header stored in its base is surely a header, so the walk is in step
// there and nothing runs across it.
bool FieldsInLastText(int64_t at, const Walk& walk, bool header_stored) {
  return !header_stored && walk.last_start >= 0 &&
         at + int64_t{mh::kTextOffset.offset} >= walk.last_start + kHeaderSize &&
         at + int64_t{mh::kTextLength.offset} + 4 <= walk.whole_end;
}

const char kCheck[] = ": check the spool with tovak-dump --check";

// Asks `done` every kPollMs until it answers true or `ms` have passed on the run's own clock
// (never on the local clock); whether it answered true. It is asked at least once.
template <typename Done>
bool PollUntil(int ms, Done done) {
  const int64_t start = platform::MonotonicMs();
  for (;;) {
    if (done()) return true;
    const int64_t left = ms - (platform::MonotonicMs() - start);
    if (left <= 0) return false;
    platform::SleepMs(static_cast<int>(std::min<int64_t>(left, kPollMs)));
  }
}

// Polls until the spool, walked on from `from`, ends with a whole entry, for `ms` at most. The
// file's length at the end, or -1 when it cannot be measured.
int64_t WaitForWholeEnd(const platform::File& file, int64_t from, int ms) {
  int64_t size = -1;
  PollUntil(ms, [&] {
    const auto now = file.Size();
    size = now ? *now : -1;
    return !now || WalkSpool(*now, ReaderOf(file), from).tail == Tail::kNone;
  });
  return size;
}

// Whether the spool stays the same file, with the same length and write time, across one wait of
// `ms` (looked at by its path, so a file put in its place shows).
bool StandsUnchanged(const std::string& path, const platform::FileStamp& stamp, int ms) {
  return !PollUntil(ms, [&] {
    const auto now = platform::StampOf(path);
    return !now || !(*now == stamp);
  });
}

// Whether another process holds the spool open for writing; when one does, waits `ms` at most
// for it to close the file.
bool WaitForWriterToClose(const std::string& path, int ms) {
  bool seen = false;
  PollUntil(ms, [&] {
    platform::File probe;
    if (probe.OpenDenyingWriters(path) != platform::WriterState::kWriting) return true;
    seen = true;
    return false;
  });
  return seen;
}

bool SameTail(const Walk& a, const Walk& b) {
  return a.size == b.size && a.whole_end == b.whole_end && a.tail == b.tail;
}

std::string NothingCut(const std::string& finding, const std::string& why) {
  return finding + "; " + why + ", so nothing was cut and the new entry goes at the end" + kCheck;
}

}  // namespace

Structure JudgeStructure(const Walk& walk, std::string_view window, int64_t window_at,
                         bool header_stored, const NamesDatabase& names_database) {
  switch (walk.tail) {
    case Tail::kNone:
      return {false, "it ends with a whole entry"};
    case Tail::kLostStep:
      return {false, "its entries cannot be told apart there"};
    case Tail::kUnreadable:
      return {false, "it cannot be read"};
    case Tail::kTorn:
      break;
  }
  const int64_t w = walk.whole_end;
  if (walk.size - w > kHeaderSize + kMaxEntryText) return {false, "it is longer than any entry"};
  // The backward scan tests every start in the window; a start inside the tail needs no chain:
  // any whole entry there forbids the cut. Not taken: the tail's own start (its entry runs past
  // the end), and for a header stored in its base every byte inside it. Inside another whole torn
  // header, its own TextOffset and TextLength read a few bytes on make the header of a short
  // text; those "entries" hold the binary TextOffset in their DatabaseName, so there only entries
  // whose DatabaseName is text count.
  const int64_t skip_to = header_stored ? w + kHeaderSize : w + 1;
  const int64_t named_to = walk.header_whole ? w + kHeaderSize : w;
  int64_t inside = -1;  // the earliest whole entry inside the tail
  int64_t across = -1;  // the earliest board entry that starts before the tail and ends in it
  int64_t named = -1;   // the one of them that most looks like a header
  const int64_t reaching = ScanBackward(window, 0, [&](int64_t i, int64_t end) {
    const int64_t at = i + window_at;
    const auto start = static_cast<size_t>(i);
    if (at >= w && at < skip_to) return false;
    const std::string_view name = DatabaseNameAt(window, start);
    if (at > w && at < named_to && !NameIsText(name)) return false;
    if (at > w) inside = at;
    if (at < w && end + window_at > w &&
        (FieldsInLastText(at, walk, header_stored) || (NameIsText(name) && names_database(name)))) {
      across = at;
      // The one to name: a header's marker field is 1 in every entry, and rarely so in bytes that
      // only look like a header.
      if (HeaderAt(window, start).Int16(mh::kMarker) == 1 || named < 0) named = at;
    }
    return true;
  });
  const int64_t first = reaching < 0 ? -1 : reaching + window_at;  // a chain that reaches the end
  if (inside >= 0) {
    return {false,
            "a whole entry lies inside it from byte " + std::to_string(inside + 1) +
                " (an old tear with entries after it)",
            named};
  }
  if (first >= 0) {
    return {false,
            "whole entries from byte " + std::to_string(first + 1) +
                " reach the end of the file across it (the walk may have lost step)",
            named};
  }
  if (across >= 0) {
    // Bytes after it (a stray NUL byte, another tear) keep its chain from the end.
    return {false,
            "a whole entry from byte " + std::to_string(across + 1) +
                " runs into it (the walk may have lost step)",
            named};
  }
  return {true, ""};
}

std::optional<std::pair<int64_t, MessageHeaderRecord>> EntryIntoTail(const platform::File& file) {
  const auto size = file.Size();
  if (!size) return std::nullopt;
  const Walk walk = WalkSpool(*size, ReaderOf(file));
  if (walk.tail != Tail::kTorn || walk.size - walk.whole_end > kHeaderSize + kMaxEntryText) {
    return std::nullopt;
  }
  const int64_t window_at = TailWindowStart(walk.whole_end);
  const auto window = ReadExactly(file, window_at, walk.size - window_at);
  if (!window) return std::nullopt;
  const Structure structure =
      JudgeStructure(walk, *window, window_at, false, [](std::string_view) { return false; });
  if (structure.runs_into < 0) return std::nullopt;
  return std::pair{structure.runs_into,
                   HeaderAt(*window, static_cast<size_t>(structure.runs_into - window_at))};
}

BaseCopy EntryFromBase(const SysPathsRecord& paths, const MessageHeaderRecord& header,
                       std::string_view torn_text) {
  const std::string name = Trim(header.Text(mh::kDatabaseName));
  ErrorFlag flag = 0;
  if (name.empty() || FindDatabaseNo(paths, name, &flag) == 0) {
    return {"", "its database \"" + name + "\" is not one of " + DatabaseFile(paths)};
  }
  const MessagePaths files = MessageBasePaths(paths, name, 0);
  platform::File dat;
  const auto dat_size = dat.Open(files.dat, platform::OpenMode::kRead) ? dat.Size() : std::nullopt;
  if (!dat_size) return {"", files.dat + " cannot be read"};
  // Every record is read: the message's own header must be there, and no other header may claim a
  // byte of its text (a power cut that lost the text, and the board's imports since landing
  // there, leave the header pointing at other messages' texts).
  const int64_t offset = int64_t{header.Int32(mh::kTextOffset)} - 1;
  const int64_t length = header.Int32(mh::kTextLength);
  constexpr int64_t kRecords = 64;
  bool found = false;
  bool claimed = false;  // another header claims a byte of the text
  for (int64_t end = *dat_size / kHeaderSize * kHeaderSize; end > 0;) {
    const int64_t start = std::max<int64_t>(0, end - kRecords * kHeaderSize);
    const auto bytes = ReadExactly(dat, start, end - start);
    if (!bytes) return {"", files.dat + " cannot be read"};
    for (int64_t at = end - start - kHeaderSize; at >= 0; at -= kHeaderSize) {
      const std::string_view record(bytes->data() + at, kHeaderSize);
      if (!found && record == std::string_view(reinterpret_cast<const char*>(header.bytes.data()),
                                               kHeaderSize)) {
        found = true;
        continue;
      }
      const MessageHeaderRecord other = HeaderAt(record, 0);
      const int64_t other_at = int64_t{other.Int32(mh::kTextOffset)} - 1;
      const int64_t other_length = other.Int32(mh::kTextLength);
      claimed = claimed || (other_at >= 0 && other_length > 0 && other_at < offset + length &&
                            offset < other_at + other_length);
    }
    end = start;
  }
  if (!found) return {"", files.dat + " holds no header equal to it"};
  BaseCopy copy;
  copy.header_stored = true;
  if (claimed) {
    copy.why_not = "another header of " + files.dat + " claims bytes of its text";
    return copy;
  }
  platform::File bin;
  const auto bin_size = bin.Open(files.bin, platform::OpenMode::kRead) ? bin.Size() : std::nullopt;
  const auto text =
      bin_size && offset + length <= *bin_size ? ReadExactly(bin, offset, length) : std::nullopt;
  if (!text) {
    copy.why_not = "its text does not lie wholly inside " + files.bin;
  } else if (text->compare(0, torn_text.size(), torn_text) != 0) {
    copy.why_not = "its text in " + files.bin + " does not begin with the torn text";
  } else if (text->find('\0') != std::string::npos) {
    copy.why_not = "its text in " + files.bin + " holds NUL bytes where text was lost";
  } else {
    copy.entry = Bytes(header) + *text;
  }
  return copy;
}

namespace {

// Judges the spool once. Without `may_wait` the one wait has been spent: a cut or restore is
// proposed only while the system keeps writers out. `*waited` tells whether this judgement waited.
Plan JudgeOnce(const std::string& path, const SysPathsRecord& paths, const Timing& timing,
               bool may_wait, bool* waited) {
  *waited = false;
  Plan plan;
  plan.path = path;
  platform::File file;
  // A spool that is missing, or cannot be opened or measured now, is left to the write.
  if (!file.Open(path, platform::OpenMode::kRead)) return plan;
  plan.stamp = file.StampAtOpen();
  if (!plan.stamp) return plan;
  plan.walk = WalkSpool(plan.stamp->size, ReaderOf(file));
  const Walk& walk = plan.walk;
  if (walk.tail == Tail::kNone) return plan;

  plan.tail = DescribeTail(path, walk);
  const std::string& tail = plan.tail;
  // A torn entry whose message is whole in its base: its bytes are the beginning of that entry, so
  // writing the entry whole over them removes no byte, whatever they may look like inside.
  BaseCopy copy;
  if (walk.tail == Tail::kTorn && walk.header_whole) {
    const auto torn_text =
        ReadExactly(file, walk.whole_end + kHeaderSize, walk.size - walk.whole_end - kHeaderSize);
    copy = torn_text ? EntryFromBase(paths, walk.torn_header, *torn_text)
                     : BaseCopy{"", "it cannot be read"};
  }
  const int64_t window_at = TailWindowStart(walk.whole_end);
  const auto window = walk.tail == Tail::kTorn ? ReadExactly(file, window_at, walk.size - window_at)
                                               : std::optional<std::string>("");
  if (!window) {
    plan.finding = NothingCut(tail, "it cannot be read");
    return plan;
  }
  const auto names_database = [&paths](std::string_view name) {
    ErrorFlag flag = 0;
    return FindDatabaseNo(paths, name, &flag) != 0;
  };
  if (const Structure structure =
          JudgeStructure(walk, *window, window_at, copy.header_stored, names_database);
      copy.entry.empty() && !structure.torn_append) {
    plan.finding = NothingCut(tail, structure.why_not);
    return plan;
  }

  // A cut or a restore is proposed.
  // No writer at work: asked of the system, or seen on the run's own clock.
  platform::File guard;
  const platform::WriterState writers =
      timing.ask_system ? guard.OpenDenyingWriters(path) : platform::WriterState::kUnknown;
  if (writers == platform::WriterState::kWriting) {
    // Give it the one wait to finish its entry, so the new one does not go in the middle of it.
    if (may_wait) {
      WaitForWholeEnd(file, walk.whole_end, timing.settle_ms);
      *waited = true;
    }
    plan.finding = NothingCut(tail, "another program holds the spool open for writing");
    return plan;
  }
  if (writers == platform::WriterState::kUnknown && !may_wait) {
    plan.finding =
        NothingCut(tail, "a program was writing to the spool and none can be ruled out now");
    return plan;
  }
  Walk again;
  if (writers == platform::WriterState::kNone) {
    // Writers are kept out while the guard is open: the file walked through it is the one judged.
    if (const auto stamp = guard.StampAtOpen(); stamp && *stamp == *plan.stamp) {
      again = WalkSpool(stamp->size, ReaderOf(guard));
    }
    if (!guard.WritersKeptOut()) again = {};
  } else if (may_wait) {
    *waited = true;
    if (StandsUnchanged(path, *plan.stamp, timing.settle_ms)) {
      if (const auto size = file.Size()) again = WalkSpool(*size, ReaderOf(file));
    }
  }
  if (!SameTail(again, walk)) {
    plan.finding = NothingCut(tail, "the spool changed while the post looked at it");
    return plan;
  }
  if (!copy.entry.empty()) {
    plan.action = Action::kRestore;
    plan.restored = std::move(copy.entry);
    plan.finding = tail +
                   "; the message is whole in its base, so its entry was written again "
                   "whole from there in place of them";
  } else {
    plan.action = Action::kCut;
    plan.finding = tail + "; they were cut";
    if (walk.header_whole) {
      plan.finding +=
          ": the message is not whole in its base (" + copy.why_not + "): post that message again";
    }
  }
  return plan;
}

}  // namespace

Plan JudgeSpool(const std::string& path, const SysPathsRecord& paths, const Timing& timing) {
  bool waited = false;
  Plan plan = JudgeOnce(path, paths, timing, true, &waited);
  // A spool that ends torn where nothing is cut may still have a writer in the middle of an entry
  // (the board writes a header and its text in two writes, and its earlier tear keeps the post
  // from cutting): the new entry must not go between them. Such a writer is given the one wait,
  // and the spool is judged again as it stands after it.
  if (!waited && plan.action == Action::kAppend && plan.walk.tail != Tail::kNone &&
      timing.ask_system && WaitForWriterToClose(path, timing.settle_ms)) {
    plan = JudgeOnce(path, paths, timing, false, &waited);
  }
  return plan;
}

namespace {

// What the log says of a spool that has grown since it was judged, and whether a writer is in the
// middle of an entry there (the file walked on from what it gained ends torn).
std::string JudgeGrowth(const Plan& plan, const platform::File& file, int64_t size,
                        bool* writer_at_work) {
  *writer_at_work = false;
  const bool replace = plan.action != Action::kAppend;
  const std::string appended =
      NothingCut(plan.tail, "another program appended to the spool since the post looked at it");
  if (plan.walk.tail != Tail::kNone &&
      WalkSpool(size, ReaderOf(file), plan.walk.whole_end).tail == Tail::kNone) {
    // The torn entry was another writer's at work, finished since.
    return replace ? appended
                   : plan.tail + "; another program has finished it since, so nothing was cut";
  }
  // Whole entries appended after the end as judged (after an old tear, too) are no writer at
  // work: the tail as judged stands, and is logged as it was judged.
  if (WalkSpool(size, ReaderOf(file), plan.walk.size).tail == Tail::kNone) {
    if (plan.tail.empty()) return "";
    return replace ? appended : plan.finding;
  }
  *writer_at_work = true;
  return plan.path +
         " grew since the post looked at it and ended torn; after a wait the new entry goes at "
         "the end" +
         std::string(kCheck);
}

}  // namespace

EntryWrite WriteEntry(const Plan& plan, PendingAppend* out, const std::string& entry,
                      const Timing& timing) {
  EntryWrite write;
  const platform::File& file = out->file();
  std::optional<platform::FileStamp> stamp;
  write.status = out->Measure(&stamp);
  if (!write.status.ok()) return write;
  const bool same_file = plan.stamp && stamp->SameFile(*plan.stamp);
  std::string why_not;  // why a proposed cut or restore is not made after all
  if (plan.action != Action::kAppend && same_file) {
    bool written = false;
    write.status = out->WriteOver(plan.walk.whole_end, plan.restored + entry,
                                  static_cast<int64_t>(plan.restored.size()),
                                  plan.action == Action::kCut, *plan.stamp, true, &written);
    if (!write.status.ok() || written) {
      if (written) write.note = plan.finding;
      return write;
    }
    write.status = out->Measure(&stamp);
    if (!write.status.ok()) return write;
    why_not = *stamp == *plan.stamp
                  ? "another program has the spool open, so no writer could be held off it"
                  : "the spool changed since the post looked at it";
  }
  if (!same_file) {
    // Removed (and made anew by the open) or replaced: the file there now gets the entry.
    if (plan.stamp) {
      write.note = plan.path +
                   " was removed or replaced since the post looked at it; the new entry goes at "
                   "the end of the file there now";
    }
  } else if (stamp->size > plan.walk.size) {
    bool writer_at_work = false;
    write.note = JudgeGrowth(plan, file, stamp->size, &writer_at_work);
    if (writer_at_work) {
      // Its entry may have begun in the tail as judged or after it: either walk may end whole.
      PollUntil(timing.settle_ms, [&] {
        const auto size = file.Size();
        return !size || WalkSpool(*size, ReaderOf(file), plan.walk.whole_end).tail == Tail::kNone ||
               WalkSpool(*size, ReaderOf(file), plan.walk.size).tail == Tail::kNone;
      });
    }
  } else if (!why_not.empty()) {
    write.note = NothingCut(plan.tail, why_not);
  } else {
    write.note = plan.finding;
  }
  int64_t at = 0;
  write.status = out->Append(entry, &at);
  return write;
}

}  // namespace tovak::spool
