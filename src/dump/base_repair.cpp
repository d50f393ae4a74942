// The repair of a message base: judged in one pass over <db>.DAT in blocks, keeping only the
// headers whose text is lost or past the end; where there are any, a second pass over <db>.DAT
// finds the headers that claim bytes of those texts. Then <db>.BIN and <db>.DAT are mended in
// that order, each through a kept original and a swap, so that a crash between the two leaves a
// pair the board reads. Memory grows with the damaged headers only, time with the base.
#include "dump/base_repair.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "bbsdata/message_base_files.h"
#include "dump/checks.h"
#include "dump/file_replace.h"
#include "dump/repair_checks.h"
#include "dump/spool_repair.h"
#include "platform/file_system.h"
#include "spool/spool_survey.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;
constexpr int64_t kHeader = MessageHeaderRecord::kSize;
constexpr int64_t kRecordsPerBlock = 256;
constexpr int64_t kCopyBlock = 1 << 16;

// The bytes of <db>.BIN a header claims, 0-based and end-exclusive; empty for none.
struct Claim {
  int64_t begin = 0;
  int64_t end = 0;
  bool Overlaps(int64_t b, int64_t e) const { return begin < e && b < end; }
};

// A header whose text is lost or past the end, waiting for a spool copy.
struct Candidate {
  int64_t record = 0;  // 0-based
  MessageHeaderRecord header;
  Claim text;
  std::string copy;
  int64_t claimed_by = -1;  // the first other record that claims a byte of `text`
  bool mending = false;     // its copy is to be written
};

bool AllNul(const char* p, size_t n) {
  return std::all_of(p, p + n, [](char c) { return c == '\0'; });
}

std::string MessageLine(const std::string& name, int64_t record, const std::string& what) {
  return name + ": record " + std::to_string(record + 1) + ": " + what;
}

class Planner {
 public:
  Planner(const std::string& name, int64_t bin_size, const spool::ReadAt& read_bin,
          BaseRepairPlan* plan, RepairFailure* failure)
      : name_(name), bin_size_(bin_size), read_bin_(read_bin), plan_(plan), failure_(failure) {}

  // Reads the headers, keeping the candidates.
  bool Judge(int64_t records, const spool::ReadAt& read_dat) {
    return EachHeader(records, read_dat, [this](int64_t record, const char* bytes) {
      return JudgeHeader(record, bytes);
    });
  }

  // Reads the headers again, noting for each candidate the first other header that claims a byte
  // of its text: the candidates sorted by where their texts begin, each claim is looked up there.
  bool FindClaimants(int64_t records, const spool::ReadAt& read_dat) {
    if (candidates_.empty()) return true;
    std::vector<Candidate*> by_begin;
    for (Candidate& c : candidates_) by_begin.push_back(&c);
    std::sort(by_begin.begin(), by_begin.end(),
              [](const Candidate* a, const Candidate* b) { return a->text.begin < b->text.begin; });
    // reach[i]: the furthest end of the texts of by_begin[0..i], to stop the walk back from a
    // claim's start at the first text that cannot reach it.
    std::vector<int64_t> reach(by_begin.size());
    for (size_t i = 0; i < by_begin.size(); ++i) {
      reach[i] = std::max(i > 0 ? reach[i - 1] : 0, by_begin[i]->text.end);
    }
    const auto note = [](Candidate* c, int64_t record) {
      if (c->record != record && c->claimed_by < 0) c->claimed_by = record;
    };
    return EachHeader(records, read_dat, [&](int64_t record, const char* bytes) {
      const std::optional<Claim> claim = ClaimOf(bytes);
      if (!claim || claim->begin == claim->end) return true;
      const auto from =
          std::lower_bound(by_begin.begin(), by_begin.end(), claim->begin,
                           [](const Candidate* c, int64_t at) { return c->text.begin < at; });
      for (auto it = from; it != by_begin.end() && (*it)->text.begin < claim->end; ++it) {
        note(*it, record);
      }
      for (auto i = from - by_begin.begin();
           i > 0 && reach[static_cast<size_t>(i - 1)] > claim->begin; --i) {
        Candidate* c = by_begin[static_cast<size_t>(i - 1)];
        if (c->text.Overlaps(claim->begin, claim->end)) note(c, record);
      }
      return true;
    });
  }

