// The two layouts: a .DAT holds nothing but 582-byte headers, each pointing into the .BIN with a
// 1-based TextOffset; a spool entry is a header with its TextLength bytes of text right behind it,
// stepped over by the spool's own layout (spool_format.h).
#include "dump/message_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "platform/file_system.h"
#include "spool/spool_format.h"

namespace tovak::dump {
namespace {

namespace mh = message_header;
constexpr int64_t kHeaderSize = MessageHeaderRecord::kSize;

// Why `path` cannot be opened, in the words an operator reads.
std::string WhyNotOpened(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::FileAttributes(path);
  if (!attributes) return path + ": no such file";
  if ((*attributes & platform::kAttrDirectory) != 0) {
    return path + ": is a directory, not a message base or spool file";
  }
  return path + ": cannot be opened for reading";
}

}  // namespace

FileKind KindOfName(const std::string& path) {
  return IsBaseHeaderFile(path) ? FileKind::kBase : FileKind::kSpool;
}

bool MessageReader::Open(const std::string& path) {
  path_ = path;
  kind_ = KindOfName(path);
  if (!headers_.Open(path)) {
    error_ = WhyNotOpened(path);
    return false;
  }
  if (kind_ == FileKind::kSpool) {
    text_path_ = path;
    text_file_exists_ = true;
    return true;
  }
  text_path_ = BaseTextFileOf(path);
  // A base whose texts were never written has no .BIN: it reads as empty, as the board takes it.
  text_file_exists_ = platform::FileAttributes(text_path_).has_value();
  if (text_file_exists_ && !texts_.Open(text_path_)) {
    error_ = WhyNotOpened(text_path_);
    return false;
  }
  return true;
}

bool MessageReader::ReadError(const std::string& path, int64_t at) {
  error_ = path + ": read error at byte " + std::to_string(at + 1);
  done_ = true;
  return false;
}

bool MessageReader::Next(Message* m) {
  if (done_) return false;
  const int64_t at = next_at_;
  const int64_t left = headers_.size() - at;
  if (left < kHeaderSize) {
    done_ = true;
    if (left > 0) torn_ = {next_number_, at, left};
    return false;
  }
  size_t got = 0;
  if (!headers_.Read(at, reinterpret_cast<char*>(m->header.bytes.data()), kHeaderSize, &got)) {
    return ReadError(path_, at);
  }
  if (static_cast<int64_t>(got) < kHeaderSize) {  // cut while we read
    done_ = true;
    torn_ = {next_number_, at, static_cast<int64_t>(got)};
    return false;
  }
  m->number = next_number_++;
  m->text_length = m->header.Int32(mh::kTextLength);
  next_at_ = at + kHeaderSize;
  if (kind_ == FileKind::kBase) {
    const int32_t offset = m->header.Int32(mh::kTextOffset);
    m->text_at = offset >= 1 ? int64_t{offset} - 1 : -1;
    m->text_inside =
        m->text_at >= 0 && m->text_length >= 0 && m->text_at + m->text_length <= texts_.size();
    return true;
  }
  m->text_at = next_at_;
  const int64_t end = spool::EntryEnd(m->header, at);
  if (end < 0) {
    // Without a length nothing tells where this entry ends and the next one starts; a header
    // without a text position is no entry's (NUL bytes a power cut left, say).
    m->text_inside = false;
    unreadable_ = headers_.size() - next_at_;
    done_ = true;
    return true;
  }
  m->text_inside = end <= headers_.size();
  if (!m->text_inside) done_ = true;  // a torn entry is the last
  next_at_ = end;
  return true;
}

bool MessageReader::ReadText(const Message& m, const std::function<void(std::string_view)>& piece) {
  if (!m.text_inside) return false;
  BlockReader& reader = text_reader();
  // One buffer for every text: allocating per message makes the C library hand memory back and
  // take it again from the system for each one, which costs more than reading the text.
  std::vector<char>& buffer = text_buffer_;
  buffer.resize(BlockReader::kDefaultBlockSize);
  int64_t at = m.text_at;
  const int64_t end = m.text_at + m.text_length;
  while (at < end) {
    const auto want = static_cast<size_t>(std::min<int64_t>(end - at, std::ssize(buffer)));
    size_t got = 0;
    if (!reader.Read(at, buffer.data(), want, &got) || got == 0) return ReadError(text_path_, at);
    piece(std::string_view(buffer.data(), got));
    at += static_cast<int64_t>(got);
  }
  return true;
}

}  // namespace tovak::dump
