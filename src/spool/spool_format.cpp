// The spool's layout read from bytes: the block window, the walk and the backward scan. The offsets
// are message_header's own fields; nothing here names a byte position of its own.
#include "spool/spool_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bbsdata/coding.h"
#include "common/strings.h"

namespace tovak::spool {
namespace {

namespace mh = message_header;
// The window Blocks reads at a time, 64 KiB; a single At request must fit inside one window.
constexpr size_t kBlockSize = 64 * 1024;
constexpr auto kHeader = static_cast<size_t>(kHeaderSize);

// The caller must make sure four bytes exist at `at`; EntryEnd checks the remaining length before
// calling this.
int32_t Int32At(std::string_view bytes, size_t at) {
  return DecodeInt32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
}

}  // namespace

// The first buffer covers only the bytes from `from` to the end, clamped to [0, kBlockSize]. For
// example, size 100 and from 40 give 60 bytes. At grows the buffer when a later window needs more.
Blocks::Blocks(int64_t size, const ReadAt& read, int64_t from)
    : size_(size),
      read_(read),
      block_(static_cast<size_t>(std::clamp<int64_t>(size - from, 0, kBlockSize))) {}

// Returns a pointer into the window, valid until the next call. A range outside the window refills
// it starting at `at`, up to one block. It returns null for a range outside the file, or for a
// read that fails or comes up short.
const char* Blocks::At(int64_t at, size_t n) {
  if (at < 0 || at + static_cast<int64_t>(n) > size_) return nullptr;
  if (at < start_ || at + static_cast<int64_t>(n) > start_ + static_cast<int64_t>(length_)) {
    start_ = at;
    const auto want = static_cast<size_t>(std::min<int64_t>(size_ - at, kBlockSize));
    if (block_.size() < want) block_.resize(want);
    length_ = 0;
    platform::Status s = read_(at, block_.data(), want, &length_);
    // A short read with an ok status marks the window broken but leaves failed_ as it was.
    if (!s.ok() || length_ < n) {
      if (!s.ok()) failed_ = std::move(s);
      broken_ = true;
      // Zero length forces the next call to read again rather than trust a partial window.
      length_ = 0;
      return nullptr;
    }
  }
  return block_.data() + (at - start_);
}

bool Blocks::Get(int64_t at, size_t n, char* out) {
  const char* bytes = At(at, n);
  if (bytes == nullptr) return false;
  std::copy_n(bytes, n, out);
  return true;
}

// Checks block by block that every byte from `at` to the end is zero. An empty range counts as all
// NUL.
bool Blocks::AllNul(int64_t at, bool* ok) {
  *ok = true;
  for (; at < size_;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(size_ - at, kBlockSize));
    const char* bytes = At(at, n);
    // Clears *ok on a failed read; WalkSpool checks *ok before it uses the returned value.
    if (bytes == nullptr) return !(*ok = false);
    if (std::any_of(bytes, bytes + n, [](char c) { return c != '\0'; })) return false;
    at += static_cast<int64_t>(n);
  }
  return true;
}

// Gives the end of the entry at `at` when its header is plausible and its text fits in the file,
// else -1. For example, at 0 with text length 15 gives kHeaderSize + 15, or -1 if the file is
// shorter than that.
int64_t Blocks::WholeEntryEnd(int64_t at) {
  if (size_ - at < kHeaderSize) return -1;
  const char* bytes = At(at, static_cast<size_t>(kHeaderSize));
  if (bytes == nullptr) return -1;
  const int64_t end = EntryEnd(std::string_view(bytes, static_cast<size_t>(kHeaderSize)), 0);
  if (end < 0) return -1;
  return end + at > size_ ? -1 : end + at;
}

// The text offset is 1-based, so it must be at least 1. The length must lie in [0, kMaxEntryText].
bool PlausibleHeader(const MessageHeaderRecord& header) {
  const int32_t length = header.Int32(mh::kTextLength);
  return header.Int32(mh::kTextOffset) >= 1 && length >= 0 && length <= kMaxEntryText;
}

int64_t EntryEnd(const MessageHeaderRecord& header, int64_t at) {
  return PlausibleHeader(header) ? at + kHeaderSize + header.Int32(mh::kTextLength) : -1;
}