  // Fills the candidates from the spools and decides which are mended.
  void Decide(const SpoolCopies& copies) {
    if (!candidates_.empty() && copies) {
      std::vector<MessageHeaderRecord> headers;
      for (const Candidate& c : candidates_) headers.push_back(c.header);
      std::vector<std::string> texts;
      copies(headers, &texts);
      for (size_t i = 0; i < candidates_.size() && i < texts.size(); ++i) {
        candidates_[i].copy = std::move(texts[i]);
      }
    }
    std::vector<Candidate*> mended;
    for (Candidate& c : candidates_) {
      bool same = false;
      const std::string why = WhyNotMended(c, &same);
      if (same) continue;  // the NUL bytes were posted so: the spool holds them too
      if (why.empty()) {
        c.mending = true;
        mended.push_back(&c);
      } else {
        NotMended(c, why);
      }
    }
    std::sort(mended.begin(), mended.end(),
              [](const Candidate* a, const Candidate* b) { return a->text.begin < b->text.begin; });
    // A gap before a text past the end is filled with NUL bytes: only where no header that keeps
    // its text claims a byte of it. A header claiming a byte past the end is itself a candidate,
    // so the gap of a text is claimed exactly when a candidate left as it is reaches past the end
    // and begins before that text; a mend dropped for it begins later still, so one threshold
    // settles them all.
    int64_t kept_from = INT64_MAX;  // the first begin of a text past the end that stays
    for (const Candidate& c : candidates_) {
      if (!c.mending && c.text.end > bin_size_) kept_from = std::min(kept_from, c.text.begin);
    }
    std::erase_if(mended, [&](Candidate* c) {
      if (c->text.begin <= bin_size_ || c->text.begin <= kept_from) return false;
      NotMended(*c,
                "the gap before its text past the end of the .BIN is claimed by another message");
      return true;
    });
    plan_->text_size = bin_size_;
    for (Candidate* c : mended) {
      plan_->lines.push_back(MessageLine(
          name_, c->record,
          spool::NameMessage(c->header) + ": text mended from its whole copy in the spool"));
      plan_->text_size = std::max(plan_->text_size, c->text.end);
      plan_->mends.push_back({c->text.begin, std::move(c->copy)});
    }
  }

 private:
  // Calls `each(record, bytes)` for every whole header of <db>.DAT, read in blocks.
  template <typename Each>
  bool EachHeader(int64_t records, const spool::ReadAt& read_dat, const Each& each) {
    std::string block;
    for (int64_t first = 0; first < records; first += kRecordsPerBlock) {
      const int64_t n = std::min(kRecordsPerBlock, records - first);
      block.resize(static_cast<size_t>(n * kHeader));
      size_t got = 0;
      if (platform::Status s = read_dat(first * kHeader, block.data(), block.size(), &got);
          !s.ok() || got != block.size()) {
        *failure_ = {name_ + ": cannot be read", std::move(s)};
        return false;
      }
      for (int64_t i = 0; i < n; ++i) {
        if (!each(first + i, block.data() + static_cast<size_t>(i * kHeader))) return false;
      }
    }
    return true;
  }

  // The bytes of <db>.BIN the header `bytes` claims; nullopt for a header of NUL bytes or one
  // that cannot be.
  static std::optional<Claim> ClaimOf(const char* bytes) {
    if (AllNul(bytes, static_cast<size_t>(kHeader))) return std::nullopt;
    MessageHeaderRecord header;
    std::copy_n(bytes, header.bytes.size(), header.bytes.begin());
    const int64_t offset = header.Int32(mh::kTextOffset);
    const int64_t length = header.Int32(mh::kTextLength);
    if (offset < 1 || length < 0) return std::nullopt;
    return Claim{offset - 1, offset - 1 + length};
  }

