// Block reads through the platform layer, which finds the name in any letter case on POSIX.
#include "dump/block_reader.h"

#include <algorithm>
#include <cstring>

namespace tovak::dump {

bool BlockReader::Open(const std::string& path) {
  block_length_ = 0;
  if (!file_.Open(path, platform::OpenMode::kRead)) return false;
  return file_.SizeAtOpen(&size_).ok();
}

bool BlockReader::Read(int64_t offset, char* out, size_t n, size_t* got) {
  *got = 0;
  if (offset < 0) return false;
  if (offset >= size_ || n == 0) return true;
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  const int64_t block_end = block_start_ + static_cast<int64_t>(block_length_);
  if (offset < block_start_ || offset + static_cast<int64_t>(n) > block_end) {
    // A piece larger than a block goes straight to the caller's buffer.
    if (n >= block_size_) return file_.ReadAt(offset, out, n, got).ok();
    block_.resize(block_size_);
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block_size_), size_ - offset));
    block_length_ = 0;
    if (!file_.ReadAt(offset, block_.data(), want, &block_length_)) return false;
    block_start_ = offset;
  }
  const auto skip = static_cast<size_t>(offset - block_start_);
  *got = std::min(n, block_length_ - skip);
  std::memcpy(out, block_.data() + skip, *got);
  return true;
}

}  // namespace tovak::dump
