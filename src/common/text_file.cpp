// Reading whole files and CR LF lines, key=value lookup, and appending text at a file's end.
#include "common/text_file.h"

#include <algorithm>
#include <exception>

#include "common/path_checks.h"
#include "common/strings.h"
#include "platform/file_system.h"
#include "platform/stream_file.h"
#include "platform/text_case.h"

namespace tovak {

namespace {

// Whether `status` is success; a failure is kept in `*kept` for the caller.
bool Ok(const platform::Status& status, platform::Status* kept) {
  if (status.ok()) return true;
  *kept = status;
  return false;
}

// Opens an existing file to be read whole and measures it: refused for a pattern, a missing file,
// a directory, and a file of 2 GiB or more. A failure of the platform is kept in `*status`.
bool OpenToRead(const std::string& path, platform::File* file, int64_t* length,
                platform::Status* status) {
  const std::string trimmed = Trim(path);
  // A pattern names no single file to read, even when FileExists finds a match for it. Opening
  // answers for existence too: a missing file or a directory does not open.
  if (trimmed.empty() || HasWildcards(trimmed)) return false;
  int64_t size = 0;
  if (!Ok(file->Open(trimmed, platform::OpenMode::kRead), status) ||
      !Ok(file->SizeAtOpen(&size), status)) {
    return false;
  }
  if (size >= (int64_t{1} << 31)) return false;  // 2 GiB or more: refused
  *length = size;
  return true;
}

// Reads up to `n` bytes from the start of the file; a file cut short since it was measured gives
// what is left.
bool ReadHead(const platform::File& file, size_t n, std::string* content,
              platform::Status* status) {
  std::string bytes(n, '\0');
  size_t total = 0;
  while (total < bytes.size()) {
    size_t got = 0;
    if (!Ok(file.ReadAt(static_cast<int64_t>(total), bytes.data() + total, bytes.size() - total,
                        &got),
            status)) {
      return false;
    }
    if (got == 0) break;
    total += got;
  }
  bytes.resize(total);
  *content = std::move(bytes);
  return true;
}

// A block of a file read from its end: it holds the bytes [start, end).
struct Block {
  char bytes[4096];
  int64_t start = 0;
  int64_t end = 0;
};

// Where the text of the file ends once trailing spaces and CR LF pairs are dropped, reading the
// file in blocks from its end; `last` is left holding the last block read.
bool StrippedFileLength(const platform::File& file, int64_t length, int64_t* end, Block* last,
                        platform::Status* status) {
  char* const block = last->bytes;
  int64_t& block_start = last->start;
  int64_t& block_end = last->end;
  block_start = length;
  block_end = length;
  bool failed = false;
  // A failed read answers NUL, which ends the scan.
  const auto byte_at = [&](int64_t i) {
    if (failed) return '\0';
    if (i < block_start || i >= block_end) {
      block_start = std::max<int64_t>(0, i + 1 - static_cast<int64_t>(sizeof last->bytes));
      block_end = i + 1;
      const auto n = static_cast<size_t>(block_end - block_start);
      size_t got = 0;
      // A file cut short meanwhile reads as a failed read of the system.
      if (!Ok(file.ReadAt(block_start, block, n, &got), status) || got != n) {
        failed = true;
        return '\0';
      }
    }
    return block[i - block_start];
  };
  *end = StrippedLength(length, byte_at);
  return !failed;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* content) {
  try {
    content->clear();
    platform::File file;
    int64_t length = 0;
    platform::Status status;
    return OpenToRead(path, &file, &length, &status) &&
           ReadHead(file, static_cast<size_t>(length), content, &status);
  } catch (const std::exception&) {
    content->clear();
    return false;
  }
}

bool ReadStrippedText(const std::string& path, size_t limit, std::string* text,
                      platform::Status* status) {
  platform::Status ignored;
  if (status == nullptr) status = &ignored;
  *status = platform::Status();
  try {
    text->clear();
    platform::File file;
    int64_t length = 0;
    int64_t end = 0;
    Block block;
    if (!OpenToRead(path, &file, &length, status) ||
        !StrippedFileLength(file, length, &end, &block, status)) {
      return false;
    }
    const auto stripped = static_cast<size_t>(end);  // below 2 GiB
    const size_t wanted = std::min(stripped, limit);
    // A short text lies whole in the block just read from the end: it is not read again.
    if (block.start == 0 && static_cast<int64_t>(wanted) <= block.end) {
      text->assign(block.bytes, wanted);
      return true;
    }
    return ReadHead(file, wanted, text, status);
  } catch (const std::exception&) {
    text->clear();
    return false;
  }
}

platform::Status ReadStrippedStream(const std::string& path, size_t limit, std::string* text) {
  // What stripping keeps is a start of the stream, so the first `limit` bytes are all that can be
  // kept. What comes after them matters only as far as stripping could remove it: spaces and
  // CR LF pairs. Any other byte there stops the strip past the limit; then the text is those
  // first bytes. A CR LF pair may straddle the limit: a LF right after it is remembered.
  std::string head;
  bool past_limit = false;  // a byte past the limit that stripping keeps
  bool lf_after = false;    // the first byte past the limit is LF
  bool after_cr = false;    // the last byte past the limit is a CR that waits for its LF
  size_t beyond = 0;        // bytes past the limit
  const auto take = [&](std::string_view piece) {
    const size_t room = limit - std::min(limit, head.size());
    head.append(piece.substr(0, room));
    for (const char c : piece.substr(std::min(room, piece.size()))) {
      if (past_limit) return;
      if (beyond++ == 0 && c == '\n') lf_after = true;
      if (after_cr) {
        after_cr = false;
        if (c != '\n') past_limit = true;
      } else if (c == '\r') {
        after_cr = true;
      } else if (c == '\n') {
        past_limit = past_limit || beyond > 1;  // a LF with no CR before it, past the first byte
      } else if (c != ' ') {
        past_limit = true;
      }
    }
  };
  if (const platform::Status s = platform::ReadStream(Trim(path), take); !s.ok()) return s;
  if (after_cr) past_limit = true;
  // The first byte past the limit, a LF, pairs with a CR at the limit or stops the strip there.
  if (lf_after && !past_limit && !head.ends_with('\r')) past_limit = true;
  if (past_limit) {
    *text = std::move(head);
  } else {
    *text = StripTrailingLineEnds(lf_after ? head + "\n" : head);
    if (text->size() > limit) text->resize(limit);
  }
  return platform::Status();
}

std::string ReadTextFile(const std::string& path) {
  std::string content;
  return ReadWholeFile(path, &content) ? content : std::string();
}

bool ReadTextLines(const std::string& path, std::vector<std::string>* lines) {
  try {
    lines->assign(1, std::string());
    const std::string trimmed = Trim(path);
    // The read answers for a file that is there; whether it exists is asked only when the read
    // failed (an unreadable file, a pattern), and such a file reads as empty.
    std::string content;
    if (!ReadWholeFile(trimmed, &content) && !FileExists(trimmed)) return false;
    return SplitToArray("\r\n", content, lines, 0, 0);
  } catch (const std::exception&) {
    return false;
  }
}

std::string GetKeyValue(const std::string& key, const std::string& path) {
  try {
    const std::string wanted = platform::UpperCase(Trim(key));
    const std::string trimmed_path = Trim(path);
    if (wanted.empty() || trimmed_path.empty()) return std::string();
    std::vector<std::string> lines;
    if (!ReadTextLines(trimmed_path, &lines)) return std::string();
    std::vector<std::string> pair;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (!SplitToArray("=", lines[i], &pair, 2, 2)) return std::string();
      if (platform::UpperCase(Trim(pair[1])) == wanted) return pair[2];
    }
    return std::string();
  } catch (const std::exception&) {
    return std::string();
  }
}

bool WriteTextFile(const std::string& path, const std::string& text, bool no_line_end) {
  try {
    const std::string trimmed = Trim(path);
    if (trimmed.empty()) return false;
    platform::File file;
    // Appending, so the end is found and written in one step: two programs writing the same file
    // (the shared error log) never put their lines over each other.
    if (!file.Open(trimmed, platform::OpenMode::kAppend)) return false;
    int64_t end = 0;
    if (!file.SizeAtOpen(&end)) return false;
    const std::string bytes = no_line_end ? text : text + "\r\n";
    if (!bytes.empty() && !file.WriteAt(end, bytes.data(), bytes.size())) {
      // A file this write created and left empty (a full disk) is removed, under a hold and only
      // while it is still empty: another program may have opened it meanwhile.
      int64_t size = -1;
      if (file.created() && file.Hold() && file.HoldStands() && file.Size(&size).ok() &&
          size == 0) {
        platform::RemoveFile(trimmed);
      }
      return false;
    }
    return file.Close().ok();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tovak