  bool JudgeHeader(int64_t record, const char* bytes) {
    MessageHeaderRecord header;
    std::copy_n(bytes, header.bytes.size(), header.bytes.begin());
    if (AllNul(bytes, static_cast<size_t>(kHeader))) {
      plan_->lines.push_back(MessageLine(
          name_, record,
          "a whole record of NUL bytes, which no copy holds: the board shows it as an empty "
          "message; remove it with the board's tools, or restore the base from a backup"));
      ++plan_->not_mended;
      return true;
    }
    const int64_t offset = header.Int32(mh::kTextOffset);
    const int64_t length = header.Int32(mh::kTextLength);
    if (offset < 1 || length < 0) {
      plan_->lines.push_back(MessageLine(
          name_, record,
          spool::NameMessage(header) + ": a header that cannot be (text at " +
              std::to_string(offset) + ", " + std::to_string(length) +
              " bytes): remove the message with the board's tools, or restore the base from a "
              "backup"));
      ++plan_->not_mended;
      return true;
    }
    const Claim claim{offset - 1, offset - 1 + length};
    if (length == 0) return true;
    bool lost = claim.end > bin_size_;
    if (!lost) {
      std::string text(static_cast<size_t>(length), '\0');
      size_t got = 0;
      if (platform::Status s = read_bin_(claim.begin, text.data(), text.size(), &got);
          !s.ok() || got != text.size()) {
        *failure_ = {name_ + ": its .BIN cannot be read", std::move(s)};
        return false;
      }
      lost = text.find('\0') != std::string::npos;
    }
    if (lost) candidates_.push_back({record, header, claim, {}});
    return true;
  }

  // Empty when `c` can take its spool copy; else why not. `*same` when its text is already
  // the copy's, byte for byte.
  std::string WhyNotMended(const Candidate& c, bool* same) const {
    if (c.copy.empty()) return "no whole copy of it in the spools";
    if (static_cast<int64_t>(c.copy.size()) != c.text.end - c.text.begin) {
      return "its spool copy is not of its length";
    }
    if (c.claimed_by >= 0) {
      return "message " + std::to_string(c.claimed_by + 1) + " claims bytes of its text";
    }
    // Bytes still there that differ from the copy: the copy is not this text.
    const int64_t there = std::min(c.text.end, bin_size_) - c.text.begin;
    if (there > 0) {
      std::string now(static_cast<size_t>(there), '\0');
      size_t got = 0;
      if (!read_bin_(c.text.begin, now.data(), now.size(), &got).ok() || got != now.size()) {
        return "its text cannot be read";
      }
      *same = now == c.copy;
      for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] != '\0' && now[i] != c.copy[i]) {
          return "bytes of its text differ from its spool copy";
        }
      }
    }
    return {};
  }

  void NotMended(const Candidate& c, const std::string& why) {
    const bool past = c.text.end > bin_size_;
    plan_->lines.push_back(MessageLine(
        name_, c.record,
        spool::NameMessage(c.header) + ": " +
            (past ? "text past the end of the .BIN" : "text holds NUL bytes (lost, or posted so)") +
            ", not mended: " + why +
            "; restore the base from a backup, or post the message again"));
    ++plan_->not_mended;
  }

  const std::string& name_;
  const int64_t bin_size_;
  const spool::ReadAt& read_bin_;
  BaseRepairPlan* plan_;
  RepairFailure* failure_;
  std::vector<Candidate> candidates_;
};

}  // namespace

namespace {

// Whether `bytes` (582 of them) are a header the board wrote: a text place and length inside
// <db>.BIN of `bin_size` bytes, the marker field every header has, a DatabaseName as one is
// written. Bytes of two records read across a tear rarely are.
bool WholeHeader(std::string_view bytes, int64_t bin_size) {
  const MessageHeaderRecord header = spool::HeaderAt(bytes, 0);
  const int64_t offset = header.Int32(mh::kTextOffset);
  const int64_t length = header.Int32(mh::kTextLength);
  return offset >= 1 && length >= 0 && offset - 1 + length <= bin_size &&
         header.Int16(mh::kMarker) == 1 && spool::NameIsShaped(spool::DatabaseNameAt(bytes, 0));
}

std::string ReadBytes(const spool::ReadAt& read, int64_t at, int64_t n, platform::Status* s) {
  std::string bytes(static_cast<size_t>(n), '\0');
  size_t got = 0;
  *s = read(at, bytes.data(), bytes.size(), &got);
  if (!s->ok() || got != bytes.size()) return {};
  return bytes;
}

}  // namespace

