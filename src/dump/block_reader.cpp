// Block reads through the platform layer, which finds the name in any letter case on POSIX.
#include "dump/block_reader.h"

#include <algorithm>
#include <cstring>

namespace tovak::dump {
namespace {

// A failure said of `step` done to `path`; a success as it is, with nothing to allocate.
platform::Status Said(const platform::Status& s, const char* step, const std::string& path) {
  return s.ok() ? s : s.Of(step, path);
}

}  // namespace

platform::Status BlockReader::Open(const std::string& path) {
  block_length_ = 0;
  path_ = path;
  if (platform::Status s = file_.Open(path, platform::OpenMode::kRead); !s.ok()) {
    return Said(s, "open", path);
  }
  return Said(file_.SizeAtOpen(&size_), "measure", path);
}

platform::Status BlockReader::Read(int64_t offset, char* out, size_t n, size_t* got) {
  *got = 0;
  if (offset >= size_ || n == 0) return platform::Status();
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  const int64_t block_end = block_start_ + static_cast<int64_t>(block_length_);
  if (offset < block_start_ || offset + static_cast<int64_t>(n) > block_end) {
    // A piece larger than a block goes straight to the caller's buffer.
    if (n >= block_size_) return Said(file_.ReadAt(offset, out, n, got), "read", path_);
    block_.resize(block_size_);
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block_size_), size_ - offset));
    block_length_ = 0;
    if (platform::Status s = file_.ReadAt(offset, block_.data(), want, &block_length_); !s.ok()) {
      return s.Of("read", path_);
    }
    block_start_ = offset;
  }
  const auto skip = static_cast<size_t>(offset - block_start_);
  *got = std::min(n, block_length_ - skip);
  std::memcpy(out, block_.data() + skip, *got);
  return platform::Status();
}

}  // namespace tovak::dump
