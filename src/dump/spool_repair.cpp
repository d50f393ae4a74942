// The spool's repair in one pass from the start: whole entries are copied block by block, and at
// each damage the scan looks forward, byte by byte through a block window, for the next entry the
// evidence allows. Memory is the window and at most one torn entry.
#include "dump/spool_repair.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "bbsdata/message_header.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;
using spool_view::kHeaderSize;

constexpr int64_t kBlock = int64_t{1} << 20;

int32_t Int32At(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return static_cast<int32_t>(v);
}

// A window of the file, refilled where a read leaves it: a byte-by-byte scan reads each block once.
class Window {
 public:
  Window(int64_t size, const spool_view::ReadAt& read) : size_(size), read_(read) {}

  // The `n` bytes at `at` (n <= kHeaderSize), or null past the end or on a read error.
  const char* At(int64_t at, int64_t n) {
    if (at < 0 || at + n > size_) return nullptr;
    if (at < start_ || at + n > start_ + static_cast<int64_t>(length_)) {
      const int64_t want = std::min(size_ - at, kBlock + kHeaderSize);
      buffer_.resize(static_cast<size_t>(want));
      start_ = at;
      length_ = 0;
      status_ = read_(at, buffer_.data(), buffer_.size(), &length_);
      if (!status_.ok() || static_cast<int64_t>(length_) < n) {
        failed_ = true;
        length_ = 0;
        return nullptr;
      }
    }
    return buffer_.data() + (at - start_);
  }

  std::optional<MessageHeaderRecord> Header(int64_t at) {
    const char* bytes = At(at, kHeaderSize);
    if (bytes == nullptr) return std::nullopt;
    MessageHeaderRecord header;
    std::memcpy(header.bytes.data(), bytes, kHeaderSize);
    return header;
  }

  // The end of the entry whose header is at `at` when it is whole inside the file, else -1.
  int64_t WholeEntryEnd(int64_t at, MessageHeaderRecord* header) {
    // The two fields first, from the window itself: a scan over damage copies no header.
    const char* bytes = At(at, kHeaderSize);
    if (bytes == nullptr) return -1;
    const int32_t offset = Int32At(bytes + mh::kTextOffset.offset);
    const int32_t length = Int32At(bytes + mh::kTextLength.offset);
    if (offset < 1 || length < 0 || at + kHeaderSize + length > size_) return -1;
    std::memcpy(header->bytes.data(), bytes, kHeaderSize);
    if (!spool_view::CanStartEntry(*header)) return -1;
    return at + kHeaderSize + length;
  }

  bool failed() const { return failed_; }
  // The read that failed, where one did.
  const platform::Status& status() const { return status_; }

 private:
  int64_t size_;
  const spool_view::ReadAt& read_;
  platform::Status status_;
  std::vector<char> buffer_;
  int64_t start_ = 0;
  size_t length_ = 0;
  bool failed_ = false;
};

class Repair {
 public:
  Repair(const std::string& name, int64_t size, const spool_view::ReadAt& read,
         const SysPathsRecord* board, const SpoolSink& write, SpoolRepairReport* report)
      : name_(name),
        size_(size),
        read_(read),
        board_(board),
        write_(write),
        report_(report),
        window_(size, read) {}