// The torn record: completed from the spool, cut, or completed with NUL bytes.
bool PlanTornRecord(const std::string& name, int64_t dat_size, const spool::ReadAt& read_dat,
                    int64_t bin_size, const spool::ReadAt& read_bin, const SpoolHeaders& headers,
                    BaseRepairPlan* plan, RepairFailure* failure) {
  const int64_t torn = dat_size % kHeader;
  platform::Status s;
  // A whole header after the torn record, at the end: the records the board reads today stay
  // where they are, and that header starts on the next boundary.
  bool header_after = false;
  if (dat_size > kHeader) {
    const std::string last = ReadBytes(read_dat, dat_size - kHeader, kHeader, &s);
    if (last.empty()) {
      *failure = {name + ": cannot be read", std::move(s)};
      return false;
    }
    header_after = WholeHeader(last, bin_size);
  }
  const int64_t torn_at = header_after ? dat_size - kHeader - torn : dat_size - torn;
  const std::string bytes = ReadBytes(read_dat, torn_at, torn, &s);
  if (bytes.empty()) {
    *failure = {name + ": cannot be read", std::move(s)};
    return false;
  }
  const int64_t record = torn_at / kHeader;
  std::vector<spool::SpoolEntry> found;
  if (headers && bytes.find_first_not_of('\0') != std::string::npos) found = headers(bytes);
  const std::optional<spool::SpoolEntry> entry =
      spool::EntryCompletingRecord(std::move(found), read_dat, dat_size, torn_at,
                                   header_after ? dat_size - kHeader : -1, read_bin, bin_size);
  if (entry) {
    plan->torn_at = torn_at;
    plan->completion = Bytes(entry->header).substr(static_cast<size_t>(torn));
    plan->lines.push_back(MessageLine(name, record,
                                      spool::NameMessage(entry->header) + ": the torn record (" +
                                          Count(torn, "byte", "bytes") +
                                          ") completed from its whole entry in the spool"));
    return true;
  }
  if (!header_after) {
    plan->torn_tail = torn;
    plan->lines.push_back(name + ": " + Count(torn, "byte", "bytes") +
                          " of a torn record at the end cut" +
                          (torn >= spool::kRestorePrefix
                               ? " (" + spool::NameTorn(bytes) + ": no whole copy in the spools)"
                               : ""));
    return true;
  }
  plan->torn_at = torn_at;
  plan->completion.assign(static_cast<size_t>(kHeader - torn), '\0');
  plan->lines.push_back(MessageLine(
      name, record,
      "a torn record (" + Count(torn, "byte", "bytes") +
          (torn >= spool::kRestorePrefix ? ", " + spool::NameTorn(bytes) : "") +
          ") before the whole header at the end, completed with NUL bytes so that header starts "
          "on a record boundary; no spool holds it whole: the board shows it as an empty "
          "message; remove it with the board's tools"));
  ++plan->not_mended;
  return true;
}

bool PlanBaseRepair(const std::string& name, int64_t dat_size, const spool::ReadAt& read_dat,
                    int64_t bin_size, const spool::ReadAt& read_bin, const SpoolCopies& copies,
                    BaseRepairPlan* plan, RepairFailure* failure, const SpoolHeaders& headers) {
  plan->records = dat_size / kHeader;
  Planner planner(name, bin_size, read_bin, plan, failure);
  if (!planner.Judge(plan->records, read_dat) || !planner.FindClaimants(plan->records, read_dat)) {
    return false;
  }
  planner.Decide(copies);
  if (dat_size % kHeader > 0 &&
      !PlanTornRecord(name, dat_size, read_dat, bin_size, read_bin, headers, plan, failure)) {
    return false;
  }
  return true;
}

