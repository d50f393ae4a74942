// The board's writes beside a run, with O_APPEND as the board appends: each write lands at the
// end as the file stands at that moment.
#include "tests/e2e/board_fuzz/board_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>

#include "tests/board_offsets.h"
#include "tests/fixture_board.h"

namespace tovak::board_fuzz {
namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Appends `bytes`; the 0-based offset where they landed, or -1.
int64_t Append(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd < 0) return -1;
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  const off_t end = lseek(fd, 0, SEEK_CUR);
  close(fd);
  if (n != static_cast<ssize_t>(bytes.size())) return -1;
  return static_cast<int64_t>(end) - n;
}

// Writes a 582-byte header as the board does: as the record after the last whole one, over a torn
// record at the end; in two pieces, `split` bytes first and the rest `pause_ms` later on the same
// open file, where `split` is not 0. False on failure.
bool PutHeader(const std::string& path, const std::string& header, size_t split, int pause_ms) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return false;
  const off_t length = lseek(fd, 0, SEEK_END);
  const off_t at =
      length / static_cast<off_t>(offsets::kHeaderSize) * static_cast<off_t>(offsets::kHeaderSize);
  const size_t first = split == 0 ? header.size() : split;
  bool ok = length >= 0 && pwrite(fd, header.data(), first, at) == static_cast<ssize_t>(first);
  if (ok && first < header.size()) {
    Pause(pause_ms);
    const size_t rest = header.size() - first;
    ok = pwrite(fd, header.data() + first, rest, at + static_cast<off_t>(first)) ==
         static_cast<ssize_t>(rest);
  }
  close(fd);
  return ok;
}

}  // namespace

BoardWriter::BoardWriter(const BoardCase& board_case) : case_(board_case) {
  if (case_.writer.act != WriterAct::kNone) thread_ = std::thread([this] { Act(); });
}

BoardWriter::~BoardWriter() {
  if (thread_.joinable()) thread_.join();
}

WriterRecord BoardWriter::Finish() {
  if (thread_.joinable()) thread_.join();
  return record_;
}

void BoardWriter::Act() {
  const WriterPlan& plan = case_.writer;
  Pause(plan.delay_ms);
  const std::string path = case_.root + "/" + plan.file;
  record_.file = plan.file;
  switch (plan.act) {
    case WriterAct::kAppendEntry: {
      // One open for the whole entry, as a program writing one entry holds its file: the pause
      // between the pieces finds the spool open for writing.
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
      if (fd < 0) break;
      const size_t split = plan.split == 0 ? plan.bytes.size() : plan.split;
      bool ok = write(fd, plan.bytes.data(), split) == static_cast<ssize_t>(split);
      if (split < plan.bytes.size()) {
        Pause(plan.pause_ms);
        const size_t rest = plan.bytes.size() - split;
        ok = ok && write(fd, plan.bytes.data() + split, rest) == static_cast<ssize_t>(rest);
      }
      close(fd);
      record_.done = ok;
      record_.bytes = plan.bytes;
      record_.split = split < plan.bytes.size() ? split : 0;
      break;
    }
    case WriterAct::kImportMessage: {
      const int64_t at = Append(case_.root + "/" + plan.bin, plan.text);
      if (at < 0) break;
      record_.bin = plan.bin;
      record_.text = plan.text;
      record_.bytes =
          WithInt32At(plan.bytes, offsets::kHeaderTextOffset, static_cast<int32_t>(at + 1));
      record_.done = PutHeader(path, record_.bytes, plan.split, plan.pause_ms);
      break;
    }
    case WriterAct::kTakeSpool: {
      // The export moves the spool aside, reads it and removes it; what it read is sent.
      const std::string aside = case_.root + "/" + kTakenSpool;
      if (rename(path.c_str(), aside.c_str()) != 0) break;
      Pause(20);
      record_.taken = ReadFileBytes(aside);
      record_.done = unlink(aside.c_str()) == 0;
      break;
    }
    case WriterAct::kNone:
      break;
  }
}

}  // namespace tovak::board_fuzz
