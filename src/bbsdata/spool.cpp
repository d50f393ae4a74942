// Walking the entries of a spool file, a block at a time.
#include "bbsdata/spool.h"

#include <algorithm>
#include <vector>

#include "common/strings.h"

namespace tovak::spool {
namespace {

namespace mh = message_header;
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;
constexpr size_t kBlockSize = 64 * 1024;

// A window onto the file: a header is read from the block that holds it, and a new block is read
// only where a header starts outside it, so a walk over short entries reads each byte once.
class Blocks {
 public:
  // No read is longer than the file: a small spool gets a small buffer, not 64 KiB to clear.
  Blocks(int64_t size, const ReadAt& read)
      : size_(size),
        read_(read),
        block_(static_cast<size_t>(std::clamp<int64_t>(size, 0, kBlockSize))) {}

  // Copies `n` bytes at `at` into `out`. False on a read error or a file cut since it was measured.
  bool Get(int64_t at, size_t n, char* out) {
    if (at < start_ || at + static_cast<int64_t>(n) > start_ + static_cast<int64_t>(length_)) {
      start_ = at;
      const auto want = static_cast<size_t>(std::min<int64_t>(size_ - at, kBlockSize));
      if (!read_(at, block_.data(), want, &length_) || length_ < n) return false;
    }
    std::copy_n(block_.data() + (at - start_), n, out);
    return true;
  }

  // Whether every byte from `at` to the end is NUL.
  bool AllNul(int64_t at, bool* ok) {
    *ok = true;
    while (at < size_) {
      const auto n = static_cast<size_t>(std::min<int64_t>(size_ - at, kBlockSize));
      size_t got = 0;
      if (!read_(at, block_.data(), n, &got) || got != n) return !(*ok = false);
      if (std::any_of(block_.begin(), block_.begin() + static_cast<int64_t>(n),
                      [](char c) { return c != '\0'; })) {
        length_ = 0;
        return false;
      }
      at += static_cast<int64_t>(n);
    }
    length_ = 0;  // the block no longer holds what start_ says
    return true;
  }

 private:
  int64_t size_;
  const ReadAt& read_;
  std::vector<char> block_;
  int64_t start_ = 0;
  size_t length_ = 0;
};

}  // namespace

bool PlausibleHeader(const MessageHeaderRecord& header) {
  return header.Int32(mh::kTextOffset) >= 1 && header.Int32(mh::kTextLength) >= 0;
}

Walk WalkSpool(int64_t size, const ReadAt& read) {
  Walk walk;
  walk.size = size;
  Blocks blocks(size, read);
  MessageHeaderRecord header;
  int64_t at = 0;
  while (at < size) {
    if (size - at < kHeaderSize) {
      walk.tail = Tail::kTorn;  // a header cut short
      break;
    }
    if (!blocks.Get(at, kHeaderSize, reinterpret_cast<char*>(header.bytes.data()))) {
      walk.tail = Tail::kUnreadable;
      break;
    }
    if (!PlausibleHeader(header)) {
      bool ok = true;
      const bool nul = blocks.AllNul(at, &ok);
      walk.tail = !ok ? Tail::kUnreadable : nul ? Tail::kTorn : Tail::kLostStep;
      break;
    }
    const int64_t end = at + kHeaderSize + header.Int32(mh::kTextLength);
    if (end > size) {
      walk.tail = Tail::kTorn;  // the text runs past the end
      walk.header_whole = true;
      walk.sequence_number = header.Int32(mh::kSequenceNumber);
      walk.subject = TrimRight(header.Text(mh::kSubject));
      break;
    }
    ++walk.entries;
    at = end;
  }
  walk.whole_end = at;
  return walk;
}

std::string DescribeTail(const std::string& path, const Walk& walk) {
  const std::string bytes = std::to_string(walk.size - walk.whole_end) + " bytes from byte " +
                            std::to_string(walk.whole_end + 1);
  switch (walk.tail) {
    case Tail::kNone:
      break;
    case Tail::kTorn: {
      std::string line = path + " ends in a torn entry: " + bytes;
      if (walk.header_whole) {
        line += " (message " + std::to_string(walk.sequence_number) + ", subject \"" +
                walk.subject + "\")";
      }
      return line;
    }
    case Tail::kLostStep:
      return path + ": after entry " + std::to_string(walk.entries) +
             " the entries cannot be told apart (" + bytes + ")";
    case Tail::kUnreadable:
      return path + " cannot be read through";
  }
  return path + " ends with a whole entry";
}

}  // namespace tovak::spool