bool WriteMendedHeaders(int64_t dat_size, const spool::ReadAt& read_dat, const BaseRepairPlan& plan,
                        const std::function<platform::Status(int64_t, const std::string&)>& write,
                        platform::Status* failed) {
  const int64_t keep = dat_size - plan.torn_tail;
  const int64_t split = plan.completion.empty() ? keep : plan.torn_at + dat_size % kHeader;
  int64_t out = 0;
  const auto copy = [&](int64_t from, int64_t to) {
    std::string block;
    for (int64_t at = from; at < to; at += kCopyBlock) {
      block.resize(static_cast<size_t>(std::min(kCopyBlock, to - at)));
      size_t got = 0;
      *failed = read_dat(at, block.data(), block.size(), &got);
      if (!failed->ok() || got != block.size()) return false;
      *failed = write(out, block);
      if (!failed->ok()) return false;
      out += std::ssize(block);
    }
    return true;
  };
  if (!copy(0, split)) return false;
  if (!plan.completion.empty()) {
    *failed = write(out, plan.completion);
    if (!failed->ok()) return false;
    out += std::ssize(plan.completion);
  }
  return copy(split, keep);
}

bool WriteMendedText(int64_t bin_size, const spool::ReadAt& read_bin, const BaseRepairPlan& plan,
                     const std::function<platform::Status(int64_t, const std::string&)>& write,
                     platform::Status* failed) {
  std::string block;
  size_t next = 0;  // the first mend that may reach into this block
  for (int64_t at = 0; at < plan.text_size; at += kCopyBlock) {
    const int64_t n = std::min(kCopyBlock, plan.text_size - at);
    block.assign(static_cast<size_t>(n), '\0');
    if (at < bin_size) {
      const auto want = static_cast<size_t>(std::min(n, bin_size - at));
      size_t got = 0;
      *failed = read_bin(at, block.data(), want, &got);
      if (!failed->ok() || got != want) return false;
    }
    while (next < plan.mends.size() &&
           plan.mends[next].offset + static_cast<int64_t>(plan.mends[next].text.size()) <= at) {
      ++next;
    }
    for (size_t m = next; m < plan.mends.size() && plan.mends[m].offset < at + n; ++m) {
      const TextMend& mend = plan.mends[m];
      const int64_t from = std::max(at, mend.offset);
      const int64_t to = std::min(at + n, mend.offset + static_cast<int64_t>(mend.text.size()));
      mend.text.copy(block.data() + static_cast<size_t>(from - at), static_cast<size_t>(to - from),
                     static_cast<size_t>(from - mend.offset));
    }
    *failed = write(at, block);
    if (!failed->ok()) return false;
  }
  return true;
}

namespace {

std::string Summary(const BaseRepairPlan& p) {
  return Count(static_cast<int64_t>(p.mends.size()), "text", "texts") +
         " mended from the spools, " + Count(p.torn_tail, "byte", "bytes") +
         " of a torn record cut, " + (p.completion.empty() ? "" : "1 torn record completed, ") +
         Count(p.not_mended, "message", "messages") + " not mended";
}

// WriteMendedText or WriteMendedHeaders.
using LayMended = bool (*)(int64_t, const spool::ReadAt&, const BaseRepairPlan&,
                           const std::function<platform::Status(int64_t, const std::string&)>&,
                           platform::Status*);

// The writer of the mended copy of `path` (the original of `size` bytes read through `read`),
// whose bytes `lay` lays; a failed write names the copy.
MendedWriter CopyWriter(const std::string& path, int64_t size, const spool::ReadAt& read,
                        const BaseRepairPlan& plan, LayMended lay) {
  return [&path, size, &read, &plan, lay](platform::File* out, RepairFailure* failed) {
    const std::string made = MendedName(path);
    platform::Status s;
    const auto write = [&](int64_t at, const std::string& bytes) {
      const platform::Status w = out->WriteAt(at, bytes.data(), bytes.size());
      return w.ok() ? w : w.Of("write", made);
    };
    if (lay(size, read, plan, write, &s)) return true;
    *failed = {"the repaired copy of " + path + " cannot be written", std::move(s)};
    return false;
  };
}

class BaseFileRepair {
 public:
  BaseFileRepair(const std::string& dat, const std::string& bin, const SysPathsRecord* board,
                 const RepairOptions& options, const LineSink& say, RepairFailure* failure)
      : dat_(dat),
        bin_(bin.empty() ? BaseTextFileOf(dat) : bin),
        board_(board),
        options_(options),
        say_(say),
        failure_(failure) {}

