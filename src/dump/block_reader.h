// Reads a file in large blocks, so that scanning headers one by one, or texts in file order, costs
// one system call per block instead of one per record, and memory stays one block whatever the
// file's size.
#ifndef TOVAK_DUMP_BLOCK_READER_H_
#define TOVAK_DUMP_BLOCK_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace tovak::dump {

class BlockReader {
 public:
  static constexpr size_t kDefaultBlockSize = size_t{1} << 20;

  explicit BlockReader(size_t block_size = kDefaultBlockSize) : block_size_(block_size) {}

  // Opens `path` for reading and takes its length, which then stands for the file's end: bytes
  // another program appends while this one reads are not seen. A failure names the step ("open",
  // "measure") and the file.
  platform::Status Open(const std::string& path);
  int64_t size() const { return size_; }
  const std::string& path() const { return path_; }

  // Reads up to `n` bytes at `offset` (never negative) into `out`; `*got` is short only at the end
  // (or where the file has been cut since it was opened). A read error is the system's, said of
  // the step "read" and the file.
  platform::Status Read(int64_t offset, char* out, size_t n, size_t* got);

 private:
  size_t block_size_;
  platform::File file_;
  std::string path_;
  int64_t size_ = 0;
  std::vector<char> block_;
  int64_t block_start_ = 0;  // file position of block_[0]
  size_t block_length_ = 0;  // bytes of block_ that hold file data
};

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_BLOCK_READER_H_