// Reads both fields in place without copying a record. It returns -1 when fewer than a header's
// bytes remain after `at`.
int64_t EntryEnd(std::string_view bytes, size_t at) {
  if (bytes.size() - at < static_cast<size_t>(kHeaderSize)) return -1;
  const int32_t offset = Int32At(bytes, at + mh::kTextOffset.offset);
  const int32_t length = Int32At(bytes, at + mh::kTextLength.offset);
  if (offset < 1 || length < 0 || length > kMaxEntryText) return -1;
  return static_cast<int64_t>(at) + kHeaderSize + length;
}

MessageHeaderRecord HeaderAt(std::string_view bytes, size_t at) {
  MessageHeaderRecord header;
  std::memcpy(header.bytes.data(), bytes.data() + at, kHeaderSize);
  return header;
}

std::string_view DatabaseNameAt(std::string_view bytes, size_t at) {
  return bytes.substr(at + mh::kDatabaseName.offset, mh::kDatabaseName.width);
}

// Compares as unsigned, so bytes 0x80 and above count as text. An empty name passes.
bool NameIsText(std::string_view name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<uint8_t>(c) >= 0x20; });
}

// Counts the bytes up to the last nonzero one in the header span. If the last nonzero byte is at
// index 9, the reach is 10; an all-zero header gives 0.
int64_t HeaderReach(std::string_view header) {
  const size_t last = header.substr(0, kHeader).find_last_not_of('\0');
  return last == std::string_view::npos ? 0 : static_cast<int64_t>(last) + 1;
}

// Text may be followed only by NULs: "AB\0\0" passes, "A\0B" fails.
bool NameIsShaped(std::string_view name) {
  const size_t text = name.find('\0');
  return NameIsText(name.substr(0, text)) &&
         (text == std::string_view::npos ||
          name.find_first_not_of('\0', text) == std::string_view::npos);
}

// The lambda captures the file by reference, so the file must outlive the reader. Errors gain
// "read" and the path when a path is given.
ReadAt ReaderOf(const platform::File& file, const std::string* path) {
  return [&file, path](int64_t at, char* out, size_t n, size_t* got) {
    platform::Status s = file.ReadAt(at, out, n, got);
    return s.ok() || path == nullptr ? s : s.Of("read", *path);
  };
}