  int Run() {
    for (const std::string* path : {&bin_, &dat_}) {
      platform::File probe;
      if (probe.OpenDenyingWriters(*path) == platform::WriterState::kWriting) {
        return Refuse(kStatusBusy,
                      {*path + ": another program holds it open for writing: try again", {}});
      }
    }
    platform::File dat;
    platform::File bin;
    // A base whose texts were never written has no .BIN: it reads as empty, as --check and the
    // board read it.
    const bool bin_missing = !platform::FileAttributes(bin_).has_value();
    for (auto [file, path] : {std::pair{&dat, &dat_}, std::pair{&bin, &bin_}}) {
      if (file == &bin && bin_missing) continue;
      if (platform::Status s = file->Open(*path, platform::OpenMode::kRead); !s.ok()) {
        return Refuse(kStatusUnreadable, {*path + " cannot be opened", s.Of("open", *path)});
      }
    }
    const auto dat_judged = dat.StampAtOpen();
    const auto bin_judged =
        bin_missing ? std::optional<platform::FileStamp>(platform::FileStamp{}) : bin.StampAtOpen();
    // The query the open made tells no cause of its own.
    if (!dat_judged || !bin_judged) return Refuse(kStatusUnreadable, {"cannot be measured", {}});
    // The passes walk the .DAT from its start; the .BIN is read where each header points, so
    // only the walk tells how far a long repair has come.
    const spool::ReadAt read_dat =
        WithProgress(ReaderOf(dat, dat_), dat_, dat_judged->size, options_);
    const spool::ReadAt read_bin =
        bin_missing ? spool::ReadAt([](int64_t, char*, size_t, size_t* got) {
          *got = 0;
          return platform::Status();
        })
                    : ReaderOf(bin, bin_);
    if (bin_missing) say_(dat_ + ": " + bin_ + " is missing (read as empty)");

    SpoolCopies copies;
    std::string unread;
    if (board_) {
      copies = [&](const std::vector<MessageHeaderRecord>& headers,
                   std::vector<std::string>* texts) {
        spool::WholeSpoolTexts(*board_, headers, texts, &unread);
      };
    }
    BaseRepairPlan plan;
    RepairFailure failure;
    SpoolHeaders headers;
    if (board_) {
      headers = [&](std::string_view first_bytes) {
        return spool::WholeSpoolEntriesStartingWith(*board_, first_bytes, &unread);
      };
    }
    if (!PlanBaseRepair(dat_, dat_judged->size, read_dat, bin_judged->size, read_bin, copies, &plan,
                        &failure, headers)) {
      return Refuse(kStatusUnreadable, std::move(failure));
    }
    if (!unread.empty()) say_(dat_ + ": the spool " + unread + " could not be read whole");
    const int left = plan.not_mended > 0 ? kStatusDamaged : kStatusWhole;
    if (!plan.Needed()) {
      for (const std::string& line : plan.lines) say_(line);
      say_(dat_ + ": " + Count(plan.records, "message", "messages") + ", nothing to repair" +
           (plan.not_mended > 0 ? " that a copy holds whole" : ""));
      return left;
    }
    if (bin_missing && !plan.mends.empty()) {
      return Refuse(
          kStatusUnreadable,
          {bin_ + " is missing, so no text can be mended into it; nothing was changed", {}});
    }
    {
      std::vector<Rewrite> rewrites;
      if (!plan.mends.empty()) rewrites.push_back({bin_, plan.text_size, bin_judged->size});
      if (plan.torn_tail > 0) {
        rewrites.push_back({dat_, plan.records * kHeader, dat_judged->size});
      }
      if (std::string room = CheckRoom(rewrites, plan.mends.empty()); !room.empty()) {
        return Refuse(kStatusUnreadable, {std::move(room), {}});
      }
    }

    if (options_.dry_run) {
      for (const std::string& line : plan.lines) say_(line);
      say_(dat_ + ": would be repaired: " + Summary(plan) + " (dry run: nothing written)");
      return left;
    }

    // The texts first: a header cut or kept then still points at a text the board reads.
    std::string kept;
    int64_t held = 0;  // the bytes the backups hold
    bool late = false;
    if (!plan.mends.empty()) {
      Replaced replaced;
      const int swapped = ReplaceWithMended(
          bin_, *bin_judged,
          CopyWriter(bin_, bin_judged->size, read_bin, plan, WriteMendedText),
          &replaced, &failure);
      if (swapped != kStatusWhole) {
        failure.why = bin_ + ": " + failure.why;
        return Refuse(swapped, std::move(failure));
      }
      SayAfterSwap(bin_, replaced, say_);
      kept = replaced.backup;
      late = replaced.late_writer;
      held += bin_judged->size;
    }
    if (plan.torn_tail > 0 || !plan.completion.empty()) {
      Replaced replaced;
      const int swapped = ReplaceWithMended(
          dat_, *dat_judged,
          CopyWriter(dat_, dat_judged->size, read_dat, plan, WriteMendedHeaders),
          &replaced, &failure);
      if (swapped != kStatusWhole) {
        // Nothing done at all: one refusal, and no line of a step not taken.
        if (kept.empty()) {
          if (failure.why.find("nothing was changed") == std::string::npos) {
            failure.why =
                "nothing was changed, the torn record at the end is not cut: " + failure.why;
          }
          return Refuse(swapped, std::move(failure));
        }
        // The line of the cut (the plan's last) is not said: the cut was not made.
        for (size_t i = 0; i + 1 < plan.lines.size(); ++i) say_(plan.lines[i]);
        say_(dat_ + ": the texts are mended (the original .BIN is kept as " + kept +
             "), but the torn record was not mended: " + failure.Line() + "; run the repair again");
        // The cause is told in the line above.
        *failure_ = {dat_ + ": the torn record was not mended", {}};
        return swapped == kStatusBusy ? kStatusBusy : kStatusDamaged;
      }
      SayAfterSwap(dat_, replaced, say_);
      kept += (kept.empty() ? "" : " and ") + replaced.backup;
      late = late || replaced.late_writer;
      held += dat_judged->size;
    }
    for (const std::string& line : plan.lines) say_(line);
    say_(dat_ +
         (kept.find(" and ") != std::string::npos ? ": the backups hold " : ": the backup holds ") +
         BytesHeld(held) + "; remove " + (kept.find(" and ") != std::string::npos ? "them" : "it") +
         " once the repaired base reads right");
    say_(dat_ + ": repaired: " + Summary(plan) + "; the original is kept as " + kept);
    return late ? kStatusDamaged : left;
  }

 private:
  int Refuse(int status, RepairFailure why) {
    why.why = dat_ + ": cannot repair: " + why.why;
    *failure_ = std::move(why);
    return status;
  }

  const std::string dat_;
  const std::string bin_;
  const SysPathsRecord* board_;
  const RepairOptions& options_;
  const LineSink& say_;
  RepairFailure* failure_;
};

}  // namespace

int RepairBase(const std::string& dat_path, const SysPathsRecord* board,
               const RepairOptions& options, const LineSink& say, RepairFailure* failure,
               const std::string& bin_path) {
  return BaseFileRepair(dat_path, bin_path, board, options, say, failure).Run();
}

}  // namespace tovak::dump
