// The judgement of the spool's tail and the restore from the base. The rules are stated in
// spool_judge.h.
#include "spool/spool_judge.h"

#include <algorithm>
#include <vector>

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

}  // namespace

Structure JudgeStructure(const Walk& walk, std::string_view window, int64_t window_at,
                         bool header_stored, const NamesDatabase& names_database) {
  switch (walk.tail) {
    case Tail::kNone:
      return {false, Reason::kWholeSpool};
    case Tail::kLostStep:
      return {false, Reason::kLostStep};
    case Tail::kUnreadable:
      return {false, Reason::kUnreadable};
    case Tail::kTorn:
      break;
  }
  const int64_t w = walk.whole_end;
  if (walk.size - w > kHeaderSize + kMaxEntryText) return {false, Reason::kLongerThanAnyEntry};
  // The backward scan tests every start in the window; a start inside the tail needs no chain:
  // any whole entry there forbids the cut. Not taken: the tail's own start (its entry runs past
  // the end), and for a header stored in its base every byte inside it. Inside another whole torn
  // header, its own TextOffset and TextLength read a few bytes on make the header of a short
  // text; those "entries" hold the binary TextOffset in their DatabaseName, so there only entries
  // whose DatabaseName is text count.
  const int64_t skip_to =
      header_stored && window_at <= w
          ? w + std::max<int64_t>(1, HeaderReach(window.substr(static_cast<size_t>(w - window_at))))
          : w + 1;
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
  if (inside >= 0) return {false, Reason::kEntryInside, inside, named};
  if (first >= 0) return {false, Reason::kChainAcross, first, named};
  // Bytes after it (a stray NUL byte, another tear) keep its chain from the end.
  if (across >= 0) return {false, Reason::kEntryRunsInto, across, named};
  return {true};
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
  int64_t dat_size = 0;
  if (!dat.Open(files.dat, platform::OpenMode::kRead).ok() || !dat.Size(&dat_size).ok()) {
    return {"", files.dat + " cannot be read"};
  }
  // Every record is read: the message's own header must be there, and no other header may claim a
  // byte of its text (a power cut that lost the text, and the board's imports since landing
  // there, leave the header pointing at other messages' texts).
  const int64_t offset = int64_t{header.Int32(mh::kTextOffset)} - 1;
  const int64_t length = header.Int32(mh::kTextLength);
  constexpr int64_t kRecords = 64;
  bool found = false;
  bool claimed = false;  // another header claims a byte of the text
  for (int64_t end = dat_size / kHeaderSize * kHeaderSize; end > 0;) {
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
  int64_t bin_size = 0;
  const bool measured =
      bin.Open(files.bin, platform::OpenMode::kRead).ok() && bin.Size(&bin_size).ok();
  const auto text =
      measured && offset + length <= bin_size ? ReadExactly(bin, offset, length) : std::nullopt;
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

BaseCopy EntryFromHeaderStart(const SysPathsRecord& paths, std::string_view first_bytes) {
  platform::File table;
  int64_t table_size = 0;
  const std::string table_path = DatabaseFile(paths);
  if (!table.Open(table_path, platform::OpenMode::kRead).ok() || !table.Size(&table_size).ok()) {
    return {"", table_path + " cannot be read"};
  }
  std::vector<std::string> names;
  for (int32_t n = 1; n <= table_size / int64_t{DatabaseRecord::kSize}; ++n) {
    ErrorFlag flag = 0;
    const std::string name = Trim(GetDatabaseCfg(paths, n, &flag).Text(databases::kDatabaseName));
    if (flag == 0 && !name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  int found = 0;
  MessageHeaderRecord header;
  for (const std::string& name : names) {
    const MessagePaths files = MessageBasePaths(paths, name, 0);
    platform::File dat;
    int64_t size = 0;
    if (!dat.Open(files.dat, platform::OpenMode::kRead).ok() || !dat.Size(&size).ok()) continue;
    const int64_t end = size / kHeaderSize * kHeaderSize;
    const int64_t start = std::max<int64_t>(0, end - kRestoreRecords * kHeaderSize);
    const auto bytes = ReadExactly(dat, start, end - start);
    if (!bytes) continue;
    for (int64_t at = 0; at < end - start; at += kHeaderSize) {
      if (bytes->compare(static_cast<size_t>(at), first_bytes.size(), first_bytes) == 0) {
        if (++found == 1) header = HeaderAt(*bytes, static_cast<size_t>(at));
      }
    }
  }
  if (found != 1) {
    return {"", found == 0 ? "no header among the last records of the bases begins with its bytes"
                           : std::to_string(found) +
                                 " headers among the last records of the bases begin with its "
                                 "bytes"};
  }
  return EntryFromBase(paths, header, "");
}

namespace {

// Judges the spool once. Without `may_wait` the one wait has been spent: a cut or restore is
// proposed only while the system keeps writers out. `*waited` tells whether this judgement waited.
Plan JudgeOnce(const std::string& path, const SysPathsRecord& paths, const Timing& timing,
               bool may_wait, bool* waited) {
  *waited = false;
  Plan plan;
  Decision& decision = plan.decision;
  decision.path = path;
  platform::File file;
  // A spool that is missing, or cannot be opened or measured now, is left to the write.
  if (!file.Open(path, platform::OpenMode::kRead)) return plan;
  plan.stamp = file.StampAtOpen();
  if (!plan.stamp) return plan;
  decision.walk = WalkSpool(plan.stamp->size, ReaderOf(file));
  const Walk& walk = decision.walk;
  if (walk.tail == Tail::kNone) return plan;
  const auto nothing_cut = [&](Reason why, int64_t byte = -1) {
    decision.reason = why;
    decision.byte = byte;
    return plan;
  };

  // A torn entry whose message is whole in its base: its bytes are the beginning of that entry, so
  // writing the entry whole over them removes no byte, whatever they may look like inside.
  BaseCopy copy;
  if (walk.tail == Tail::kTorn && walk.header_whole) {
    const auto torn_text =
        ReadExactly(file, walk.whole_end + kHeaderSize, walk.size - walk.whole_end - kHeaderSize);
    copy = torn_text ? EntryFromBase(paths, walk.torn_header, *torn_text)
                     : BaseCopy{"", "it cannot be read"};
  } else if (const int64_t torn = walk.size - walk.whole_end;
             walk.tail == Tail::kTorn && torn >= kRestorePrefix && torn < kHeaderSize) {
    // A header cut short through its SequenceNumber still tells its message: its bytes are the
    // start of the one header of the bases that begins with them.
    const auto first_bytes = ReadExactly(file, walk.whole_end, torn);
    if (first_bytes && first_bytes->find_first_not_of('\0') != std::string::npos) {
      decision.torn_name = NameTorn(*first_bytes);
      copy = EntryFromHeaderStart(paths, *first_bytes);
    }
  }
  const int64_t window_at = TailWindowStart(walk.whole_end);
  const auto window = walk.tail == Tail::kTorn ? ReadExactly(file, window_at, walk.size - window_at)
                                               : std::optional<std::string>("");
  if (!window) return nothing_cut(Reason::kUnreadable);
  const auto names_database = [&paths](std::string_view name) {
    ErrorFlag flag = 0;
    return FindDatabaseNo(paths, name, &flag) != 0;
  };
  if (const Structure structure =
          JudgeStructure(walk, *window, window_at, copy.header_stored, names_database);
      copy.entry.empty() && !structure.torn_append) {
    return nothing_cut(structure.why_not, structure.byte);
  }

  // A cut or a restore is proposed.
  // No writer at work: asked of the system, or seen on the run's own clock.
  platform::File guard;
  const platform::WriterState writers =
      timing.ask_system ? guard.OpenDenyingWriters(path) : platform::WriterState::kUnknown;
  if (writers == platform::WriterState::kWriting) {
    // Give it the one wait to finish its entry, so the new one does not go in the middle of it.
    if (may_wait) {
      WaitForWholeEnd(file, {walk.whole_end}, timing.settle_ms);
      *waited = true;
    }
    return nothing_cut(Reason::kWriterHoldsIt);
  }
  if (writers == platform::WriterState::kUnknown && !may_wait) {
    return nothing_cut(Reason::kWriterNotRuledOut);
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
    int64_t size = 0;
    if (StandsUnchanged(path, *plan.stamp, timing.settle_ms) && file.Size(&size).ok()) {
      again = WalkSpool(size, ReaderOf(file));
    }
  }
  if (!SameTail(again, walk)) return nothing_cut(Reason::kChangedWhileJudged);
  if (!copy.entry.empty()) {
    decision.action = Action::kRestore;
    decision.reason = Reason::kRestoredFromBase;
    plan.restored = std::move(copy.entry);
  } else {
    decision.action = Action::kCut;
    decision.reason = walk.header_whole || !decision.torn_name.empty() ? Reason::kTornCutMessageLost
                                                                       : Reason::kTornCut;
    decision.base_why = std::move(copy.why_not);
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
  if (!waited && plan.decision.action == Action::kAppend &&
      plan.decision.walk.tail != Tail::kNone && timing.ask_system &&
      WaitForWriterToClose(path, timing.settle_ms)) {
    plan = JudgeOnce(path, paths, timing, false, &waited);
  }
  return plan;
}

void WaitForWholeEnd(const platform::File& file, std::initializer_list<int64_t> from, int ms) {
  PollUntil(ms, [&] {
    int64_t size = 0;
    if (!file.Size(&size).ok()) return true;
    return std::any_of(from.begin(), from.end(), [&](int64_t at) {
      return WalkSpool(size, ReaderOf(file), at).tail == Tail::kNone;
    });
  });
}

std::string Describe(const Decision& d) {
  const auto byte = [&d] { return std::to_string(d.byte + 1); };
  const auto DescribeTail = [&d](const std::string& path, const Walk& walk) {
    return spool::DescribeTail(path, walk) + (d.torn_name.empty() ? "" : " (" + d.torn_name + ")");
  };
  const char* why = nullptr;  // why nothing was cut
  std::string why_at;         // the same, naming a byte
  switch (d.reason) {
    case Reason::kWholeSpool:
      return "";
    case Reason::kGrewTorn:
      return d.path +
             " grew since the post looked at it and ended torn; after a wait the new entry goes "
             "at the end: check the spool with tovak-dump --check";
    case Reason::kRemovedOrReplaced:
      return d.path +
             " was removed or replaced since the post looked at it; the new entry goes at the end "
             "of the file there now";
    case Reason::kTornCut:
      return DescribeTail(d.path, d.walk) + "; they were cut";
    case Reason::kTornCutMessageLost:
      return DescribeTail(d.path, d.walk) +
             "; they were cut: the message is not whole in its base (" + d.base_why +
             "): post that message again";
    case Reason::kRestoredFromBase:
      return DescribeTail(d.path, d.walk) +
             "; the message is whole in its base, so its entry was written again whole from there "
             "in place of them";
    case Reason::kFinishedSince:
      return DescribeTail(d.path, d.walk) +
             "; another program has finished it since, so nothing was cut";
    case Reason::kLostStep:
      why = "its entries cannot be told apart there";
      break;
    case Reason::kUnreadable:
      why = "it cannot be read";
      break;
    case Reason::kLongerThanAnyEntry:
      why = "it is longer than any entry";
      break;
    case Reason::kEntryInside:
      why_at = "a whole entry lies inside it from byte " + byte() +
               " (an old tear with entries after it)";
      break;
    case Reason::kChainAcross:
      why_at = "whole entries from byte " + byte() +
               " reach the end of the file across it (the walk may have lost step)";
      break;
    case Reason::kEntryRunsInto:
      why_at = "a whole entry from byte " + byte() + " runs into it (the walk may have lost step)";
      break;
    case Reason::kWriterHoldsIt:
      why = "another program holds the spool open for writing";
      break;
    case Reason::kWriterNotRuledOut:
      why = "a program was writing to the spool and none can be ruled out now";
      break;
    case Reason::kChangedWhileJudged:
      why = "the spool changed while the post looked at it";
      break;
    case Reason::kNoHold:
      why = "another program has the spool open, so no writer could be held off it";
      break;
    case Reason::kChangedSinceJudged:
      why = "the spool changed since the post looked at it";
      break;
    case Reason::kAppendedSince:
      why = "another program appended to the spool since the post looked at it";
      break;
  }
  return DescribeTail(d.path, d.walk) + "; " + (why ? std::string(why) : why_at) +
         ", so nothing was cut and the new entry goes at the end: check the spool with "
         "tovak-dump --check";
}

}  // namespace tovak::spool