// Any short read gives nullopt; n of zero returns an empty string without reading.
std::optional<std::string> ReadExactly(const platform::File& file, int64_t at, int64_t n) {
  std::string bytes(static_cast<size_t>(n), '\0');
  size_t got = 0;
  if (n > 0 && (!file.ReadAt(at, bytes.data(), bytes.size(), &got) || got != bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// Steps from entry to entry by each header's text length and stops at the first entry that cannot
// be whole. It records why it stopped, the end of the last whole entry, and how many whole entries
// it passed.
Walk WalkSpool(int64_t size, const ReadAt& read, int64_t from) {
  Walk walk;
  walk.size = size;
  Blocks blocks(size, read, from);
  MessageHeaderRecord header;
  int64_t at = from;
  while (at < size) {
    if (size - at < kHeaderSize) {
      walk.tail = Tail::kTorn;  // a header cut short
      break;
    }
    if (!blocks.Get(at, kHeaderSize, reinterpret_cast<char*>(header.bytes.data()))) {
      walk.tail = Tail::kUnreadable;
      walk.failed = blocks.failed();
      break;
    }
    const int64_t end = EntryEnd(header, at);
    if (end < 0) {
      // After an implausible header, an all-NUL rest counts as torn, while any other byte means
      // the entry boundaries are lost.
      bool ok = true;
      const bool nul = blocks.AllNul(at, &ok);
      walk.tail = !ok ? Tail::kUnreadable : nul ? Tail::kTorn : Tail::kLostStep;
      walk.failed = blocks.failed();
      break;
    }
    if (end > size) {
      walk.tail = Tail::kTorn;  // the text runs past the end
      // The header is kept so that DescribeTail can name the torn message.
      walk.header_whole = true;
      walk.torn_header = header;
      break;
    }
    ++walk.entries;
    walk.last_start = at;
    at = end;
  }
  walk.whole_end = at;
  return walk;
}

// The earliest byte where an entry still reaching past whole_end could begin: one header plus the
// largest text, counted back.
int64_t TailWindowStart(int64_t whole_end) {
  return std::max<int64_t>(0, whole_end - kHeaderSize - kMaxEntryText);
}

// Working back from the end, position i reaches when an accepted, plausible entry at i ends at a
// reaching position. For entries of lengths a and b that fill n bytes, a reaches n and 0 reaches
// a, so the result is 0.
int64_t ScanBackward(std::string_view bytes, int64_t first, const TakeStart& take) {
  const auto n = static_cast<int64_t>(bytes.size());
  // reaches[i]: a chain of whole entries from i ends exactly at the end.
  std::vector<bool> reaches(static_cast<size_t>(std::max<int64_t>(n, 0)) + 1, false);
  reaches[static_cast<size_t>(n)] = true;
  int64_t earliest = -1;
  // No header fits after n - kHeaderSize. When n is below kHeaderSize the loop does not run and
  // the result is -1.
  for (int64_t i = n - kHeaderSize; i >= std::max<int64_t>(first, 0); --i) {
    const int64_t end = EntryEnd(bytes, static_cast<size_t>(i));
    if (end < 0 || end > n || !take(i, end)) continue;
    if (reaches[static_cast<size_t>(end)]) {
      reaches[static_cast<size_t>(i)] = true;
      earliest = i;
    }
  }
  return earliest;
}

// `bytes` starts at file offset bytes_at, and `after` is a file offset too. For example, bytes_at
// 1000 and after 999 scan from index 0; the start is returned as a file offset.
WholeRun FindWholeRun(std::string_view bytes, int64_t bytes_at, int64_t after) {
  WholeRun run;
  run.start = ScanBackward(bytes, after + 1 - bytes_at, [](int64_t, int64_t) { return true; });
  if (run.start < 0) return run;
  const auto n = static_cast<int64_t>(bytes.size());
  // This count ends exactly at n, because the chain from start reaches the end.
  for (int64_t at = run.start; at < n; at = EntryEnd(bytes, static_cast<size_t>(at))) ++run.entries;
  run.start += bytes_at;
  return run;
}

std::string NameMessage(const MessageHeaderRecord& header) {
  return "message " + std::to_string(header.Int32(mh::kSequenceNumber)) + " of " +
         Trim(header.Text(mh::kDatabaseName)) + ", subject \"" +
         TrimRight(header.Text(mh::kSubject)) + "\"";
}

// With fewer bytes than a header, the bytes present are copied over the start of a fresh record.
// The subject shows only if the bytes reach its offset, and it is marked when partial.
std::string NameTorn(std::string_view header) {
  if (std::ssize(header) >= kHeaderSize) return NameMessage(HeaderAt(header, 0));
  MessageHeaderRecord known;
  std::copy(header.begin(), header.end(), known.bytes.begin());
  std::string name = "message " + std::to_string(known.Int32(mh::kSequenceNumber)) + " from " +
                     Trim(known.Text(mh::kPosterName));
  const auto subject_at = static_cast<size_t>(mh::kSubject.offset);
  if (header.size() > subject_at) {
    std::string subject(header.substr(subject_at, mh::kSubject.width));
    const bool cut = subject.size() < mh::kSubject.width;
    subject = TrimRight(subject.substr(0, subject.find('\0')));
    name += ", subject \"" + subject + "\"" + (cut ? " (cut short)" : "");
  }
  return name;
}

// Byte numbers are 1-based: whole_end 100 and size 130 read "30 bytes from byte 101".
std::string DescribeTail(const std::string& path, const Walk& walk) {
  const std::string bytes = std::to_string(walk.size - walk.whole_end) + " bytes from byte " +
                            std::to_string(walk.whole_end + 1);
  switch (walk.tail) {
    case Tail::kNone:
      break;
    case Tail::kTorn: {
      std::string line = path + " ends in a torn entry: " + bytes;
      if (walk.header_whole) line += " (" + NameMessage(walk.torn_header) + ")";
      return line;
    }
    case Tail::kLostStep:
      return path + ": after entry " + std::to_string(walk.entries) +
             " the entries cannot be told apart (" + bytes + ")";
    case Tail::kUnreadable:
      return path + " cannot be read through";
  }
  // Reached only for Tail::kNone.
  return path + " ends with a whole entry";
}

}  // namespace tovak::spool