  bool Run(RepairFailure* failure) {
    int64_t at = 0;
    bool after_damage = false;
    while (at < size_) {
      spool_view::Stop stop = spool_view::WalkWholeEntries(size_, read_, at);
      if (stop.unreadable) return Fail(failure, {"cannot be read", stop.failed});
      if (stop.whole_end < size_ && stop.entries > 0) {
        // A torn entry with entries appended after it reads as whole when the length it claims
        // ends inside them, and so do a stray byte's shifted fields before whole entries; the
        // walk then loses step some entries later. Such an entry is among the last ones walked,
        // and an entry with evidence starts inside it: the damage begins at the earliest such.
        // Without the board's tables a text's bytes can read as a chain of entries to the end
        // too, so only the text of the last entry is looked in: a whole entry is never taken
        // for a torn one on weaker evidence than the name of one of the board's databases.
        std::vector<int64_t> last = LastEntryStarts(at, stop.whole_end);
        if (last.empty()) return Fail(failure, {"cannot be read", window_.status()});
        if (board_ == nullptr) last.erase(last.begin(), last.end() - 1);
        const int64_t skip = board_ == nullptr ? kHeaderSize : 1;
        for (size_t i = 0; i < last.size(); ++i) {
          const int64_t end = i + 1 < last.size() ? last[i + 1] : stop.whole_end;
          if (EvidenceInside(last[i] + skip, end, last, stop.whole_end)) {
            stop.entries -= static_cast<int64_t>(last.size() - i);
            stop.whole_end = last[i];
            break;
          }
        }
      }
      if (stop.entries > 0) {
        if (!Copy(at, stop.whole_end)) return Fail(failure, failure_);
        if (after_damage) {
          report_->salvaged += stop.entries;
          Say("salvaged " + Count(stop.entries, "whole entry", "whole entries") +
              " after the damage, bytes " + std::to_string(at + 1) + "-" +
              std::to_string(stop.whole_end));
        } else {
          report_->kept += stop.entries;
        }
      }
      if (stop.whole_end >= size_) break;
      at = Damage(stop.whole_end);
      if (at < 0) {
        return Fail(failure, failure_.why.empty()
                                 ? RepairFailure{"cannot be read", window_.status()}
                                 : failure_);
      }
      after_damage = true;
    }
    if (window_.failed()) return Fail(failure, {"cannot be read", window_.status()});
    // Without the table no entry after damage could be told from text: nothing is decided. The
    // database layer has told the cause already where it tells such failures.
    if (tables_unreadable_) return Fail(failure, {"the board's database table cannot be read", {}});
    return true;
  }

 private:
  void Say(std::string line) { report_->lines.push_back(name_ + ": " + std::move(line)); }

  bool Fail(RepairFailure* failure, RepairFailure why) {
    why.why = name_ + ": " + why.why;
    *failure = std::move(why);
    return false;
  }

  bool Emit(std::string_view bytes) {
    report_->size += static_cast<int64_t>(bytes.size());
    if (!write_) return true;
    platform::Status s = write_(bytes);
    if (s.ok()) return true;
    failure_ = {"the repaired copy could not be written", std::move(s)};
    return false;
  }

  // Reads `n` bytes at `at` into `out`; false, with the failure kept, when they are not all there.
  bool ReadAll(int64_t at, char* out, size_t n) {
    size_t got = 0;
    platform::Status s = read_(at, out, n, &got);
    if (s.ok() && got == n) return true;
    failure_ = {"cannot be read", std::move(s)};
    return false;
  }

  bool Copy(int64_t from, int64_t to) {
    std::string block;
    while (from < to) {
      block.resize(static_cast<size_t>(std::min(to - from, kBlock)));
      if (!ReadAll(from, block.data(), block.size())) return false;
      if (!Emit(block)) return false;
      from += std::ssize(block);
    }
    return true;
  }

  // Whether the entry at `at` counts as a board's entry after damage.
  bool Evidence(int64_t at, const MessageHeaderRecord& header) {
    if (board_ != nullptr) {
      const std::optional<bool> names = spool_view::NamesBoardDatabase(*board_, header);
      if (!names) tables_unreadable_ = true;
      return names.value_or(false);
    }
    if (!spool_view::NameIsText(header)) return false;
    // A chain of entries with text names from here must end exactly at the end of the file.
    MessageHeaderRecord next;
    for (int64_t end = window_.WholeEntryEnd(at, &next); end >= 0;
         end = window_.WholeEntryEnd(end, &next)) {
      if (!spool_view::NameIsText(next)) return false;
      if (end == size_) return true;
    }
    return false;
  }

  // The starts of the last few of the whole entries from `from` that end at `end`, in order;
  // empty on a read error.
  std::vector<int64_t> LastEntryStarts(int64_t from, int64_t end) {
    constexpr size_t kLooked = 8;
    std::vector<int64_t> starts;
    MessageHeaderRecord header;
    for (int64_t next = window_.WholeEntryEnd(from, &header); next >= 0 && next <= end;
         next = window_.WholeEntryEnd(from, &header)) {
      if (starts.size() == kLooked) starts.erase(starts.begin());
      starts.push_back(from);
      if (next == end) return starts;
      from = next;
    }
    return {};
  }

  // Whether an entry with evidence starts anywhere from `from` to before `to` whose chain of
  // entries never meets the walk's: `starts` are the walk's last entry starts, `end` where it
  // lost step. A chain that meets the walk is a text's bytes that read as entries (a whole entry
  // could hold them), not the entries a torn one hides.
  bool EvidenceInside(int64_t from, int64_t to, const std::vector<int64_t>& starts, int64_t end) {
    MessageHeaderRecord header;
    for (int64_t at = from; at < to; ++at) {
      if (window_.WholeEntryEnd(at, &header) < 0 || !Evidence(at, header)) continue;
      bool meets = false;
      for (int64_t next = window_.WholeEntryEnd(at, &header); next >= 0 && next <= end && !meets;
           next = window_.WholeEntryEnd(next, &header)) {
        meets = next == end || std::find(starts.begin(), starts.end(), next) != starts.end();
      }
      if (!meets) return true;
    }
    return false;
  }

  // The damage at `at`: finds where whole entries start again, restores or names what lies
  // between, and answers that start (the end of the file where none follows), or -1 on a failure.
  int64_t Damage(int64_t at) {
    // A header that can start an entry, whose text runs past the end: a torn entry.
    std::optional<MessageHeaderRecord> torn = window_.Header(at);
    if (torn && !spool_view::CanStartEntry(*torn)) torn.reset();
    spool_view::FromBase stored;
    if (torn && board_ != nullptr) stored = spool_view::MessageFromBase(*board_, *torn, "");
    // No entry starts inside a header stored in its base. Inside any other, an entry counts on the
    // same evidence as anywhere (its fields read a few bytes on make no text name).
    const int64_t no_start_to = stored.stored ? at + kHeaderSize : at + 1;
    bool all_nul = true;
    int64_t next = at + 1;
    for (; next < size_; ++next) {
      const char* first = window_.At(next - 1, 1);
      if (first == nullptr) return -1;
      if (*first != '\0') all_nul = false;
      if (next < no_start_to) continue;
      MessageHeaderRecord header;
      if (window_.WholeEntryEnd(next, &header) >= 0 && Evidence(next, header)) break;
    }
    if (window_.failed()) return -1;
    if (next >= size_) {
      // The scan stopped short of the last byte: read the rest for NUL bytes.
      for (int64_t i = std::max(at, next - 1); i < size_ && all_nul; ++i) {
        const char* b = window_.At(i, 1);
        if (b == nullptr) return -1;
        all_nul = *b == '\0';
      }
      next = size_;
    }
    // A header cut short, with an entry after it: what was read as its header is not one.
    if (next < at + kHeaderSize) torn.reset();
    const int64_t run = next - at;
    const std::string where = Count(run, "byte", "bytes") + " from byte " + std::to_string(at + 1);

    if (torn) {
      std::string text;
      const int64_t text_at = at + kHeaderSize;
      if (next > text_at) {
        text.resize(static_cast<size_t>(next - text_at));
        if (!ReadAll(text_at, text.data(), text.size())) return -1;
      }
      const std::string message = spool_view::NameOf(*torn);
      if (board_ != nullptr) {
        const spool_view::FromBase copy = spool_view::MessageFromBase(*board_, *torn, text);
        if (!copy.entry.empty()) {
          if (!Emit(copy.entry)) return -1;
          ++report_->restored;
          Say("restored " + message + " whole from its base in place of its torn entry (" + where +
              ")");
          return next;
        }
        report_->lost = true;
        Drop(run, "dropped " + where + ", the torn entry of " + message +
                      ": its base does not hold it whole (" + copy.why_not + "): post it again");
        return next;
      }
      report_->lost = true;
      Drop(run, "dropped " + where + ", the torn entry of " + message +
                    ": its base was not looked at (no board tables here); check it there");
      return next;
    }
    if (!all_nul) report_->lost = true;
    Drop(run, "dropped " + where + (all_nul ? ", only NUL bytes" : ", no whole entry"));
    return next;
  }

  void Drop(int64_t run, std::string line) {
    ++report_->dropped_runs;
    report_->dropped_bytes += run;
    Say(std::move(line));
  }

  const std::string& name_;
  int64_t size_;
  const spool_view::ReadAt& read_;
  const SysPathsRecord* board_;
  const SpoolSink& write_;
  SpoolRepairReport* report_;
  Window window_;
  RepairFailure failure_;           // a read or write that failed in Copy, Damage or Emit
  bool tables_unreadable_ = false;  // the board's database table failed to read: no evidence
};

}  // namespace

std::string Count(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool RepairSpool(const std::string& name, int64_t size, const spool_view::ReadAt& read,
                 const SysPathsRecord* board, const SpoolSink& write, SpoolRepairReport* report,
                 RepairFailure* failure) {
  *report = {};
  return Repair(name, size, read, board, write, report).Run(failure);
}

}  // namespace tovak::dump
